// A PLY model loaded from arbitrary bytes and, when it loads, sampled: the
// reader and the model transform must hold for every file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/random.h"
#include "fuzz_input_file.h"
#include "generator/transforms/model_transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The model reader adds ".ply" to a name without it.
  const std::string& name = fuzz_input_file(data, size, ".ply");
  try {
    tf_model_ply model(name, 1.5);
    rng_reset();
    ifs_point p{};
    for (int k = 0; k < 64; ++k) model.apply(p);
  } catch (const std::exception&) {
    // Damaged files are reported by a message; the run ends there.
  }
  return 0;
}
