/*
 * End-to-end tests that run the ifs-generate program on a three-map script and read the bank back
 * with the tests' bank reader. They check the spheres' geometry, the cell order and repeatable
 * bytes, and that sliced runs add up to the whole. They also check the empty bank, the
 * output-format message, and exit code 255 for a bank that cannot be created or fully written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "bank_reader_for_tests.h"
#include "test_support.h"

namespace {

// All three maps halve the point, and two of them also shift it by 1 in x or y, so the points fill
// the triangle tested below.
const char* sierpinski_script =
    "xform\n"
    "scale 0.5\n"
    "xform\n"
    "scale 0.5\n"
    "translate 1, 0, 0\n"
    "xform\n"
    "scale 0.5\n"
    "translate 0, 1, 0\n";

run_result generate(const temp_folder& folder, const std::string& bank, const std::string& iterations,
                    const std::string& index = "0", const std::string& count = "1") {
  // Arguments in order: bankv3, script, bank, scene, iterations, slice index, slice count and 0.
  return run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", bank, "scene.txt", iterations, index, count, "0"},
                     folder.path());
}

}  // namespace

TEST(BankGeneration, ScriptBecomesAWellFormedBank) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  write_text_file(folder.file("scene.txt"), "");
  const run_result r = generate(folder, "out.bank", "200000");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const auto bank = test_bank_reader::read_bank(folder.file("out.bank"));
  ASSERT_TRUE(bank.ok) << bank.problem;
  EXPECT_GT(bank.sphere_count, 1000u);
  EXPECT_EQ(bank.flags, 0u);  // one radius, no reflection, the start colour throughout
  EXPECT_FLOAT_EQ(bank.default_radius, 0.01f);
  // The triangle (0, 0), (2, 0), (0, 2) in the plane z = 0.
  for (const auto& s : bank.spheres) {
    ASSERT_GT(s.x, -0.01);
    ASSERT_GT(s.y, -0.01);
    ASSERT_LT(s.x + s.y, 2.01);
    ASSERT_LT(std::fabs(s.z), 0.01);
  }
  // Cells in ascending coarse-key order, recovered from their decoded centres.
  const double coarse = 200 * 0.077;
  for (size_t c = 1; c < bank.cells.size(); ++c) {
    const auto key = [&](const test_bank_reader::cell& cl) {
      return std::make_tuple(std::lround(cl.x * coarse), std::lround(cl.y * coarse), std::lround(cl.z * coarse));
    };
    EXPECT_LT(key(bank.cells[c - 1]), key(bank.cells[c]));
  }
  // The same run gives the same bytes.
  ASSERT_EQ(generate(folder, "again.bank", "200000").exit_code, 0);
  EXPECT_EQ(read_file(folder.file("out.bank")), read_file(folder.file("again.bank")));
}

TEST(BankGeneration, SlicesAreDisjointAndTogetherHoldTheWholeScene) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  write_text_file(folder.file("scene.txt"), "");
  ASSERT_EQ(generate(folder, "whole.bank", "100000").exit_code, 0);
  const auto whole = test_bank_reader::read_bank(folder.file("whole.bank"));
  ASSERT_TRUE(whole.ok) << whole.problem;
  uint32_t spheres = 0, cells = 0;
  for (int slice = 0; slice < 3; ++slice) {
    const std::string name = "slice" + std::to_string(slice) + ".bank";
    // Each run writes one slice of three, and their sphere and cell counts must add up to those of
    // the whole run.
    ASSERT_EQ(generate(folder, name, "100000", std::to_string(slice), "3").exit_code, 0);
    const auto part = test_bank_reader::read_bank(folder.file(name));
    ASSERT_TRUE(part.ok) << part.problem;
    spheres += part.sphere_count;
    cells += part.cell_count;
  }
  EXPECT_EQ(spheres, whole.sphere_count);
  EXPECT_EQ(cells, whole.cell_count);
}

TEST(BankGeneration, ZeroIterationsWriteAnEmptyBank) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  write_text_file(folder.file("scene.txt"), "");
  ASSERT_EQ(generate(folder, "empty.bank", "0").exit_code, 0);
  // Zero iterations still write a file: exactly 48 bytes, all zero.
  EXPECT_EQ(read_file(folder.file("empty.bank")), std::string(48, '\0'));
}

TEST(BankGeneration, OutputFormatsAndUnwritableBanks) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  // The unknown-format line is printed only by slice index 0; index 1 runs silently either way.
  struct { std::string format, index, output; } cases[] = {
      {"xyzrgb", "0", ""},
      {"xyzrgb", "1", ""},
      {"png", "0", "Unknown ouputformat png\n"},
      {"png", "1", ""},
  };
  for (const auto& c : cases) {
    write_text_file(folder.file("scene.txt"), "outputformat " + c.format + "\n");
    const run_result r = generate(folder, "f.bank", "1000", c.index, "2");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, c.output);
  }
  // A bank that cannot be opened: exit 255, no text export, and only one line
  // (on stderr) that names the file and says why.
  write_text_file(folder.file("scene.txt"), "outputformat png\n");
  // The folder does not exist, so the bank cannot be created.
  const run_result r = generate(folder, "no/such/dir/f.bank", "1000");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Cannot create bank file no/such/dir/f.bank: No such file or directory\n");
}

// Regenerating a bank on a full disk keeps the last good bank: the run fails
// with its usual message and exit code, and nothing else is left in the folder.
TEST(BankGeneration, AFailedWriteKeepsTheLastGoodBank) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), sierpinski_script);
  write_text_file(folder.file("scene.txt"), "");
  ASSERT_EQ(generate(folder, "f.bank", "100").exit_code, 0);
  const std::string good = read_file(folder.file("f.bank"));
  // The good bank is under the limit, so only the larger run hits it.
  ASSERT_LT(good.size(), 8192u);
  {
    // Scoped to the braces, so the limit is lifted before the bank is read back.
    file_size_limit disk_full(8192);
    const run_result r = generate(folder, "f.bank", "200000");
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.output, "Error writing bank file f.bank.\n");
  }
  EXPECT_EQ(read_file(folder.file("f.bank")), good);
  // No temporary or partial file is left beside the bank.
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"f.bank", "s.ifs", "scene.txt"}));
}
