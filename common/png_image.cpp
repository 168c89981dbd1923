#include "common/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace {

constexpr size_t signature_length = 8;

// Deflate turns one byte into at most 1032, so rows that could not come out of
// the whole file mean a damaged header; refusing it before the rows are
// allocated keeps a few bytes from claiming terabytes.
constexpr uint64_t most_inflated_per_byte = 1032;
constexpr uint64_t inflate_slack = 65536;

// libpng reports errors by a long jump back to the setjmp of the stage that is
// running, so the two stages below hold no object with a destructor; the file,
// the libpng structures and the row table belong to the caller, which releases
// them on every path.

bool read_header_stage(std::FILE* file, png_structp png, png_infop info, raster_image& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, static_cast<int>(signature_length));
  png_read_info(png, info);

  image.width = static_cast<int32_t>(png_get_image_width(png, info));
  image.height = static_cast<int32_t>(png_get_image_height(png, info));
  image.color_type = png_get_color_type(png, info);
  image.bit_depth = png_get_bit_depth(png, info);
  image.channels = image.color_type == PNG_COLOR_TYPE_RGBA ? 4 : image.color_type == PNG_COLOR_TYPE_RGB ? 3 : 0;

  // Samplers read one byte per channel: deliver 16-bit samples as 8 bits.
  if (image.bit_depth == 16) png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.bit_depth = png_get_bit_depth(png, info);
  return true;
}

bool read_rows_stage(png_structp png, png_bytepp row_table) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, row_table);
  return true;
}

bool read_open_png(std::FILE* file, uint64_t file_bytes, png_structp png, png_infop info, raster_image& image) {
  if (!read_header_stage(file, png, info, image)) return false;
  const size_t row_bytes = png_get_rowbytes(png, info);
  const uint64_t image_bytes = static_cast<uint64_t>(image.height) * row_bytes;
  if (image_bytes / most_inflated_per_byte > file_bytes + inflate_slack) return false;
  image.rows.assign(static_cast<size_t>(image.height), std::vector<uint8_t>(row_bytes));
  std::vector<png_bytep> row_table;
  row_table.reserve(image.rows.size());
  for (auto& row : image.rows) row_table.push_back(row.data());
  return read_rows_stage(png, row_table.data());
}

}  // namespace

bool read_png(const std::string& file_name, raster_image& image) {
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (!file) return false;
  png_byte signature[signature_length];
  if (std::fread(signature, 1, signature_length, file) != signature_length ||
      png_sig_cmp(signature, 0, signature_length) != 0) {
    std::fclose(file);
    return false;
  }
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file_name, error);
  const uint64_t file_bytes = error ? UINT64_MAX / 2 : size;  // not a plain file: no bound
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool read = false;
  try {
    read = png && info && read_open_png(file, file_bytes, png, info, image);
  } catch (...) {  // rows beyond the memory: release before passing it on
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    throw;
  }
  if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  std::fclose(file);
  if (read) image.loaded = true;
  return read;
}

void release_raster_image(raster_image& image) {
  image.rows.clear();
  image.rows.shrink_to_fit();
}

void release_raster_image(raster_image* image) { delete image; }
