/*
 * Tests read_png, which loads a PNG file into a raster_image record of rows, size, channel count,
 * colour type and bit depth. The images are written with libpng or by hand. RGB and RGBA rows must
 * come back exactly as stored, 16-bit samples as their high bytes, and interlaced files as the
 * same rows as plain ones. Other colour types load with no channels. Each failure must leave the
 * record unloaded, and a file cut inside its pixel data leaves rows allocated that
 * release_raster_image must free.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <vector>

#include "common/png_image.h"
#include "test_support.h"

namespace {

// Writes a PNG with libpng; `samples` holds the rows one after another, 16-bit
// samples most significant byte first.
void write_png(const std::string& path, int width, int height, int color_type, int bit_depth,
               const std::vector<uint8_t>& samples, bool interlaced = false) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // A failed ASSERT returns from this void helper, so no PNG is written.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, bit_depth, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    // Two palette entries, so the sample indices 0 and 1 used for palette images are valid.
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  // Every row has the same length, so it is the sample byte count divided by the height. For 16
  // bits that counts two bytes per sample.
  const size_t row_bytes = samples.size() / height;
  std::vector<png_bytep> rows;
  // libpng takes non-const row pointers. It only reads them here.
  for (int y = 0; y < height; ++y) rows.push_back(const_cast<uint8_t*>(samples.data()) + y * row_bytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// A PNG of a header and a short data chunk, written byte by byte.
std::string png_header_only(uint32_t width, uint32_t height) {
  // The checksum each chunk must end with, taken over the chunk type and data.
  auto crc = [](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  // Writes the value most significant byte first, as PNG lengths and sizes are stored.
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return u32(static_cast<uint32_t>(data.size())) + type + data + u32(crc(type + data));
  };
  const std::string header = u32(width) + u32(height) + std::string("\x08\x06\x00\x00\x00", 5);  // RGBA, 8 bits
  // The data chunk holds a hundred zero bytes, far fewer than the header's size calls for.
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string(100, '\0')) +
         chunk("IEND", "");
}

// Values wrap at 256. For example, with start 5 the entry at 36 is 5 + 252 = 257, which wraps to
// 1.
std::vector<uint8_t> ramp(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + 7 * i);
  return v;
}

}  // namespace

TEST(PngImage, ReadsRgbaAndRgbRowsAsStored) {
  temp_folder folder;
  // 3 by 2 pixels of 4 bytes, so each row is 12 bytes and row 1 starts at byte 12.
  const auto rgba = ramp(3 * 2 * 4);
  write_png(folder.file("rgba.png"), 3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba);
  raster_image image;
  ASSERT_TRUE(read_png(folder.file("rgba.png"), image));
  EXPECT_TRUE(image.loaded);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.channels, 4);
  // These are the colour-type numbers of the PNG header, 6 for RGBA and 2 for RGB.
  EXPECT_EQ(image.color_type, 6);
  EXPECT_EQ(image.bit_depth, 8);
  ASSERT_EQ(image.rows.size(), 2u);
  EXPECT_EQ(image.rows[0], std::vector<uint8_t>(rgba.begin(), rgba.begin() + 12));
  EXPECT_EQ(image.rows[1], std::vector<uint8_t>(rgba.begin() + 12, rgba.end()));

  const auto rgb = ramp(4 * 3 * 3, 5);
  write_png(folder.file("rgb.png"), 4, 3, PNG_COLOR_TYPE_RGB, 8, rgb);
  raster_image image_rgb;
  ASSERT_TRUE(read_png(folder.file("rgb.png"), image_rgb));
  EXPECT_EQ(image_rgb.channels, 3);
  EXPECT_EQ(image_rgb.color_type, 2);
  ASSERT_EQ(image_rgb.rows.size(), 3u);
  EXPECT_EQ(image_rgb.rows[2], std::vector<uint8_t>(rgb.begin() + 24, rgb.end()));
}

TEST(PngImage, SixteenBitImagesAreDeliveredWithEightBitSamples) {
  // 2 x 1 RGB at 16 bits: each sample's high byte is what the samplers must see.
  temp_folder folder;
  // Each pixel is three samples of two bytes. Only the first byte of each pair must appear in the
  // row.
  const std::vector<uint8_t> samples = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0xFF, 0xFF};
  write_png(folder.file("deep.png"), 2, 1, PNG_COLOR_TYPE_RGB, 16, samples);
  raster_image image;
  ASSERT_TRUE(read_png(folder.file("deep.png"), image));
  EXPECT_EQ(image.channels, 3);
  // The reported depth is the delivered 8 bits, not the stored 16.
  EXPECT_EQ(image.bit_depth, 8);
  ASSERT_EQ(image.rows.size(), 1u);
  EXPECT_EQ(image.rows[0], (std::vector<uint8_t>{0x12, 0x56, 0x9A, 0xDE, 0x01, 0xFF}));
}

TEST(PngImage, OtherColourTypesReadWithNoChannels) {
  temp_folder folder;
  write_png(folder.file("grey.png"), 2, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4});
  write_png(folder.file("palette.png"), 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1});
  for (const char* name : {"grey.png", "palette.png"}) {
    raster_image image;
    ASSERT_TRUE(read_png(folder.file(name), image)) << name;
    EXPECT_TRUE(image.loaded);
    // Grey and palette images load, but with a channel count of 0.
    EXPECT_EQ(image.channels, 0) << name;
  }
}

TEST(PngImage, InterlacedImageGivesTheSameRows) {
  temp_folder folder;
  const auto rgb = ramp(9 * 7 * 3);
  write_png(folder.file("plain.png"), 9, 7, PNG_COLOR_TYPE_RGB, 8, rgb);
  write_png(folder.file("interlaced.png"), 9, 7, PNG_COLOR_TYPE_RGB, 8, rgb, true);
  raster_image plain, interlaced;
  ASSERT_TRUE(read_png(folder.file("plain.png"), plain));
  ASSERT_TRUE(read_png(folder.file("interlaced.png"), interlaced));
  EXPECT_EQ(plain.rows, interlaced.rows);
}

TEST(PngImage, FailuresLeaveTheRecordUnloaded) {
  temp_folder folder;
  write_text_file(folder.file("photo.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
  write_text_file(folder.file("tiny.png"), "\x89PN");
  const auto rgb = ramp(64 * 64 * 3);
  write_png(folder.file("whole.png"), 64, 64, PNG_COLOR_TYPE_RGB, 8, rgb);
  const std::string whole = read_file(folder.file("whole.png"));
  write_text_file(folder.file("cut.png"), whole.substr(0, whole.size() / 2));
  // A few hundred bytes that claim a million by a million pixels (4 TB of rows).
  write_text_file(folder.file("huge.png"), png_header_only(1000000, 1000000));

  // An absent file fails in the same way as a bad one.
  for (const char* name : {"absent.png", "photo.jpg", "tiny.png", "huge.png"}) {
    raster_image image;
    EXPECT_FALSE(read_png(folder.file(name), image)) << name;
    EXPECT_FALSE(image.loaded) << name;
    EXPECT_TRUE(image.rows.empty()) << name;
  }
  // Cut inside the pixel data: the rows were allocated before the failure.
  auto* image = new raster_image;
  EXPECT_FALSE(read_png(folder.file("cut.png"), *image));
  EXPECT_FALSE(image->loaded);
  // 64 rows were set up before reading failed, and they stay until they are released.
  EXPECT_EQ(image->rows.size(), 64u);
  release_raster_image(*image);
  EXPECT_TRUE(image->rows.empty());
  release_raster_image(image);
}
