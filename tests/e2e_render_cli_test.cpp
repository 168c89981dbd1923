// sphere-render end to end: command line, refused settings, errors and the PNG file.
#include <gtest/gtest.h>

#include <cstring>

#include "render_test_scene.h"

using namespace render_test;

namespace {

const std::string usage = "Usage: sphere-render PARAMS.xml BANKLIST OUTPUT.png SCENE FRAME\n";

// Reads the four bytes starting at `at` as an unsigned big-endian number, which is the byte order
// PNG uses for chunk lengths and IHDR sizes. For example, the bytes 00 00 00 30 give 48. The
// caller must leave at least four bytes from `at`.
uint32_t big_endian(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// One PNG chunk: its four-letter type and its data, without the length and CRC fields around them.
struct png_chunk {
  std::string type, data;
};

// Skips the 8-byte signature, then steps over each chunk's length (4 bytes), type (4), data
// (length) and CRC (4). For example, a chunk of length 13 moves `at` by 25. The loop stops once
// fewer than 12 bytes remain, so a cut-off tail is dropped. CRCs are not checked.
std::vector<png_chunk> png_chunks(const std::string& file) {
  std::vector<png_chunk> chunks;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    uint32_t length = big_endian(file, at);
    chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// Writes a bank holding one sphere of radius 1 at the origin, with flags 0, and a bank list that
// names only that bank, so that every render here has something to draw.
void write_one_sphere_bank(const render_folder& f) {
  write_test_bank(f.file("one.bank"), {{{0, 0, 0, 1, {1, 0.5, 0.25}}}}, 0);
  write_text_file(f.file("banks.txt"), "one.bank\n");
}

}  // namespace

// Runs once with no arguments and once with four, one short of the five the usage names. Each run
// must end with 255 and print nothing but the usage line.
TEST(RenderCommandLine, TooFewArgumentsPrintTheUsage) {
  temp_folder folder;
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"a.xml", "banks.txt", "out.png", "scene.txt"}}) {
    run_result r = run_program(SPHERE_RENDER_PATH, args, folder.path());
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.output, usage);
  }
}

// Each row sets one setting to a refused value. The run must end with 255, print exactly its
// message and create no out.png. The pic_width and pic_height messages report both sizes, and the
// one left alone shows base_parameters' value of 64.
TEST(RenderCommandLine, RefusedSettingsEndWith255) {
  struct row {
    std::string name, value, message;
  } rows[] = {
      {"pic_width", "0",
       "Error: pic_width and pic_height must be greater than 0 (they are 0 and 64).\n"},
      {"pic_height", "-3",
       "Error: pic_width and pic_height must be greater than 0 (they are 64 and -3).\n"},
      {"antialias", "0", "Error: antialias must be at least 1 (it is 0).\n"},
  };
  render_folder f;
  write_one_sphere_bank(f);
  for (const row& r : rows) {
    parameters p = base_parameters();
    p[r.name] = r.value;
    run_result result = f.render(p);
    EXPECT_EQ(result.exit_code, 255) << r.name;
    EXPECT_EQ(result.output, r.message) << r.name;
    EXPECT_FALSE(std::filesystem::exists(f.file("out.png")));
  }
  // ghost written as " true " is not "true": the normal picture is made (it
  // prints its progress lines, a ghost picture does not).
  parameters p = base_parameters();
  p["ghost"] = " true ";
  run_result normal = f.render(p);
  EXPECT_EQ(normal.exit_code, 0);
  // The normal path prints "aa 0" as its first progress line, so seeing it shows that " true " did
  // not switch ghost mode on.
  EXPECT_EQ(normal.output.substr(0, 5), "aa 0\n");
  // Ghost mode and colour sources make pictures.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ghost", "true"}, {"ghost", "1"}, {"huesource", "0,0,-5,1,1"},
           {"saturationsource", "0,0,-5,0.5,0"}, {"valuesource", "0,0,-5,0.5,0"}}) {
    // Each pair starts again from base_parameters, so only one setting differs from the defaults.
    // out.png is removed after each run, so the existence check always belongs to the run just
    // made.
    p = base_parameters();
    p[name] = value;
    run_result made = f.render(p);
    EXPECT_EQ(made.exit_code, 0) << name << made.output;
    // Only the ghost runs may lack the "aa 0" progress line. The colour-source runs take the
    // normal path and must print it.
    EXPECT_EQ(made.output.find("aa 0") == std::string::npos, name == "ghost") << name;
    EXPECT_TRUE(std::filesystem::exists(f.file("out.png"))) << name;
    std::filesystem::remove(f.file("out.png"));
  }
}

// With a missing bank list the only output is the error line: no progress line or report comes
// before it.
TEST(RenderCommandLine, MissingBankListEndsBeforeAnythingElse) {
  render_folder f;
  run_result r = f.render(base_parameters(), "missing.txt");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error opening file missing.txt\n");
}

// A folder given as the bank list gets the same error line as a missing file.
TEST(RenderCommandLine, FolderAsBankListIsNoBankList) {
  render_folder f;
  std::filesystem::create_directory(f.file("banks.d"));
  run_result r = f.render(base_parameters(), "banks.d");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error opening file banks.d\n");
}

