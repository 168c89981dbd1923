/*
 * Tests exporting a map bank as text. text_export_name derives the output path from the bank path,
 * and find_text_export picks a writer by format name. Each writer prints one line per sphere: cell
 * position plus offset, then radius and colour. These come from the bank's records when its flags
 * say so and from the header defaults otherwise. small_bank builds a two-cell, three-sphere bank
 * for any flags. Open and write failures are reported on stdout, and a failed write leaves the
 * earlier export whole.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "generator/text_export.h"
#include "test_support.h"

namespace {

// Two cells, three spheres, every value exact in binary16:
//   cell 0 at (1, 2, -0.5): spheres at offsets (0.5, -0.25, 0.125) and (0, 0.5, -0.25)
//   cell 1 at (0.25, 0, 4): a sphere at offset (-0.25, 0.125, 0.5)
// With all flags the radii are 0.5, 0.25, 0.125 and each extra record holds
// colour then reflection 0.75.
map_bank small_bank(uint32_t flags) {
  map_bank b;
  b.header.cell_count = 2;
  b.header.sphere_count = 3;
  b.header.flags = flags;
  b.header.default_radius = 0.01f;
  b.header.default_color[0] = 0.2f;
  b.header.default_color[1] = 0.4f;
  b.header.default_color[2] = 0.6f;
  b.cells = {{0x3C00, 0x4000, 0xB800, 0x3C00}, {0x3400, 0x0000, 0x4400, 0x3C00}};
  // cell_ends holds the running end of each cell's spheres: cell 0 has spheres 0 and 1, and cell 1
  // has sphere 2.
  b.cell_ends = {2, 3};
  // A sphere record is three offsets, plus a radius with bank_has_radius. An extra record is three
  // colour values with bank_has_color and one reflection with bank_has_reflection, so it holds 0,
  // 1, 3 or 4 values.
  const bool radius = flags & bank_has_radius, color = flags & bank_has_color, reflection = flags & bank_has_reflection;
  const uint16_t offsets[3][3] = {{0x3800, 0xB400, 0x3000}, {0x0000, 0x3800, 0xB400}, {0xB400, 0x3000, 0x3800}};
  const uint16_t radii[3] = {0x3800, 0x3400, 0x3000};
  const uint16_t colors[3][3] = {{0x3C00, 0x3800, 0x3400}, {0x3800, 0x3400, 0x3000}, {0x3400, 0x3000, 0x3C00}};
  for (int s = 0; s < 3; ++s) {
    b.spheres.insert(b.spheres.end(), offsets[s], offsets[s] + 3);
    if (radius) b.spheres.push_back(radii[s]);
    if (color) b.extras.insert(b.extras.end(), colors[s], colors[s] + 3);
    if (reflection) b.extras.push_back(0x3A00);
  }
  return b;
}

}  // namespace

TEST(TextExport, NameFollowsTheBankAndNeverIsTheBank) {
  // The last three characters are replaced with xyz. When that would give the bank's own name, or
  // the name has fewer than three characters, .xyz is appended instead.
  const struct { std::string bank, text; } cases[] = {
      {"scene.bnk", "scene.xyz"},
      {"dir/b.bank", "dir/b.bxyz"},
      {"abc", "xyz"},
      {"scene.xyz", "scene.xyz.xyz"},  // would be the bank itself
      {"xyz", "xyz.xyz"},
      {"ab", "ab.xyz"},                // too short to lose three characters
      {"", ".xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_export_name(c.bank), c.text) << c.bank;
}

TEST(TextExport, FourLayoutsWithOwnAndDefaultValues) {
  // Each line is cell plus offset, for example (1 + 0.5, 2 - 0.25, -0.5 + 0.125) = (1.5, 1.75,
  // -0.375). w is the record's radius or the default 0.01, and rgb is the extra colour or the
  // default 0.2, 0.4, 0.6, all printed with six decimals.
  const struct { const char* format; uint32_t flags; std::string text; } cases[] = {
      {"xyz", 0,
       "1.500000 1.750000 -0.375000\n1.000000 2.500000 -0.750000\n0.000000 0.125000 4.500000\n"},
      {"xyzw", 0,
       "1.500000 1.750000 -0.375000 0.010000\n1.000000 2.500000 -0.750000 0.010000\n"
       "0.000000 0.125000 4.500000 0.010000\n"},
      {"xyzw", bank_has_radius,
       "1.500000 1.750000 -0.375000 0.500000\n1.000000 2.500000 -0.750000 0.250000\n"
       "0.000000 0.125000 4.500000 0.125000\n"},
      {"xyzrgb", bank_has_reflection,
       "1.500000 1.750000 -0.375000 0.200000 0.400000 0.600000\n"
       "1.000000 2.500000 -0.750000 0.200000 0.400000 0.600000\n"
       "0.000000 0.125000 4.500000 0.200000 0.400000 0.600000\n"},
      // Colour from the 4-value extra records of a bank with colours and reflections.
      {"xyzrgb", bank_has_color | bank_has_reflection,
       "1.500000 1.750000 -0.375000 1.000000 0.500000 0.250000\n"
       "1.000000 2.500000 -0.750000 0.500000 0.250000 0.125000\n"
       "0.000000 0.125000 4.500000 0.250000 0.125000 1.000000\n"},
      {"xyzwrgb", bank_has_color | bank_has_radius | bank_has_reflection,
       "1.500000 1.750000 -0.375000 0.500000 1.000000 0.500000 0.250000\n"
       "1.000000 2.500000 -0.750000 0.250000 0.500000 0.250000 0.125000\n"
       "0.000000 0.125000 4.500000 0.125000 0.250000 0.125000 1.000000\n"},
      {"xyzwrgb", bank_has_color,
       "1.500000 1.750000 -0.375000 0.010000 1.000000 0.500000 0.250000\n"
       "1.000000 2.500000 -0.750000 0.010000 0.500000 0.250000 0.125000\n"
       "0.000000 0.125000 4.500000 0.010000 0.250000 0.125000 1.000000\n"},
  };
  temp_folder folder;
  for (const auto& c : cases) {
    // find_text_export returns a writer for the format name, or nullptr.
    const text_export_writer write = find_text_export(c.format);
    ASSERT_NE(write, nullptr) << c.format;
    // The writer takes the bank path and writes s.xyz beside it.
    ASSERT_TRUE(write(small_bank(c.flags), folder.file("s.bnk")));
    EXPECT_EQ(read_file(folder.file("s.xyz")), c.text) << c.format << " flags " << c.flags;
  }
  // Names must match exactly: case matters, and longer or unknown names get nothing.
  for (const char* other : {"", "XYZ", "xyzrgbw", "png"}) EXPECT_EQ(find_text_export(other), nullptr) << other;
}

TEST(TextExport, OutputThatCannotBeOpenedIsReported) {
  temp_folder folder;
  // A directory at the output path makes opening fail. The message goes to stdout and the
  // directory is left as it was.
  std::filesystem::create_directory(folder.file("s.xyz"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(export_xyz(small_bank(0), folder.file("s.bnk")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + folder.file("s.xyz") + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("s.xyz")));
}

// A disk that fills while the export is written keeps the older export whole.
TEST(TextExport, AFailedWriteKeepsTheOldExport) {
  temp_folder folder;
  ASSERT_TRUE(export_xyz(small_bank(0), folder.file("s.bnk")));
  const std::string good = read_file(folder.file("s.xyz"));
  // 20000 spheres of offset 1 in cell (1, 2, -0.5) print 27 bytes each, 540,000 in all, far over
  // the 4096-byte limit.
  map_bank big = small_bank(0);
  big.header.cell_count = 1;
  big.header.sphere_count = 20000;
  big.cells.resize(1);
  big.cell_ends = {20000};
  big.spheres.assign(3 * 20000, 0x3C00);
  {
    // The limit ends with this block, before the checks below.
    file_size_limit disk_full(4096);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(export_xyz(big, folder.file("s.bnk")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error writing file " + folder.file("s.xyz") + "\n");
  }
  EXPECT_EQ(read_file(folder.file("s.xyz")), good);
  // Only s.xyz remains, so the failed write leaves no partial file in the folder.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"s.xyz"});
}
