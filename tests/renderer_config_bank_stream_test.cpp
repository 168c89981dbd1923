/*
 * Tests the bank streaming layer: how a list file becomes bank names, offsets and passes, how a
 * buffer loads a bank on its own thread, and how walks visit the banks of a pass. Banks are
 * written with write_bank into a temporary folder, then open_banks fills banks.bank_list and
 * banks.bank_buffers from a list of them. A buffer's load begins with start_load, and wait_load
 * collects it and reports whether it worked. walk_banks calls a callback for each processed bank
 * with banks.current_bank_index set and reverses its order from one walk to the next, so banks
 * still held are not read again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "renderer/config/bank_stream.h"
#include "renderer/renderer_state.h"
#include "test_support.h"

namespace {

// One cell for write_test_bank: its centre and radius become a half-float cell record, and spheres
// is how many spheres it adds.
struct test_cell {
  float x, y, z, radius;
  uint32_t spheres;
};

// Writes a bank through the generator's writer: every sphere sits at its cell's
// centre; the bounding sphere is (1, 2, 3) radius 4.
void write_test_bank(const std::string& path, const std::vector<test_cell>& cells, uint32_t flags = 0) {
  // The value-initialised header starts the sphere count at 0; ends gets running totals, so cells
  // of 2 and 1 spheres give ends {2, 3}.
  bank_header header{};
  header.cell_count = static_cast<uint32_t>(cells.size());
  header.flags = flags;
  std::vector<cell_record> records;
  std::vector<cell_end> ends;
  for (const test_cell& c : cells) {
    // The coordinates go through float_to_half and the radius through float_to_half_up.
    records.push_back({float_to_half(c.x), float_to_half(c.y), float_to_half(c.z), float_to_half_up(c.radius)});
    header.sphere_count += c.spheres;
    ends.push_back(header.sphere_count);
  }
  // An empty bank keeps an all-zero bounding sphere.
  if (header.sphere_count > 0) {
    header.bound_center[0] = 1.0f;
    header.bound_center[1] = 2.0f;
    header.bound_center[2] = 3.0f;
    header.bound_radius = 4.0f;
  }
  // Record lengths follow the flags; sphere halves are all 0 and extra halves all 0.5.
  const uint32_t sphere_length = sphere_record_length(flags);
  const uint32_t extra_length = extra_record_length(flags);
  std::vector<uint16_t> spheres(size_t{sphere_length} * header.sphere_count, 0);
  std::vector<uint16_t> extras(size_t{extra_length} * header.sphere_count, float_to_half(0.5f));
  ASSERT_TRUE(write_bank(path, header, sphere_length, extra_length, records.data(), ends.data(), spheres.data(),
                         extras.data()));
}

// A bank of n one-sphere cells along x: its sphere count tells it apart.
void write_counted_bank(const std::string& path, uint32_t n) {
  std::vector<test_cell> cells;
  // Cell i sits at x = i with one sphere, so the sphere count reported by a walk equals n.
  for (uint32_t i = 0; i < n; ++i) cells.push_back({float(i), 0.0f, 0.0f, 0.5f, 1});
  write_test_bank(path, cells);
}

class BankStream : public ::testing::Test {
 protected:
  void TearDown() override { reset_renderer_globals(); }

  std::string list_file(const std::string& text) {
    std::string path = folder.file("banks.txt");
    write_text_file(path, text);
    return path;
  }
  // Opens a list of the given lines, each a bank file of the folder plus its fields.
  void open_list(const std::vector<std::string>& lines) {
    std::string text;
    // An empty entry stays an empty line; every other entry gets the folder's path in front.
    for (const std::string& line : lines) text += line.empty() ? "\n" : folder.file(line) + "\n";
    ASSERT_EQ(open_banks(list_file(text)), 0);
  }
  // One walk: the bank_list index and sphere count of every bank processed.
  std::vector<std::pair<int32_t, uint32_t>> walk(int32_t pass) {
    std::vector<std::pair<int32_t, uint32_t>> seen;
    // Index and count are read while the callback runs, when they describe the bank being
    // processed.
    walk_banks(pass, [&](memory_manager_half& buffer) {
      seen.emplace_back(banks.current_bank_index, buffer.sphere_count);
    });
    return seen;
  }

  temp_folder folder;
};

// The cases show the rules: with fewer than three offsets the offset stays zero, numbers are read
// from their leading text ("-1.5e1x" gives -15, "abc" gives 0), empty pass items are dropped, "x"
// gives pass 0, fields after the passes are ignored and an oversized pass clamps to INT32_MAX.
TEST_F(BankStream, ListLinesGiveNamesOffsetsAndPasses) {
  const struct {
    std::string line;
    std::string name;
    float offset[3];
    std::vector<int32_t> passes;
  } cases[] = {
      {"a.bin", "a.bin", {0, 0, 0}, {}},
      {"a.bin;1;2", "a.bin", {0, 0, 0}, {}},
      {"a.bin;1;2;3", "a.bin", {1, 2, 3}, {}},
      {"a.bin;0;0;0;2", "a.bin", {0, 0, 0}, {2}},
      {"a.bin;0;0;0;0,1,,3", "a.bin", {0, 0, 0}, {0, 1, 3}},
      {"a.bin;0;0;0;", "a.bin", {0, 0, 0}, {}},
      {"a.bin;0;0;0;x", "a.bin", {0, 0, 0}, {0}},
      {"a.bin;0;0;0;1;junk", "a.bin", {0, 0, 0}, {1}},
      {"a.bin;0;0;0;12", "a.bin", {0, 0, 0}, {12}},
      {"a.bin; -1.5e1x;abc;0.25;-3, +4 ,99999999999", "a.bin", {-15, 0, 0.25f}, {-3, 4, INT32_MAX}},
      {" b c.bin;1;1;1", " b c.bin", {1, 1, 1}, {}},
      {"", "", {0, 0, 0}, {}},
      {"crlf.bin;0;0;0;5\r", "crlf.bin", {0, 0, 0}, {5}},
  };
  std::string text;
  for (const auto& c : cases) text += c.line + "\n";
  // A last line with no line feed keeps its carriage return.
  text += "last-without-line-feed.bin\r";
  ASSERT_EQ(open_banks(list_file(text)), 0);
  ASSERT_EQ(banks.bank_list.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const mem_bank_post& entry = banks.bank_list[i];
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(entry.file_name, cases[i].name);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(entry.offset[k], cases[i].offset[k]);
    EXPECT_EQ(entry.passes, cases[i].passes);
    EXPECT_EQ(entry.cell_count, 0u);
  }
  // Only a carriage return before a line feed is cut.
  EXPECT_EQ(banks.bank_list.back().file_name, "last-without-line-feed.bin\r");

  // Opening an empty list clears the previous list.
  ASSERT_EQ(open_banks(list_file("")), 0);
  EXPECT_TRUE(banks.bank_list.empty());
  EXPECT_FALSE(select_first_bank(0));
  EXPECT_TRUE(walk(0).empty());
}

TEST_F(BankStream, UnreadableListEndsWithMinusOne) {
  const std::string missing = folder.file("missing.txt");
  // The failure message goes to stdout, so it is captured and compared whole.
  testing::internal::CaptureStdout();
  EXPECT_EQ(open_banks(missing), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + missing + "\n");
}

TEST_F(BankStream, OffsetMovesCellsAndCentreOnly) {
  // Two cells with 2 and 1 spheres; both flags make each sphere record 4 halves and each extra
  // record 3 halves.
  write_test_bank(folder.file("a.bin"), {{600.0f, -2.0f, 0.125f, 3.0f, 2}, {-1.0f, 5.0f, 7.0f, 0.75f, 1}},
                  bank_has_radius | bank_has_color);
  const std::string bytes = read_file(folder.file("a.bin"));
  struct {
    std::string fields;
    float new_x;  // of the first cell
  } cases[] = {{";0;0;0", 600.0f}, {";1;0;0", 601.0f}, {";0.3;0;0", 600.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    ASSERT_EQ(open_banks(list_file(folder.file("a.bin") + c.fields + "\n")), 0);
    memory_manager_half& buffer = *banks.bank_buffers[0];
    buffer.start_load(banks.bank_list[0]);
    ASSERT_TRUE(buffer.wait_load());
    EXPECT_EQ(buffer.cell_count, 2u);
    EXPECT_EQ(buffer.sphere_count, 3u);
    EXPECT_EQ(buffer.header.flags, bank_has_radius | bank_has_color);
    // center holds the bounding centre shifted by the offset, with the radius in its fourth slot.
    EXPECT_EQ(buffer.center[0], 1.0f + banks.bank_list[0].offset[0]);
    EXPECT_EQ(buffer.center[1], 2.0f);
    EXPECT_EQ(buffer.center[3], 4.0f);
    // The file's cell records, then the loaded ones.
    cell_record file_cells[2], loaded[2];
    // The header takes 48 bytes; two 8-byte cell records and two 4-byte ends follow, so sphere
    // data begins at 48 + 24.
    std::memcpy(file_cells, bytes.data() + 48, sizeof file_cells);
    std::memcpy(loaded, buffer.cells.get(), sizeof loaded);
    EXPECT_EQ(half_to_float(loaded[0].x), c.new_x);
    EXPECT_EQ(loaded[0].y, file_cells[0].y);
    EXPECT_EQ(loaded[0].z, file_cells[0].z);
    EXPECT_EQ(loaded[0].radius, file_cells[0].radius);
    if (c.new_x == 600.0f) {
      EXPECT_EQ(std::memcmp(loaded, file_cells, sizeof loaded), 0);
    }
    // Spheres and extras are copied as stored.
    EXPECT_EQ(std::memcmp(buffer.spheres.get(), bytes.data() + 48 + 24, 3 * 8), 0);
    // Three spheres of 8 bytes each put the extras at 48 + 24 + 24, three records of 6 bytes.
    EXPECT_EQ(std::memcmp(buffer.extras.get(), bytes.data() + 48 + 24 + 24, 3 * 6), 0);
    EXPECT_EQ(buffer.cell_ends[1], 3u);
    EXPECT_EQ(banks.bank_list[0].sphere_count, 3u);
    EXPECT_EQ(banks.bank_list[0].bound_radius, 4.0f);
  }
}

TEST_F(BankStream, ArraysGrowOnlyAndAreReused) {
  write_counted_bank(folder.file("big.bin"), 5);
  write_counted_bank(folder.file("small.bin"), 2);
  write_counted_bank(folder.file("bigger.bin"), 9);
  open_list({"big.bin", "small.bin", "bigger.bin"});
  memory_manager_half& buffer = *banks.bank_buffers[0];
  EXPECT_FALSE(buffer.wait_load());  // never loaded

  buffer.start_load(banks.bank_list[0]);
  ASSERT_TRUE(buffer.wait_load());
  const uint64_t* first_cells = buffer.cells.get();
  // Five spheres of 3 halves each without flags give 15 sphere halves; no flags means no extras
  // array.
  EXPECT_EQ(buffer.cap_cells, 5u);
  EXPECT_EQ(buffer.cap_sphere_halves, 15u);
  EXPECT_EQ(buffer.extras, nullptr);

  buffer.start_load(banks.bank_list[1]);
  ASSERT_TRUE(buffer.wait_load());
  // The smaller bank reuses the first allocation and leaves the capacity at 5.
  EXPECT_EQ(buffer.cells.get(), first_cells);
  EXPECT_EQ(buffer.cap_cells, 5u);
  EXPECT_EQ(buffer.cell_count, 2u);

  buffer.start_load(banks.bank_list[2]);
  while (buffer.loading.load()) std::this_thread::yield();
  // A second start on a finished but uncollected loader joins it and starts at once.
  buffer.start_load(banks.bank_list[2]);
  ASSERT_TRUE(buffer.wait_load());
  // Nine one-sphere cells grow the capacities to 9 cells and 9 x 3 = 27 halves.
  EXPECT_EQ(buffer.cap_cells, 9u);
  EXPECT_EQ(buffer.cap_sphere_halves, 27u);
  EXPECT_EQ(buffer.cell_ends[8], 9u);
  EXPECT_FALSE(buffer.loader.joinable());
}

// Damaged banks fail their load (and are skipped) instead of being read past
// their end or sized from a header that the file does not back.
TEST_F(BankStream, DamagedBanksFailTheLoad) {
  write_counted_bank(folder.file("good.bin"), 4);
  const std::string good = read_file(folder.file("good.bin"));
  auto damaged = [&](const std::string& name, auto change) {
    std::string bytes = good;
    change(bytes);
    write_text_file(folder.file(name), bytes);
  };
  // Header words: cell count at byte 0, sphere count at 4, flags at 40; the four ends of good.bin
  // begin at 48 + 32.
  auto set_word = [](std::string& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
  damaged("cut.bin", [](std::string& b) { b.resize(b.size() - 1); });
  damaged("short-header.bin", [](std::string& b) { b.resize(20); });
  damaged("huge-cells.bin", [&](std::string& b) { set_word(b, 0, 0xFFFFFFFFu); });
  damaged("huge-spheres.bin", [&](std::string& b) { set_word(b, 4, 0x80000000u); });
  damaged("flags.bin", [&](std::string& b) { set_word(b, 40, bank_has_radius | bank_has_color); });
  // These set ends[1] past the 4 spheres, ends[2] below ends[1] and ends[3] short of the sphere
  // total.
  damaged("ends-past.bin", [&](std::string& b) { set_word(b, 48 + 32 + 4, 7); });
  damaged("ends-falling.bin", [&](std::string& b) { set_word(b, 48 + 32 + 8, 1); });
  damaged("ends-short.bin", [&](std::string& b) { set_word(b, 48 + 32 + 12, 3); });
  const std::vector<std::string> names = {"cut.bin", "short-header.bin", "huge-cells.bin", "huge-spheres.bin",
                                          "flags.bin", "ends-past.bin", "ends-falling.bin", "ends-short.bin",
                                          "missing.bin"};
  std::vector<std::string> lines = names;
  lines.push_back("good.bin");
  open_list(lines);

  memory_manager_half& buffer = *banks.bank_buffers[0];
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    buffer.start_load(banks.bank_list[i]);
    EXPECT_FALSE(buffer.wait_load());
    // A damaged header never makes the capacities grow beyond the 4 cells of good.bin.
    EXPECT_LE(buffer.cap_cells, 4u);
  }
  // Only the good bank is processed by a walk.
  EXPECT_EQ(walk(0), (std::vector<std::pair<int32_t, uint32_t>>{{9, 4}}));
}

TEST_F(BankStream, WalksAlternateAndReloadOnlyWhatIsNotHeld) {
  write_counted_bank(folder.file("a.bin"), 1);
  write_counted_bank(folder.file("b.bin"), 2);
  write_counted_bank(folder.file("c.bin"), 3);
  open_list({"a.bin", "b.bin", "c.bin"});
  using walk_list = std::vector<std::pair<int32_t, uint32_t>>;
  EXPECT_EQ(walk(0), (walk_list{{0, 1}, {1, 2}, {2, 3}}));

  // New contents for every file: a bank that is read again shows them.
  write_counted_bank(folder.file("a.bin"), 11);
  write_counted_bank(folder.file("b.bin"), 12);
  write_counted_bank(folder.file("c.bin"), 13);
  // The reversed walk starts with the banks still held in buffers, so only the bank at the far end
  // is read again.
  EXPECT_EQ(walk(0), (walk_list{{2, 3}, {1, 2}, {0, 11}}));  // only A is read
  EXPECT_EQ(walk(0), (walk_list{{0, 11}, {1, 2}, {2, 13}}));  // only C is read
  EXPECT_EQ(walk(0), (walk_list{{2, 13}, {1, 2}, {0, 11}}));  // only A, unchanged
}

TEST_F(BankStream, WalksFollowPassesAndSkipFailedAndEmptyBanks) {
  write_counted_bank(folder.file("a.bin"), 1);
  write_counted_bank(folder.file("b.bin"), 2);
  write_test_bank(folder.file("empty.bin"), {});
  // The empty line and empty.bin have no passes; a.bin is in pass 0, missing.bin in pass 1, and
  // b.bin, shifted 5 along x, in passes 1 and 2.
  open_list({"a.bin;0;0;0;0", "", "empty.bin", "missing.bin;0;0;0;1", "b.bin;5;0;0;1,2"});
  using walk_list = std::vector<std::pair<int32_t, uint32_t>>;
  EXPECT_EQ(walk(0), (walk_list{{0, 1}}));
  EXPECT_EQ(walk(1), (walk_list{{4, 2}}));
  EXPECT_EQ(walk(2), (walk_list{{4, 2}}));
  EXPECT_EQ(walk(7), (walk_list{}));
  // The empty bank loaded fine but was not processed.
  EXPECT_EQ(banks.bank_list[2].cell_count, 0u);
  EXPECT_EQ(walk(1), (walk_list{{4, 2}}));
  // The bounding centre's x of 1 plus the offset of 5 gives 6.
  EXPECT_EQ(banks.bank_buffers[0]->center[0], 6.0f);
}

TEST_F(BankStream, LoadersAreJoinedWhenAPassFails) {
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) write_counted_bank(folder.file(name), 3);
  open_list({"a.bin", "b.bin", "c.bin"});
  {
    // The guard joins every loader when it leaves scope, even while walk_banks is unwinding from
    // the exception.
    bank_loaders_joined_on_exit guard;
    EXPECT_THROW(walk_banks(0, [](memory_manager_half&) { throw std::runtime_error("GPU pass failed"); }),
                 std::runtime_error);
  }
  // The prefetched bank's loader was joined by the guard.
  for (auto& buffer : banks.bank_buffers) {
    EXPECT_FALSE(buffer->loader.joinable());
    EXPECT_FALSE(buffer->loading.load());
  }
  // The second buffer's load, begun before the callback threw, finished successfully.
  EXPECT_TRUE(banks.bank_buffers[1]->loaded_ok);
}

}  // namespace
