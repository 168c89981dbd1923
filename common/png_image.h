// PNG image reading through libpng, for the colour source and the skydome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct raster_image {
  bool loaded = false;
  int32_t width = 0;
  int32_t height = 0;
  // 4 for RGBA, 3 for RGB, 0 for every other colour type (grey, grey with alpha,
  // palette): users accept an image by this count.
  int32_t channels = 0;
  // One row per image row, top row first, as stored in the file. 16-bit images
  // are delivered with 8 bits per sample, so RGB rows hold 3 bytes per pixel and
  // RGBA rows 4, whatever the file's depth.
  std::vector<std::vector<uint8_t>> rows;
  uint8_t color_type = 0;
  uint8_t bit_depth = 0;  // bits per sample in `rows`
};

// Reads the whole PNG file into `image`; true on success (loaded is then set).
// On failure loaded stays as it was, and the fields filled up to the failure
// (size, types, rows once they were allocated) remain. Prints nothing itself;
// libpng may report a damaged file on standard error.
bool read_png(const std::string& file_name, raster_image& image);

// Frees the rows and the row table; the record stays (file-scope images).
void release_raster_image(raster_image& image);
// Frees a heap record with everything it holds.
void release_raster_image(raster_image* image);
