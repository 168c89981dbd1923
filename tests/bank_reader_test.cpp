// The bank reader on files written byte by byte here: one good bank and each
// way a file can fail its checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bank/bank_reader.h"
#include "test_support.h"

namespace {

void put_u32(std::string& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_f32(std::string& bytes, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(bytes, v);
}

// A bank of two cells and three spheres without radii or extras; the cell
// ends are given, then `trailing` bytes are cut (negative) or added.
std::string bank_bytes(uint32_t end0, uint32_t end1, int trailing) {
  std::string b;
  put_u32(b, 2);  // cells
  put_u32(b, 3);  // spheres
  for (int i = 0; i < 8; ++i) put_f32(b, 0.5f);  // bounds, default colour, reflection
  put_u32(b, 0);  // flags
  put_f32(b, 0.25f);
  for (int i = 0; i < 2 * 8; ++i) b.push_back(static_cast<char>(i));  // cell records
  put_u32(b, end0);
  put_u32(b, end1);
  for (int i = 0; i < 3 * 6; ++i) b.push_back(static_cast<char>(0x40 + i));  // sphere records
  if (trailing < 0) b.resize(b.size() - static_cast<size_t>(-trailing));
  else b.append(static_cast<size_t>(trailing), '\0');
  return b;
}

}  // namespace

TEST(BankReader, ReadsAWholeBankAndReportsEachFailure) {
  temp_folder folder;
  struct row {
    std::string bytes;
    bank_read_status expected;
  };
  const std::vector<row> rows = {
      {bank_bytes(1, 3, 0), bank_read_status::bank_read_ok},
      {bank_bytes(1, 3, 5), bank_read_status::bank_read_ok},  // longer is accepted
      {bank_bytes(1, 3, -1), bank_read_status::shorter_than_counts},
      {bank_bytes(1, 3, 0).substr(0, 47), bank_read_status::no_header},
      {bank_bytes(2, 1, 0), bank_read_status::cell_ends_unfit},
      {bank_bytes(1, 2, 0), bank_read_status::cell_ends_unfit},
      {bank_bytes(1, 4, 0), bank_read_status::cell_ends_unfit},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string path = folder.file("b" + std::to_string(i) + ".bank");
    std::ofstream(path, std::ios::binary) << rows[i].bytes;
    bank_arrays bank;
    EXPECT_EQ(read_bank_file(path, bank), rows[i].expected) << "row " << i;
  }
  bank_arrays bank;
  EXPECT_EQ(read_bank_file(folder.file("missing.bank"), bank), bank_read_status::not_opened);
  EXPECT_STREQ(bank_read_failure_text(bank_read_status::not_opened), "cannot be opened");

  // The arrays hold the file's bytes.
  const std::string good = bank_bytes(1, 3, 0);
  ASSERT_EQ(read_bank_file(folder.file("b0.bank"), bank), bank_read_status::bank_read_ok);
  EXPECT_EQ(bank.header.cell_count, 2u);
  EXPECT_EQ(bank.header.sphere_count, 3u);
  EXPECT_EQ(bank.header.default_radius, 0.25f);
  EXPECT_EQ(std::memcmp(bank.cells.get(), good.data() + 48, 16), 0);
  EXPECT_EQ(bank.cell_ends[1], 3u);
  EXPECT_EQ(std::memcmp(bank.spheres.get(), good.data() + 72, 18), 0);
  EXPECT_FALSE(bank.extras);
}

TEST(BankReader, FirstStepsLeaveTheFileAtTheSphereRecords) {
  temp_folder folder;
  const std::string good = bank_bytes(1, 3, 0);
  std::ofstream(folder.file("b.bank"), std::ios::binary) << good;
  bank_file file;
  bank_header header{};
  ASSERT_EQ(open_bank_file(folder.file("b.bank"), header, file), bank_read_status::bank_read_ok);
  EXPECT_EQ(header.sphere_count, 3u);
  uint64_t cells[2];
  uint32_t ends[2];
  ASSERT_EQ(read_bank_cells(file.get(), header, cells, ends), bank_read_status::bank_read_ok);
  EXPECT_EQ(std::memcmp(cells, good.data() + 48, 16), 0);
  EXPECT_EQ(ends[0], 1u);
  char sphere[6];
  ASSERT_EQ(std::fread(sphere, 1, 6, file.get()), 6u);
  EXPECT_EQ(std::memcmp(sphere, good.data() + 72, 6), 0);
  // The same checks as the whole read, step by step.
  std::ofstream(folder.file("short.bank"), std::ios::binary) << bank_bytes(1, 3, -1);
  EXPECT_EQ(open_bank_file(folder.file("short.bank"), header, file), bank_read_status::shorter_than_counts);
  std::ofstream(folder.file("unfit.bank"), std::ios::binary) << bank_bytes(2, 1, 0);
  ASSERT_EQ(open_bank_file(folder.file("unfit.bank"), header, file), bank_read_status::bank_read_ok);
  EXPECT_EQ(read_bank_cells(file.get(), header, cells, ends), bank_read_status::cell_ends_unfit);
}
