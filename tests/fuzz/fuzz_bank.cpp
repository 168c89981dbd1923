// The bank reader on arbitrary files: a bank it accepts must be safe to walk
// the way the renderer and the exports walk it, every cell end within the
// sphere records, and to group for the tracing kernels.
#include <cstddef>
#include <cstdint>

#include "bank/bank_reader.h"
#include "bank/half_float.h"
#include "fuzz_input_file.h"
#include "renderer/config/sphere_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bank_arrays bank;
  if (read_bank_file(fuzz_input_file(data, size), bank) != bank_read_status::bank_read_ok) return 0;
  const bank_header& h = bank.header;
  const uint32_t sphere_length = sphere_record_length(h.flags);
  const uint32_t extra_length = extra_record_length(h.flags);
  float sum = 0.0f;
  uint32_t sphere = 0;
  for (uint32_t c = 0; c < h.cell_count; ++c) {
    const uint16_t* cell = reinterpret_cast<const uint16_t*>(&bank.cells[c]);
    sum += half_to_float(cell[0]) + half_to_float(cell[3]);
    for (; sphere < bank.cell_ends[c]; ++sphere) {
      for (uint32_t k = 0; k < sphere_length; ++k)
        sum += half_to_float(bank.spheres[uint64_t{sphere} * sphere_length + k]);
      for (uint32_t k = 0; k < extra_length; ++k)
        sum += half_to_float(bank.extras[uint64_t{sphere} * extra_length + k]);
    }
  }
  sphere_groups groups;
  build_sphere_groups(bank, h.cell_count, h.sphere_count, groups);
  return sum == 12345.0f && groups.sphere_count() == 7 ? 1 : 0;
}
