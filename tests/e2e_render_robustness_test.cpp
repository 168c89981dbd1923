// sphere-render end to end on hostile or broken input: inputs it renders
// without are named on stderr, list entries that are no files do not block it,
// huge counts are refused before they are allocated, and a huge recursion
// depth ends once no ray is left. Hangs and allocations are bounded by the
// limits of the run, not by the machine.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "render_test_scene.h"

using namespace render_test;

namespace {

constexpr unsigned time_limit_seconds = 60;

// The output without the lines that begin with one of the prefixes.
std::string without_lines(const std::string& output, const std::vector<std::string>& prefixes) {
  std::istringstream in(output);
  std::string line, kept;
  while (std::getline(in, line)) {
    bool drop = false;
    for (const std::string& prefix : prefixes) drop = drop || line.rfind(prefix, 0) == 0;
    if (!drop) kept += line + "\n";
  }
  return kept;
}

// An RGBA picture read back with libpng's side limits lifted to what PNG allows
// (by default libpng reads no side over 1,000,000 pixels).
std::optional<picture> read_any_size_picture(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<picture> result;
  std::vector<uint8_t> row;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8) {
      picture p{static_cast<int>(png_get_image_width(png, info)),
                static_cast<int>(png_get_image_height(png, info)),
                {}};
      row.resize(4 * static_cast<size_t>(p.width));
      for (int y = 0; y < p.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < p.width; ++x)
          p.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
      }
      png_read_end(png, nullptr);
      result = std::move(p);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

// Banks that are missing, cut short, damaged, a FIFO without a writer or a
// device: each is named once on stderr with its reason and skipped; the picture
// is the one of the good bank alone.
TEST(RenderRobustness, SkippedBanksAreNamedAndNothingBlocks) {
  render_folder f;
  write_test_bank(f.file("one.bank"), {{{0, 0, 0, 1, {1, 0.5, 0.25}}}}, 0);
  std::string bytes = read_file(f.file("one.bank"));
  write_text_file(f.file("short.bank"), bytes.substr(0, bytes.size() - 2));
  bytes[56] = 5;  // the one cell ends past the bank's only sphere
  write_text_file(f.file("damaged.bank"), bytes);
  ASSERT_EQ(mkfifo(f.file("fifo.bank").c_str(), 0600), 0);
  write_text_file(f.file("good.txt"), "one.bank\n");
  write_text_file(f.file("banks.txt"),
                  "missing.bank\nshort.bank\none.bank\ndamaged.bank\nfifo.bank\n/dev/zero\n");
  parameters p = base_parameters();
  p["max_recursion"] = "3";  // several walks over the list
  const run_result good = f.render(p, "good.txt", "good.png");
  ASSERT_EQ(good.exit_code, 0) << good.output;

  const run_result r = f.render(p, "banks.txt", "out.png", "0", {time_limit_seconds, 0});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(f.file("out.png")), read_file(f.file("good.png")));
  for (const char* line :
       {"Bank file missing.bank cannot be opened (No such file or directory); it is skipped.\n",
        "Bank file short.bank is shorter than its header announces; it is skipped.\n",
        "Bank file damaged.bank has cell ends that do not fit its sphere count; it is skipped.\n",
        "Bank file fifo.bank is not a regular file; it is skipped.\n",
        "Bank file /dev/zero is not a regular file; it is skipped.\n"})
    EXPECT_EQ(occurrences(r.output, line), 1u) << line << r.output;
  // Standard output is as before: the sample lines and the report.
  EXPECT_EQ(without_lines(r.output, {"Bank file ", "GPU slice:"}), "aa 0\n");
  EXPECT_EQ(occurrences(r.output, "GPU slice:"), 1u);
}

