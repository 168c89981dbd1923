/*
 * Drives ifs-generate's escape and xyz modes and the bankv3 text export end to end in temporary
 * folders, and reads the banks back with the test bank reader. The helpers recompute the escape
 * jitter on their own, find spheres by position within half-float tolerance and parse exported
 * number lines. Each test writes its inputs, runs the program, then checks the exit code, the
 * printed output and the bank's header and spheres. Failure cases also check that no bank file is
 * left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "bank_reader_for_tests.h"
#include "escape_reference_hits.h"
#include "test_support.h"

namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The export's jitter values from their recurrence, computed here on their own.
std::vector<float> jitter_values(size_t count) {
  std::vector<float> values;
  uint64_t s = 123456;
  for (size_t i = 0; i < count; ++i) {
    // s stays below 2^32, so the product fits in 64 bits. Bits 16 to 30 give 0 to 32767, which the
    // scale maps to about -0.5 to 0.5.
    s = (s * 214013 + 2531011) % 4294967296ULL;
    values.push_back(static_cast<float>((s >> 16) & 0x7FFF) * 3.0518509e-5f - 0.5f);
  }
  return values;
}

// The sphere of a bank within half-float precision of (x, y, z), or null.
const test_bank_reader::sphere* sphere_at(const test_bank_reader::bank& bank, double x, double y, double z) {
  // The first sphere within 0.003 on all three axes wins, a margin wide enough for positions
  // stored at half precision. The search is linear over all spheres.
  const auto found = std::find_if(bank.spheres.begin(), bank.spheres.end(), [&](const auto& s) {
    return std::fabs(s.x - x) < 0.003 && std::fabs(s.y - y) < 0.003 && std::fabs(s.z - z) < 0.003;
  });
  return found == bank.spheres.end() ? nullptr : &*found;
}

const char* sierpinski_script =
    "xform\nscale 0.5\n"
    "xform\nscale 0.5\ntranslate 1, 0, 0\n"
    "xform\nscale 0.5\ntranslate 0, 1, 0\n"
    "xform\nscale 0.5\ntranslate 0, 0, 1\ncolor 1, 0, 0\n";

// Each line becomes the numbers read from its start, and reading stops at the first field that is
// not a number. An empty line still adds an empty entry, so the entry count matches the text's
// line count.
std::vector<std::vector<double>> read_number_lines(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> values;
    double v;
    while (fields >> v) values.push_back(v);
    lines.push_back(values);
  }
  return lines;
}

}  // namespace

TEST(EscapeMode, TinyGridBecomesABankOfYellowSpheresAtTheHits) {
  temp_folder folder;
  const escape_reference_grid& grid = escape_reference_grids()[1];  // packing 2, frame 30
  write_text_file(folder.file("scene.txt"), "sphere_packing 2\n");
  // The arguments after the bank and scene are slice index 0, slice count 1 and frame 30, the
  // frame of the reference grid.
  const run_result r = run_program(IFS_GENERATE_PATH, {"escape", "e.bank", "scene.txt", "0", "1", "30"}, folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const auto bank = test_bank_reader::read_bank(folder.file("e.bank"));
  ASSERT_TRUE(bank.ok) << bank.problem;
  ASSERT_EQ(bank.sphere_count, grid.hits.size());
  EXPECT_EQ(bank.cell_count, 1u);  // coarse scale 2 x 0.077: every key is 0
  // Flags 0 together with the fixed defaults (yellow, no reflection, radius 0.01) describe every
  // sphere.
  EXPECT_EQ(bank.flags, 0u);
  EXPECT_EQ(bank.default_color[0], 1.0f);
  EXPECT_EQ(bank.default_color[1], 1.0f);
  EXPECT_EQ(bank.default_color[2], 0.0f);
  EXPECT_EQ(bank.default_reflection, 0.0f);
  EXPECT_EQ(bank.default_radius, 0.01f);
  // Spheres in ascending (x, y, z) grid order, each moved by three jitter values
  // (z, y, x) of amplitude 1 / packing.
  auto hits = grid.hits;
  // Sorting the hits gives the ascending grid order the spheres are written in, so sphere i pairs
  // with hit i and with jitter values 3i to 3i + 2.
  std::sort(hits.begin(), hits.end());
  const auto jitter = jitter_values(3 * hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    const double got[3] = {bank.spheres[i].x, bank.spheres[i].y, bank.spheres[i].z};
    for (int axis = 0; axis < 3; ++axis) {
      // Axis 0 (x) takes value 3i + 2 and axis 2 (z) takes value 3i. With packing 2 the step is
      // 0.5: hit index 14 and jitter 0.1 give 0.2 * 0.5 + (14 - 12) * 0.5 = 1.1.
      const float r2 = jitter[3 * i + 2 - axis];
      const float expected = (r2 + r2) * 0.5f + static_cast<float>((hits[i][axis] - 12) * 0.5);
      EXPECT_NEAR(got[axis], expected, 0.004) << "sphere " << i << " axis " << axis;
    }
  }
}

TEST(EscapeMode, FailuresWriteNoBankAndEndWith255) {
  temp_folder folder;
  // Only the start of this message is fixed, and the checks below compare just that many leading
  // characters.
  const std::string refused = "The escape mode needs a sphere_packing above 0 whose grid step 1 / sphere_packing ";
  const struct { std::string scene, bank, slice_count, output; } cases[] = {
      {"sphere_packing 0\n", "e.bank", "1", refused},
      {"sphere_packing -2\n", "e.bank", "1", refused},
      {"sphere_packing 0/0\n", "e.bank", "1", refused},
      {"sphere_packing 1/0\n", "e.bank", "1", refused},
      {"sphere_packing pow(10, 20)\n", "e.bank", "1", refused},  // the step vanishes beside 6
      {"sphere_packing (\n", "e.bank", "1", "Error in scene.txt on line 1. "},
      // A bank that cannot be created is named on stderr, the only output.
      {"sphere_packing 2\n", "no/such/dir/e.bank", "1",
       "Cannot create bank file no/such/dir/e.bank: No such file or directory\n"},
      {"sphere_packing 2\n", "e.bank", "0", "Slice index must lie in 0 to slice count - 1"},
  };
  // Each case rewrites scene.txt and reruns escape with slice index 0 and frame 0.
  for (const auto& c : cases) {
    write_text_file(folder.file("scene.txt"), c.scene);
    const run_result r =
        run_program(IFS_GENERATE_PATH, {"escape", c.bank, "scene.txt", "0", c.slice_count, "0"}, folder.path());
    EXPECT_EQ(r.exit_code, 255) << c.scene;
    // This is a prefix comparison. An empty expected text passes on anything, so the next check
    // then demands an empty output.
    EXPECT_EQ(r.output.substr(0, c.output.size()), c.output) << c.scene;
    if (c.output.empty()) {
      EXPECT_EQ(r.output, "");
    }
    // Every refusal, including the one for a bank in a missing folder, must leave no e.bank in the
    // working folder.
    EXPECT_FALSE(exists(folder.file("e.bank"))) << c.scene;
  }
  // A scene file that does not exist is named in the output.
  const run_result r = run_program(IFS_GENERATE_PATH, {"escape", "e.bank", "none.txt", "0", "1", "0"}, folder.path());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error opening file none.txt\n");
  EXPECT_FALSE(exists(folder.file("e.bank")));
}

TEST(XyzMode, PointListBecomesABankWithCarriedRadiusAndColour) {
  temp_folder folder;
  write_text_file(folder.file("points.txt"),
                  "5 5 5\n"               // built-in radius 0.01, the palette's start colour
                  "0 0 0 0.5\n"
                  "1 1 1\n"               // radius 0.5 carried over
                  "2,2,2,0.2,0.3,0.4\n"
                  "3;3;;3\n"              // radius and colour carried over
                  "1 2 abc\n"             // echoed, adds nothing
                  "4 5\n"                 // wrong counts: silent
                  "1 2 3 4 5\n"
                  "2.5xyz -1 -1\n"        // a field reads as the number at its start
                  "3 3 3 0.25\n"          // merges into (3, 3, 3): radius (0.25 + 0.5) / 2
                  "nan 0 0\n"             // not finite: echoed
                  "1 2 3 4 5 6 7 8\n");
  // No scene file: the built-in sphere settings (packing 200, radius 0.01).
  const run_result r = run_program(IFS_GENERATE_PATH, {"xyz", "points.txt", "p.bank", "", "0", "1"}, folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Rows with a non-number field or a non-finite value are echoed in list order. Rows with too few
  // or too many fields print nothing.
  EXPECT_EQ(r.output, "1 2 abc\nnan 0 0\n");
  const auto bank = test_bank_reader::read_bank(folder.file("p.bank"));
  ASSERT_TRUE(bank.ok) << bank.problem;
  EXPECT_EQ(bank.flags, 6u);  // radii and colours differ, no reflection
  // Seven rows are accepted, but the later (3, 3, 3) row merges into the earlier one, leaving six
  // spheres. The 2.5 row comes before the 0.25 row, so it still carries radius 0.5 and the colour
  // of the 2,2,2 row.
  const struct { double x, y, z, radius, red, green, blue; } expected[] = {
      {5, 5, 5, 0.01, 0.18, 0.44, 0.15},   {0, 0, 0, 0.5, 0.18, 0.44, 0.15}, {1, 1, 1, 0.5, 0.18, 0.44, 0.15},
      {2, 2, 2, 0.5, 0.2, 0.3, 0.4},       {3, 3, 3, 0.375, 0.2, 0.3, 0.4}, {2.5, -1, -1, 0.5, 0.2, 0.3, 0.4},
  };
  ASSERT_EQ(bank.sphere_count, std::size(expected));
  for (const auto& e : expected) {
    // Spheres are found by position, so the test does not depend on the order the cells store them
    // in.
    const test_bank_reader::sphere* found = sphere_at(bank, e.x, e.y, e.z);
    ASSERT_NE(found, nullptr) << e.x << " " << e.y << " " << e.z;
    EXPECT_NEAR(found->radius, e.radius, 0.0005) << e.x;
    EXPECT_NEAR(found->red, e.red, 0.001) << e.x;
    EXPECT_NEAR(found->green, e.green, 0.001) << e.x;
    EXPECT_NEAR(found->blue, e.blue, 0.001) << e.x;
  }
}

TEST(XyzMode, SlicesKeepTheirOwnCells) {
  temp_folder folder;
  std::string points;
  // 41 points along one line, for i from -20 to 20, spread over many cells so that both slices get
  // some.
  for (int i = -20; i <= 20; ++i) points += std::to_string(i * 0.1) + " " + std::to_string(i * 0.07) + " 0.3\n";
  write_text_file(folder.file("points.txt"), points);
  write_text_file(folder.file("scene.txt"), "sphere_packing 20\nbounding_sphere_factor 0.5\n");
  uint32_t total = 0;
  for (const char* slice : {"0", "1"}) {
    const std::string name = std::string("s") + slice + ".bank";
    const run_result r = run_program(IFS_GENERATE_PATH, {"xyz", "points.txt", name, "scene.txt", slice, "2"},
                                     folder.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto bank = test_bank_reader::read_bank(folder.file(name));
    ASSERT_TRUE(bank.ok) << bank.problem;
    for (const auto& c : bank.cells) {
      // Ten times each cell coordinate is rounded to a whole step. The parity of the sum of the
      // absolute steps must equal the slice number, so slices 0 and 1 take alternating cells.
      const long sum =
          std::labs(std::lround(c.x * 10)) + std::labs(std::lround(c.y * 10)) + std::labs(std::lround(c.z * 10));
      EXPECT_EQ(sum % 2, std::stol(slice)) << c.x << " " << c.y << " " << c.z;
    }
    EXPECT_GT(bank.sphere_count, 0u);
    total += bank.sphere_count;
  }
  // Together the two slices hold all 41 points, so no point is lost or written twice.
  EXPECT_EQ(total, 41u);
}

// Lists written on other systems: CR LF and a lone CR end lines like LF.
TEST(XyzMode, CrLfAndLoneCrEndLines) {
  temp_folder folder;
  write_text_file(folder.file("points.txt"),
                  "1 2 3 \r\n"      // a blank before the line end
                  "7,8,9,\r\n"      // a separator before the line end
                  "\r\n"            // an empty line: silent
                  "1 2 abc\r\n"     // echoed without its CR
                  "4 4 4 0.5\r"     // a lone CR ends the line
                  "5 5 5\r"
                  "6,6,6\r\n"
                  "0 0 9 0.25\r\n");
  const run_result r = run_program(IFS_GENERATE_PATH, {"xyz", "points.txt", "p.bank", "", "0", "1"}, folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "1 2 abc\n");
  const auto bank = test_bank_reader::read_bank(folder.file("p.bank"));
  ASSERT_TRUE(bank.ok) << bank.problem;
  // A trailing blank or separator adds no fourth field, so those rows keep the default radius
  // 0.01. The rows 5 5 5 and 6,6,6 carry over the 0.5 of the row before them.
  const struct { double x, y, z, radius; } expected[] = {
      {1, 2, 3, 0.01}, {7, 8, 9, 0.01}, {4, 4, 4, 0.5}, {5, 5, 5, 0.5}, {6, 6, 6, 0.5}, {0, 0, 9, 0.25},
  };
  ASSERT_EQ(bank.sphere_count, std::size(expected));
  for (const auto& e : expected) {
    const test_bank_reader::sphere* found = sphere_at(bank, e.x, e.y, e.z);
    ASSERT_NE(found, nullptr) << e.x << " " << e.y << " " << e.z;
    EXPECT_NEAR(found->radius, e.radius, 0.0005) << e.x;
  }
}

TEST(XyzMode, ListsThatCannotBeReadAndOtherFailuresEndWith255) {
  temp_folder folder;
  std::filesystem::create_directory(folder.file("folder"));
  write_text_file(folder.file("scene.txt"), "");
  write_text_file(folder.file("bad_scene.txt"), "sphere_packing )\n");
  write_text_file(folder.file("points.txt"), "1 2 3\n");
  // Each case differs from a working run in one argument: an unreadable list, a missing or
  // malformed scene, a zero slice count or a bank in a missing folder.
  const struct { std::string list, bank, scene, slice_count, output; } cases[] = {
      {"missing.txt", "p.bank", "scene.txt", "1", "Error opening file missing.txt\n"},
      {"folder", "p.bank", "scene.txt", "1", "Error reading file folder\n"},
      {"points.txt", "p.bank", "missing_scene.txt", "1", "Error opening file missing_scene.txt\n"},
      {"points.txt", "p.bank", "bad_scene.txt", "1", "Error in bad_scene.txt on line 1. "},
      {"points.txt", "p.bank", "scene.txt", "0", "Slice index must lie in 0 to slice count - 1"},
      {"points.txt", "no/such/dir/p.bank", "scene.txt", "1",
       "Cannot create bank file no/such/dir/p.bank: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const run_result r =
        run_program(IFS_GENERATE_PATH, {"xyz", c.list, c.bank, c.scene, "0", c.slice_count}, folder.path());
    EXPECT_EQ(r.exit_code, 255) << c.list << " " << c.scene;
    EXPECT_EQ(r.output.substr(0, c.output.size()), c.output) << c.list << " " << c.scene;
    if (c.output.empty()) {
      EXPECT_EQ(r.output, "");
    }
    // p.bank must be absent after every failure, which also shows that each case starts without
    // one.
    EXPECT_FALSE(exists(folder.file("p.bank")));
  }
  // A read-only list is only read.
  ASSERT_EQ(chmod(folder.file("points.txt").c_str(), 0444), 0);
  // The list is now read-only, and the run must still succeed and give the one sphere of 1 2 3.
  const run_result r = run_program(IFS_GENERATE_PATH, {"xyz", "points.txt", "p.bank", "scene.txt", "0", "1"},
                                   folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(test_bank_reader::read_bank(folder.file("p.bank")).sphere_count, 1u);
}

TEST(TextExportRun, ExportMatchesTheBankAndImportsBack) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  // xyzwrgb asks for a text export of position, radius and colour beside the bank.
  write_text_file(folder.file("scene.txt"), "outputformat xyzwrgb\n");
  const run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", "f.bank", "scene.txt", "3000", "0", "1", "0"},
                                   folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const auto bank = test_bank_reader::read_bank(folder.file("f.bank"));
  ASSERT_TRUE(bank.ok) << bank.problem;
  // The export's name replaces the bank name's last three characters with xyz, so f.bank gives
  // f.bxyz.
  const auto lines = read_number_lines(read_file(folder.file("f.bxyz")));
  // One text line per sphere, in the bank's sphere order.
  ASSERT_EQ(lines.size(), bank.sphere_count);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& s = bank.spheres[i];
    const double expected[7] = {s.x, s.y, s.z, s.radius, s.red, s.green, s.blue};
    ASSERT_EQ(lines[i].size(), 7u) << i;
    for (int v = 0; v < 7; ++v) EXPECT_NEAR(lines[i][v], expected[v], 2e-6) << "line " << i << " value " << v;
  }
  // The text list reads back as the same spheres (grouped anew: a sphere at a
  // cell's edge may fall into the neighbouring cell).
  const run_result back = run_program(IFS_GENERATE_PATH, {"xyz", "f.bxyz", "back.bank", "scene.txt", "0", "1"},
                                      folder.path());
  ASSERT_EQ(back.exit_code, 0) << back.output;
  const auto again = test_bank_reader::read_bank(folder.file("back.bank"));
  ASSERT_TRUE(again.ok) << again.problem;
  EXPECT_EQ(again.sphere_count, bank.sphere_count);
}

TEST(TextExportRun, ExportNeverOverwritesTheBankAndFailuresEndWith255) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  // Rewrites the scene with the wanted output format and runs 500 iterations into the named bank.
  const auto generate = [&](const std::string& format, const std::string& bank_name) {
    write_text_file(folder.file("scene.txt"), "outputformat " + format + "\n");
    return run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", bank_name, "scene.txt", "500", "0", "1", "0"},
                       folder.path());
  };
  // Normally the last three characters become xyz, as scene.bnk gives scene.xyz. When that would
  // repeat the bank's own name, or the name is shorter than three characters, .xyz is appended
  // instead.
  const struct { std::string format, bank, text; size_t columns; } cases[] = {
      {"xyz", "out.xyz", "out.xyz.xyz", 3},  // the rule's name would be the bank's own
      {"xyzw", "ab", "ab.xyz", 4},           // too short to lose three characters
      {"xyzrgb", "scene.bnk", "scene.xyz", 6},
  };
  for (const auto& c : cases) {
    const run_result r = generate(c.format, c.bank);
    ASSERT_EQ(r.exit_code, 0) << c.bank << ": " << r.output;
    EXPECT_EQ(r.output, "");
    const auto bank = test_bank_reader::read_bank(folder.file(c.bank));
    ASSERT_TRUE(bank.ok) << c.bank << ": " << bank.problem;
    const auto lines = read_number_lines(read_file(folder.file(c.text)));
    ASSERT_EQ(lines.size(), bank.sphere_count) << c.text;
    // Only the first line's width is checked: one column per letter of the format.
    EXPECT_EQ(lines[0].size(), c.columns) << c.text;
  }
  // An export that cannot be opened: the bank stays, the run says so and fails.
  std::filesystem::create_directory(folder.file("g.xyz"));
  const run_result r = generate("xyz", "g.bnk");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error opening file g.xyz\n");
  EXPECT_TRUE(test_bank_reader::read_bank(folder.file("g.bnk")).ok);
}
