/*
 * Checks the PNG writer against an independent reader: the conversion of samples to bytes, the
 * size, layout and title of a written file, and how failures are reported and cleaned up.
 * read_png_file parses the header and title straight from the file bytes and decodes the pixels
 * through libpng's simplified interface, so the writer's own code plays no part in reading. Each
 * failure prints one line to standard output and makes write_png return 1.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "renderer/config/png_writer.h"
#include "test_support.h"

namespace {

struct read_back {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  std::string title;  // text of the tEXt chunk keyed "Title"
  std::vector<std::vector<uint8_t>> rows;
};

uint32_t big_endian_word(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// An independent reader: the header and text chunk from the bytes, the pixels
// through libpng's simplified interface.
read_back read_png_file(const std::string& path) {
  read_back result;
  std::string bytes = read_file(path);
  // 33 bytes is the 8-byte signature plus the whole IHDR chunk. The type name sits at offset 12,
  // after the signature and the length word, and the width, height, depth and color type follow
  // from offset 16.
  if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) return result;
  result.width = big_endian_word(bytes, 16);
  result.height = big_endian_word(bytes, 20);
  result.bit_depth = uint8_t(bytes[24]);
  result.color_type = uint8_t(bytes[25]);
  size_t text_at = bytes.find("tEXtTitle");
  if (text_at != std::string::npos) {
    // The chunk length is in the four bytes before the type. The keyword Title and its null
    // separator take 6 of those bytes, so the text starts 6 bytes past the type.
    uint32_t length = big_endian_word(bytes, text_at - 4);
    result.title = bytes.substr(text_at + 4 + 6, length - 6);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return result;
  // Asking for RGBA whatever the stored format lets rows compare byte for byte with four 8-bit
  // samples per pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return result;
  size_t stride = PNG_IMAGE_ROW_STRIDE(image);
  for (uint32_t y = 0; y < image.height; ++y)
    result.rows.emplace_back(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride);
  result.ok = true;
  return result;
}

TEST(PngWriter, SampleBytesTruncateAndWrap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int byte;
  } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {1.5f, 126}, {-0.1f, 231},
               {nan, 0},  {inf, 0},    {-inf, 0},   {1e30f, 0},    {-1e30f, 0}, {2.0f, 254}};
  // Each byte is value*255 truncated, then wrapped modulo 256. So 0.5 gives 127, 1.5 gives 382 and
  // thus 126, -0.1 gives -25 and thus 231, and 2.0 gives 510 and thus 254. NaN, both infinities
  // and ±1e30 give 0.
  for (const auto& c : cases) EXPECT_EQ(sample_to_byte(c.value), c.byte) << c.value;
}

TEST(PngWriter, WritesRgbaRowsTopFirstWithTitle) {
  temp_folder folder;
  const std::string path = folder.file("out.png");
  // 3 x 2 pixels; each pixel's samples tell row and column apart.
  std::vector<float> pixels;
  // Red is x/4 and green y/2, so the columns map to 0, 63, 127 and the rows to 0, 127. Blue 1 and
  // alpha 0.5 give 255 and 127.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (float v : {x / 4.0f, y / 2.0f, 1.0f, 0.5f}) pixels.push_back(v);
  // The NaN in the first sample must come out as 0.
  pixels[0] = std::numeric_limits<float>::quiet_NaN();

  testing::internal::CaptureStdout();
  EXPECT_EQ(write_png(path, 3, 2, pixels.data()), 0);
  // A successful write prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  read_back image = read_png_file(path);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.bit_depth, 8);
  EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(image.title, "Vorlith IFS");
  ASSERT_EQ(image.rows.size(), 2u);
  const std::vector<uint8_t> top = {0, 0, 255, 127, 63, 0, 255, 127, 127, 0, 255, 127};
  const std::vector<uint8_t> bottom = {0, 127, 255, 127, 63, 127, 255, 127, 127, 127, 255, 127};
  // The first row read back holds y = 0, so the buffer's first row is written at the top.
  EXPECT_EQ(image.rows[0], top);
  EXPECT_EQ(image.rows[1], bottom);

  // The uncompressed text chunk comes before the image data.
  std::string bytes = read_file(path);
  size_t text_at = bytes.find("tEXtTitle");
  ASSERT_NE(text_at, std::string::npos);
  EXPECT_LT(text_at, bytes.find("IDAT"));
}

TEST(PngWriter, FailuresAreReportedAndLeaveNoFile) {
  temp_folder folder;
  std::vector<float> pixels(4, 1.0f);

  const std::string missing_dir = folder.file("no/such/dir.png");
  testing::internal::CaptureStdout();
  // A path inside a missing directory fails when the file is opened.
  EXPECT_EQ(write_png(missing_dir, 1, 1, pixels.data()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open file " + missing_dir + " for writing\n");

  // A zero or negative width or height fails with the creation error and must leave no file
  // behind.
  for (auto [width, height] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}}) {
    const std::string path = folder.file("empty.png");
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_png(path, width, height, pixels.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error during png creation\n");
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  // A device that accepts no data: the write fails inside libpng or at the close.
  if (std::filesystem::exists("/dev/full")) {
    std::vector<float> big(256 * 256 * 4, 0.25f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_png("/dev/full", 256, 256, big.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error during png creation\n");
  }
}

// A write that fails part way (the disk is full) keeps the picture that was
// there, and leaves nothing else in the folder.
TEST(PngWriter, AFailedWriteKeepsTheOldPicture) {
  temp_folder folder;
  const std::string path = folder.file("frame.png");
  std::vector<float> small(4 * 4 * 4, 0.5f);
  ASSERT_EQ(write_png(path, 4, 4, small.data()), 0);
  const std::string good = read_file(path);
  std::vector<float> noisy(512 * 512 * 4);
  // Samples spread over 1000 levels keep the compressed image from shrinking to a few bytes.
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<float>((i * 2654435761u) % 1000) / 999.0f;
  {
    file_size_limit disk_full(4096);
    testing::internal::CaptureStdout();
    // The 512 x 512 write is tried under the 4096-byte limit set just above.
    EXPECT_EQ(write_png(path, 512, 512, noisy.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error during png creation\n");
  }
  // The old bytes are unchanged, and no partial or temporary file is left in the folder.
  EXPECT_EQ(read_file(path), good);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"frame.png"});
  // And a write that succeeds replaces it.
  ASSERT_EQ(write_png(path, 512, 512, noisy.data()), 0);
  EXPECT_NE(read_file(path), good);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"frame.png"});
}

}  // namespace
