// A PLY model loaded from arbitrary bytes and, when it loads, sampled: the
// reader and the model transform must hold for every file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/random.h"
#include "generator/transforms/model_transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string name = "/tmp/fuzz_model_" + std::to_string(getpid()) + ".ply";
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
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