// The message is searched for rather than compared, because progress lines may come before it. The
// timing report must be absent, so the failed write ends the run before the report is printed.
TEST(RenderCommandLine, PictureThatCannotBeWrittenEndsWith255) {
  render_folder f;
  write_one_sphere_bank(f);
  run_result r = f.render(base_parameters(), "banks.txt", "no/such/folder/out.png");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("Could not open file no/such/folder/out.png for writing\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("GPU slice"), std::string::npos) << r.output;  // no report
}

TEST(RenderCommandLine, OpenClFailuresAreReportedAndEndWith255) {
  render_folder f;
  write_one_sphere_bank(f);
  parameters p = base_parameters();
  // Platform index 7 must be refused. Only the setting's name is required in the message, not its
  // wording.
  p["opencl_platform"] = "7";
  run_result r = f.render(p);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("opencl_platform"), std::string::npos) << r.output;

  // The GPU background without a kernel file: the background pass cannot set its
  // first argument, and the error reaches main.
  p = base_parameters();
  p["background_type"] = "opencl";
  r = f.render(p);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("calling clSetKernelArg(0) from background_work.\n"), std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(f.file("out.png")));

  // Kernel sources that do not build: the build log is the message.
  write_text_file(f.file("raytrace_half.cl"), "this is not OpenCL C\n");
  r = f.render(base_parameters());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("error"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(f.file("out.png")));
}

TEST(RenderPng, StructureOfTheWrittenFile) {
  render_folder f;
  write_one_sphere_bank(f);
  parameters p = base_parameters();
  p["pic_width"] = "48";
  p["pic_height"] = "40";
  p["antialias"] = "4";
  ASSERT_EQ(f.render(p, "banks.txt", "out.png", "frame").exit_code, 0);
  std::string file = read_file(f.file("out.png"));
  ASSERT_GT(file.size(), 8u);
  // The fixed 8-byte PNG signature. The explicit length keeps its embedded zero-free bytes exact,
  // including \x1a.
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<png_chunk> chunks = png_chunks(file);
  // At least IHDR, tEXt, IDAT and IEND must be present.
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(big_endian(chunks[0].data, 0), 48u);
  EXPECT_EQ(big_endian(chunks[0].data, 4), 40u);
  // After width and height, IHDR must hold bit depth 8, colour type 6, and compression, filter and
  // interlace 0.
  EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x06\x00\x00\x00", 5));  // 8-bit RGBA
  // `text` ends as the last tEXt index and `data` as the first IDAT index. IHDR is chunk 0, so a
  // value still 0 after the loop means the chunk was not found.
  size_t text = 0, data = 0;
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (chunks[k].type == "tEXt") text = k;
    if (chunks[k].type == "IDAT" && data == 0) data = k;
  }
  ASSERT_GT(text, 0u);
  EXPECT_LT(text, data);
  // The tEXt data is the keyword "Title", a NUL, then the text. The length 17 keeps the NUL inside
  // the compared string.
  EXPECT_EQ(chunks[text].data, std::string("Title\0Vorlith IFS", 17));
  EXPECT_EQ(chunks.back().type, "IEND");
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  // The sphere in the middle is opaque, a corner shows the transparent default background.
  EXPECT_EQ(got->at(24, 20)[3], 255);
  EXPECT_EQ(got->at(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  // Equal inputs give equal pictures.
  ASSERT_EQ(f.render(p, "banks.txt", "again.png").exit_code, 0);
  EXPECT_EQ(read_file(f.file("again.png")), file);
}

TEST(RenderCommandLine, FrameNumberIsTheVariableAnim) {
  render_folder f;
  write_one_sphere_bank(f);
  parameters p = base_parameters();
  // The width is an expression in anim, and the frame operand sets anim. "  -2x" must give 18,
  // which is 20 + (-2), so leading spaces and trailing text are ignored. "frame" has no number and
  // gives 20.
  p["pic_width"] = "20 + anim";
  p["pic_height"] = "8";
  struct row {
    std::string frame;
    uint32_t width;
  } rows[] = {{"  -2x", 18}, {"frame", 20}};  // each frame builds the kernels anew
  for (const row& r : rows) {
    ASSERT_EQ(f.render(p, "banks.txt", "out.png", r.frame).exit_code, 0) << r.frame;
    std::vector<png_chunk> chunks = png_chunks(read_file(f.file("out.png")));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(big_endian(chunks[0].data, 0), r.width) << r.frame;
  }
}

TEST(RenderCommandLine, EmptyBankListGivesTheBackgroundAndAnEmptyReport) {
  render_folder f;
  write_text_file(f.file("banks.txt"), "");
  parameters p = base_parameters();
  p["background_solid_color"] = "0,1,0,1";
  run_result r = f.render(p);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "aa 0\n");  // no GPU launch was timed
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  // The solid colour 0,1,0,1 must come out as opaque pure green in every pixel.
  for (const auto& px : got->pixels) EXPECT_EQ(px, (std::array<int, 4>{0, 255, 0, 255}));
}