// A parameters file that is missing or not XML, and a skydome that cannot be
// read: the render goes on as before, and stderr says which file and why.
TEST(RenderRobustness, UnreadableParametersAndSkydomeAreNamed) {
  render_folder f;
  write_test_bank(f.file("one.bank"), {{{0, 0, 0, 1}}}, 0);
  write_text_file(f.file("banks.txt"), "one.bank\n");
  write_text_file(f.file("scene.txt"), "pic_width 8\npic_height 8\n");
  write_text_file(f.file("broken.xml"), "<param><pic_width>8</param>\n");
  write_text_file(f.file("sky.png"), "not a picture\n");
  struct row {
    std::string params, skydome, message_start, message_end;
  } rows[] = {
      {"missing.xml", "",
       "Parameter file missing.xml cannot be opened (No such file or directory); rendering without it.\n",
       ""},
      {"broken.xml", "", "Parameter file broken.xml is not well-formed XML (", "); rendering without it.\n"},
      {"sky.xml", "missing.png",
       "Skydome image missing.png cannot be opened (No such file or directory); the sky is black.\n", ""},
      {"sky.xml", "sky.png", "Skydome image sky.png is not a readable PNG image; the sky is black.\n", ""},
  };
  for (const row& c : rows) {
    write_text_file(f.file("sky.xml"), "<param><background_type>skydome</background_type>"
                                       "<background_skydome>" + c.skydome +
                                           "</background_skydome></param>\n");
    const run_result r = run_program(SPHERE_RENDER_PATH, {c.params, "banks.txt", "out.png", "scene.txt", "0"},
                                     f.folder.path(), {time_limit_seconds, 0});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string rest = without_lines(r.output, {"aa ", "GPU slice:"});
    EXPECT_EQ(rest.rfind(c.message_start, 0), 0u) << rest;
    EXPECT_EQ(occurrences(rest, "\n"), 1u) << rest;
    EXPECT_TRUE(rest.size() >= c.message_end.size() &&
                rest.compare(rest.size() - c.message_end.size(), std::string::npos, c.message_end) == 0)
        << rest;
    EXPECT_TRUE(std::filesystem::exists(f.file("out.png")));
  }
}

// Sample counts whose arrays cannot fit are refused with a message that names
// the setting, before anything of that size is allocated (the run's address
// space is limited to 1 GiB).
TEST(RenderRobustness, HugeSampleCountsAreRefusedBeforeAllocating) {
  render_folder f;
  write_test_bank(f.file("one.bank"), {{{0, 0, 0, 1}}}, 0);
  write_text_file(f.file("banks.txt"), "one.bank\n");
  struct row {
    std::string name, value, message;
  } rows[] = {
      {"antialias", "2147483647",
       "Error: antialias is too large: 2147483647 samples need 16384 MiB of memory, more than the "
       "1024 MiB available.\n"},
      {"light_diffusion", "0.1, 2147483647",
       "Error: light_diffusion is too large: 2147483647 light samples need 73728 MiB of memory, "
       "more than the 1024 MiB available.\n"},
  };
  for (const row& c : rows) {
    parameters p = base_parameters();
    p[c.name] = c.value;
    const run_result r = f.render(p, "banks.txt", "out.png", "0", {time_limit_seconds, 1ul << 30});
    EXPECT_EQ(r.exit_code, 255) << c.name;
    EXPECT_EQ(r.output, c.message) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.file("out.png")));
  }
}

// A huge max_recursion ends once no ray is left, with the picture of a depth
// that already lets every ray finish; without light samples the same holds.
TEST(RenderRobustness, HugeRecursionEndsWhenNoRayIsLeft) {
  render_folder f;
  // Two mirrors facing each other: rays bounce between them for several passes.
  write_test_bank(f.file("mirrors.bank"),
                  {{{-1.25, 0, 0, 1, {0.5, 0.5, 1}, 0.75}}, {{1.25, 0, 0.5, 1, {1, 0.5, 0.5}, 0.75}}},
                  bank_has_color | bank_has_reflection);
  write_text_file(f.file("banks.txt"), "mirrors.bank\n");
  for (const char* diffusion : {"0,1", "0,0"}) {
    parameters p = base_parameters();
    p["light_diffusion"] = diffusion;
    p["background_solid_color"] = "0.25,0.5,0.75,1";
    p["max_recursion"] = "100";
    const run_result bounded = f.render(p, "banks.txt", "bounded.png");
    ASSERT_EQ(bounded.exit_code, 0) << bounded.output;
    p["max_recursion"] = "2147483647";
    const run_result r = f.render(p, "banks.txt", "out.png", "0", {time_limit_seconds, 0});
    ASSERT_EQ(r.exit_code, 0) << diffusion << r.output;
    EXPECT_EQ(read_file(f.file("out.png")), read_file(f.file("bounded.png"))) << diffusion;
  }
}

