#include "renderer/config/png_writer.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "common/replacing_file.h"
#include "renderer/config/fatal_text.h"

uint8_t sample_to_byte(float value) {
  float product = value * 255.0f;
  if (!std::isfinite(product)) return 0;
  // Below 2^62 the truncation fits a 64-bit integer; beyond it every float is a
  // multiple of 256, whose low 8 bits are 0. Both cases stay defined in C++.
  if (std::fabs(product) >= 4.6116860e18f) return 0;
  return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(product)) & 0xFFu);
}

namespace {

// Everything the writer must release on every path. Plain data only: libpng's
// error return is a long jump, which must not skip destructors. The file belongs
// to the caller's replacing_file.
struct png_write_job {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep row = nullptr;
};

void release(png_write_job& job) {
  if (job.png) {
    if (job.info) png_free_data(job.png, job.info, PNG_FREE_ALL, -1);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
  }
  std::free(job.row);
  job = png_write_job{};
}

// Runs the libpng calls; returns 0, or 1 after a libpng error. Sets out_of_memory
// (and returns 1) when the row buffer cannot be allocated.
int write_rows(png_write_job& job, int width, int height, const float* pixels, bool& out_of_memory) {
  if (setjmp(png_jmpbuf(job.png))) {
    std::printf("Error during png creation\n");
    return 1;
  }
  png_init_io(job.png, job.file);
  // PNG allows sides up to 2^31 - 1 pixels; libpng refuses more than 1,000,000
  // unless told otherwise.
  png_set_user_limits(job.png, 0x7fffffff, 0x7fffffff);
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  char key[] = "Title";
  char text[] = "Vorlith IFS";
  png_text title{};
  title.compression = PNG_TEXT_COMPRESSION_NONE;
  title.key = key;
  title.text = text;
  png_set_text(job.png, job.info, &title, 1);
  png_write_info(job.png, job.info);

  size_t row_bytes = static_cast<size_t>(width) * 4;
  job.row = static_cast<png_bytep>(std::malloc(row_bytes));
  if (!job.row) {
    out_of_memory = true;
    return 1;
  }
  for (int y = 0; y < height; ++y) {
    const float* source = pixels + static_cast<size_t>(y) * row_bytes;
    for (size_t i = 0; i < row_bytes; ++i) job.row[i] = sample_to_byte(source[i]);
    png_write_row(job.png, job.row);
  }
  png_write_end(job.png, nullptr);
  return 0;
}

}  // namespace

int write_png(const std::string& file_name, int width, int height, const float* pixels) {
  // The picture replaces an older one of the same name only when it is whole.
  replacing_file out(file_name);
  png_write_job job;
  job.file = out.file();
  if (!job.file) {
    std::printf("Could not open file %s for writing\n", file_name.c_str());
    return 1;
  }
  job.png = png_create_write_struct("1.6.10", nullptr, nullptr, nullptr);
  if (!job.png) {
    std::printf("Could not allocate write struct\n");
    release(job);
    return 1;
  }
  job.info = png_create_info_struct(job.png);
  if (!job.info) {
    std::printf("Could not allocate info struct\n");
    release(job);
    return 1;
  }
  bool out_of_memory = false;
  int result = write_rows(job, width, height, pixels, out_of_memory);
  release(job);
  // A file after a libpng error, or one that cannot be flushed and closed, is not
  // a picture: the old file stays.
  if (result == 0 && !out.commit()) {
    std::printf("Error during png creation\n");
    result = 1;
  }
  if (result != 0) out.discard();
  if (out_of_memory) throw fatal_text("Out of memory");
  return result;
}
