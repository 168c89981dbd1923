// The PNG reader on arbitrary files: refused or read, never out of bounds.
#include <cstddef>
#include <cstdint>

#include "common/png_image.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  raster_image image;
  read_png(fuzz_input_file(data, size), image);
  release_raster_image(image);
  return 0;
}