// A picture of more than 2^31 / 48 pixels (once refused for 32-bit indexes) is
// rendered in bands within 2.5 GB of address space, where tracing it at once
// would take about 8 GB; a picture that cannot fit is refused with its needs.
TEST(RenderRobustness, LargePicturesRenderInBoundedMemory) {
  render_folder f;
  write_text_file(f.file("banks.txt"), "");
  parameters p = base_parameters();
  p["pic_width"] = "9000";
  p["pic_height"] = "5000";
  p["background_solid_color"] = "0.25,0.5,0.75,1";
  const run_result r = f.render(p, "banks.txt", "out.png", "0", {120, 2500ul << 20});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "aa 0\n");
  raster_image image;
  ASSERT_TRUE(read_png(f.file("out.png"), image));
  EXPECT_EQ(image.width, 9000);
  EXPECT_EQ(image.height, 5000);
  for (int row : {0, 2500, 4999})
    for (int column : {0, 4500, 8999}) {
      const uint8_t* px = &image.rows[row][4 * column];
      EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), (std::array<int, 4>{63, 127, 191, 255}));
    }
  release_raster_image(image);

  p["pic_width"] = p["pic_height"] = "100000";
  const run_result refused = f.render(p, "banks.txt", "big.png", "0", {time_limit_seconds, 1ul << 30});
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output,
            "Error: a picture of 100000 x 100000 pixels is too large: it needs 153321 MiB of "
            "memory, more than the 1024 MiB available.\n");
  EXPECT_FALSE(std::filesystem::exists(f.file("big.png")));
}

// A picture side over 1,000,000 pixels (libpng's default limit) is written:
// 1000001 x 1 pixels, of which the middle two see a sphere and the rest the
// background.
TEST(RenderRobustness, PictureSidesOverAMillionAreWritten) {
  render_folder f;
  const sphere ball{0, 0, 0, 3, {0.75, 0.5, 0.25}};
  write_test_bank(f.file("ball.bank"), {{ball}}, bank_has_color);
  write_text_file(f.file("banks.txt"), "ball.bank\n");
  parameters p = base_parameters();
  p["pic_width"] = "1000001";
  p["pic_height"] = "1";
  p["background_solid_color"] = "0.25,0.5,0.75,1";
  const run_result r = f.render(p, "banks.txt", "out.png", "0", {time_limit_seconds, 0});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(without_lines(r.output, {"GPU slice:"}), "aa 0\n");
  const std::optional<picture> got = read_any_size_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, 1000001);
  ASSERT_EQ(got->height, 1);

  reference_scene scene;
  scene.spheres = {ball};
  scene.lights = {{{0, 0, -5}}};
  scene.background = {0.25, 0.5, 0.75, 1};
  scene.width = 1000001;
  scene.height = 1;
  const reference_tracer tracer(scene);
  for (int column = 0; column < got->width; ++column) {
    const reference_pixel want = tracer.trace_pixel(column, 0);
    ASSERT_FALSE(want.ambiguous) << column;
    if (want.hit != (column == 500000 || column == 500001)) ADD_FAILURE() << column;
    const std::array<int, 4> bytes = tracer.expected_bytes(want);
    for (int k = 0; k < 4; ++k) {
      if (std::abs(got->at(column, 0)[k] - bytes[k]) > 1) {
        ADD_FAILURE() << "column " << column << " channel " << k << ": " << got->at(column, 0)[k]
                      << " instead of " << bytes[k];
        return;
      }
    }
  }
}
