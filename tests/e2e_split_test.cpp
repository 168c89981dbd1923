/*
 * Runs ifs-generate in split mode on banks built byte by byte and checks what it writes. make_bank
 * lays out a 48-byte header, four half-precision words per cell, the cell ends, then the sphere
 * records and their extra records, with the flag bits setting how many halves each sphere takes.
 * split runs the program on a bank name and a part: part 0 keeps the even cells, part 1 the odd
 * ones, and the output is the bank name followed by the part digit. Both the whole bank and each
 * half are read with the independent reader and matched record by record. Banks the program
 * refuses, bad parts, blocked outputs and an interrupted write are checked too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bank_reader_for_tests.h"
#include "test_support.h"

namespace {

// Little-endian: the lowest byte goes first, whatever the byte order of the host.
void put_u32(std::string& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The float's bit pattern is copied with memcpy and written as a 32-bit word, so the file holds
// exactly the float given.
void put_f32(std::string& bytes, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(bytes, v);
}
void put_u16(std::string& bytes, uint16_t v) {
  bytes.push_back(static_cast<char>(v & 0xFF));
  bytes.push_back(static_cast<char>(v >> 8));
}

// A bank written byte by byte from the file layout: the given cell ends, every
// half of cell c and of sphere s a distinct small number, so that each record
// can be recognised in the halves.
std::string make_bank(const std::vector<uint32_t>& ends, uint32_t flags) {
  // The header's sphere count is the last cell end, so header and ends agree unless a test edits a
  // byte afterwards; no cells means no spheres.
  const uint32_t spheres = ends.empty() ? 0 : ends.back();
  std::string b;
  put_u32(b, static_cast<uint32_t>(ends.size()));
  put_u32(b, spheres);
  // These eight floats, the flags and the 0.01 below fill header bytes 8 to 47, which both halves
  // must copy unchanged.
  for (float f : {0.5f, -1.5f, 2.0f, 7.25f, 0.1f, 0.2f, 0.3f, 0.75f}) put_f32(b, f);
  put_u32(b, flags);
  put_f32(b, 0.01f);
  for (size_t c = 0; c < ends.size(); ++c)
    for (int i = 0; i < 4; ++i) put_u16(b, static_cast<uint16_t>(0x4000 + 16 * c + i));  // 2 + c/64 + ...
  for (uint32_t e : ends) put_u32(b, e);
  // Flag bit 2 gives each sphere a fourth half; bit 4 adds three extra halves and bit 1 one more.
  // So flags 7 gives 4 sphere halves and 4 extra halves per sphere, and flags 0 gives 3 and none.
  const int sphere_halves = (flags & 2) ? 4 : 3, extra_halves = ((flags & 4) ? 3 : 0) + (flags & 1);
  for (uint32_t s = 0; s < spheres; ++s)
    for (int i = 0; i < sphere_halves; ++i) put_u16(b, static_cast<uint16_t>(0x2000 + 8 * s + i));
  for (uint32_t s = 0; s < spheres; ++s)
    for (int i = 0; i < extra_halves; ++i) put_u16(b, static_cast<uint16_t>(0x3000 + 8 * s + i));
  return b;
}

run_result split(const temp_folder& folder, const std::string& bank, const std::string& part) {
  return run_program(IFS_GENERATE_PATH, {"split", bank, part}, folder.path());
}

}  // namespace

TEST(SplitMode, HalvesHoldEveryRecordOnceWithTheHeaderWordsKept) {
  // Cell ends 3, 5, 9, 10, 12 mean cells of 3, 2, 4, 1 and 2 spheres; the even cells 0, 2, 4 hold
  // 3, 4 and 2, so part 0 has ends 3, 7, 9, and the odd cells hold 2 and 1, so part 1 has ends 2,
  // 3.
  struct { std::vector<uint32_t> ends; uint32_t flags; std::vector<uint32_t> part_ends[2]; } cases[] = {
      {{3, 5, 9, 10, 12}, 7, {{3, 7, 9}, {2, 3}}},
      {{3, 5, 9}, 0, {{3, 7}, {2}}},
      {{3, 5, 9}, 2, {{3, 7}, {2}}},
      {{3, 5, 9}, 5, {{3, 7}, {2}}},
      {{1, 4}, 1, {{1}, {3}}},  // two cells: one each
  };
  temp_folder folder;
  for (const auto& c : cases) {
    const std::string bytes = make_bank(c.ends, c.flags);
    write_text_file(folder.file("in.bank"), bytes);
    const auto whole = test_bank_reader::read_bank(folder.file("in.bank"));
    ASSERT_TRUE(whole.ok) << whole.problem;
    uint32_t spheres_seen = 0;
    for (int part = 0; part < 2; ++part) {
      const run_result r = split(folder, "in.bank", std::to_string(part));
      ASSERT_EQ(r.exit_code, 0) << r.output;
      EXPECT_EQ(r.output, "");
      // The program names each half after the bank with the part digit appended.
      const std::string out_name = folder.file("in.bank" + std::to_string(part));
      const auto half = test_bank_reader::read_bank(out_name);
      ASSERT_TRUE(half.ok) << half.problem;
      // Header bytes 8 to 47 are those of the whole bank.
      EXPECT_EQ(read_file(out_name).substr(8, 40), bytes.substr(8, 40));
      std::vector<uint32_t> ends;
      for (const auto& cell : half.cells) ends.push_back(cell.end);
      EXPECT_EQ(ends, c.part_ends[part]) << "part " << part;
      // Cell i of the half is cell 2i + part of the whole, with its spheres.
      for (size_t s = 0; s < half.spheres.size(); ++s) {
        const auto& got = half.spheres[s];
        // Half sphere s sits at offset s minus first_of_cell in its cell and keeps that offset in
        // whole cell 2 * cell + part. For part 1 of the first case, sphere 2 is the first of half
        // cell 1, so it is whole sphere 9, the first of whole cell 3.
        const uint32_t whole_cell = 2 * got.cell + part;
        const uint32_t first_of_cell = got.cell == 0 ? 0 : half.cells[got.cell - 1].end;
        const uint32_t whole_first = whole_cell == 0 ? 0 : whole.cells[whole_cell - 1].end;
        const auto& want = whole.spheres[whole_first + (s - first_of_cell)];
        EXPECT_EQ(half.cells[got.cell].x, whole.cells[whole_cell].x);
        EXPECT_EQ(half.cells[got.cell].radius, whole.cells[whole_cell].radius);
        EXPECT_EQ(std::make_tuple(got.dx, got.dy, got.dz, got.radius),
                  std::make_tuple(want.dx, want.dy, want.dz, want.radius));
        EXPECT_EQ(std::make_tuple(got.red, got.green, got.blue, got.reflection),
                  std::make_tuple(want.red, want.green, want.blue, want.reflection));
      }
      spheres_seen += half.sphere_count;
    }
    // The two halves' sphere counts add up to the whole bank's.
    EXPECT_EQ(spheres_seen, whole.sphere_count);
  }
}

// With one cell or none there is nothing to divide: the run ends with 255, prints nothing and
// creates no output file.
TEST(SplitMode, BanksOfOneCellOrNoneGiveNoOutput) {
  temp_folder folder;
  for (const auto& ends : {std::vector<uint32_t>{}, std::vector<uint32_t>{4}}) {
    write_text_file(folder.file("in.bank"), make_bank(ends, 0));
    const run_result r = split(folder, "in.bank", "0");
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(std::filesystem::exists(folder.file("in.bank0")));
  }
}

TEST(SplitMode, BadBanksAndPartsAreReportedAndWriteNothing) {
  temp_folder folder;
  const std::string good = make_bank({3, 5, 9}, 7);
  std::string ends_short = good;  // last cell end 8 for 9 spheres
  // Cell ends start at byte 48 + 8 * 3 = 72, after three 8-byte cell records; byte 80 is the low
  // byte of the third end, which turns 9 into 8.
  ends_short[48 + 8 * 3 + 8] = 8;
  std::string ends_fall = good;  // ends 3, 2, 9
  // Byte 76 is the low byte of the second end, which turns 5 into 2, so the ends fall.
  ends_fall[48 + 8 * 3 + 4] = 2;
  std::string too_many = good;  // header claims 10 spheres
  // Byte 4 is the low byte of the header's sphere count, so it claims 10 spheres while the file
  // holds records for 9.
  too_many[4] = 10;
  const struct { std::string bytes, part, output; } cases[] = {
      {good.substr(0, 40), "0", "Bank file in.bank is shorter than a bank header.\n"},
      {good.substr(0, good.size() - 1), "0", "Bank file in.bank is shorter than its header announces.\n"},
      {too_many, "1", "Bank file in.bank is shorter than its header announces.\n"},
      {ends_short, "0", "Bank file in.bank has cell ends that do not fit its sphere count.\n"},
      {ends_fall, "1", "Bank file in.bank has cell ends that do not fit its sphere count.\n"},
      {good, "2", "The part must be 0 (even cells) or 1 (odd cells), not 2.\n"},
      {good, "-1", "The part must be 0 (even cells) or 1 (odd cells), not -1.\n"},
  };
  for (const auto& c : cases) {
    write_text_file(folder.file("in.bank"), c.bytes);
    const run_result r = split(folder, "in.bank", c.part);
    EXPECT_EQ(r.exit_code, 255) << c.output;
    EXPECT_EQ(r.output, c.output);
    EXPECT_FALSE(std::filesystem::exists(folder.file("in.bank" + c.part))) << c.output;
  }
  const run_result missing = split(folder, "none.bank", "0");
  EXPECT_EQ(missing.exit_code, 255);
  EXPECT_EQ(missing.output, "Bank file none.bank cannot be opened.\n");
  // An output that cannot be opened.
  write_text_file(folder.file("in.bank"), good);
  // A folder with the output's name keeps the output file from being opened.
  std::filesystem::create_directory(folder.file("in.bank1"));
  const run_result blocked = split(folder, "in.bank", "1");
  EXPECT_EQ(blocked.exit_code, 255);
  EXPECT_EQ(blocked.output, "Error opening file in.bank1\n");
}

// A part that cannot be written whole leaves the older part of that name as it was.
TEST(SplitMode, AFailedWriteKeepsTheOldPart) {
  temp_folder folder;
  write_text_file(folder.file("b.bank"), make_bank({3, 5, 9}, 0));
  ASSERT_EQ(split(folder, "b.bank", "0").exit_code, 0);
  const std::string good = read_file(folder.file("b.bank0"));
  std::vector<uint32_t> ends;
  // 400 cells of 20 spheres under flags 7 use 16 bytes per sphere; part 0 holds 200 cells, so 4000
  // spheres and 64000 bytes of sphere data, far more than the limit of 16384.
  for (uint32_t c = 1; c <= 400; ++c) ends.push_back(c * 20);
  write_text_file(folder.file("b.bank"), make_bank(ends, 7));
  run_result r;
  {
    // The limit holds only inside the braces, so the test's own reads and writes after it are not
    // limited.
    file_size_limit disk_full(16384);
    r = split(folder, "b.bank", "0");
  }
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error writing file b.bank0\n");
  EXPECT_EQ(read_file(folder.file("b.bank0")), good);
  // Only the two banks remain: the failed write leaves no other file in the folder.
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"b.bank", "b.bank0"}));
}
