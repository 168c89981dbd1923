/*
 * Checks the half-precision conversions and the bank file writer. float_to_half (nearest, ties
 * away from zero) and float_to_half_up are tested on chosen values, against an independent
 * binary16 decoder over all 65536 patterns, against double-precision rounding on random floats,
 * and for the overflow flag. The writer tests fix the layout: a 48-byte header, then cells, ends,
 * sphere records and extras. They also cover its failures: an uncreatable path, a short write
 * under a file-size limit, and a failed write that must leave the previous file in place.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "test_support.h"

namespace {

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Value of binary16 bits computed from the definition, independently of the code.
double half_value(uint16_t h) {
  // Decodes the sign, the 5-bit exponent and the 10-bit fraction. Exponent 31 is infinity or NaN,
  // exponent 0 is subnormal (fraction x 2^-24), and otherwise the value is (1024 + fraction) x
  // 2^(exponent - 25). For 0x3C00, exponent 15 gives 1024 x 2^-10 = 1.
  const int sign = (h & 0x8000) ? -1 : 1;
  const int exponent = (h >> 10) & 0x1F;
  const int fraction = h & 0x3FF;
  if (exponent == 31) return fraction ? NAN : sign * INFINITY;
  if (exponent == 0) return sign * std::ldexp(fraction, -24);
  return sign * std::ldexp(1024 + fraction, exponent - 25);
}

}  // namespace

TEST(HalfFloat, ConversionsOfKnownValues) {
  struct { float value; uint16_t nearest; uint16_t up; } cases[] = {
      {1.0f, 0x3C00, 0x3C00},
      {65504.0f, 0x7BFF, 0x7BFF},
      {-2.0f, 0xC000, 0xC000},
      {from_bits(0x3F801000), 0x3C01, 0x3C01},  // tie away from zero
      {from_bits(0xBF801000), 0xBC01, 0xBC01},
      {from_bits(0x3F800001), 0x3C00, 0x3C01},  // 1 + 2^-23
      {std::ldexp(1.0f, -24), 0x0001, 0x0001},  // smallest subnormal
      {std::ldexp(1.0f, -25), 0x0001, 0x0001},  // tie
      {std::ldexp(1.0f, -26), 0x0000, 0x0000},
      {-std::ldexp(1.0f, -30), 0x8000, 0x8000},
      {0.0f, 0x0000, 0x0000},
      {-0.0f, 0x8000, 0x8000},
      {from_bits(0x00000001), 0x0000, 0x0000},  // binary32 subnormal
      {INFINITY, 0x7C00, 0x7C00},
      {-INFINITY, 0xFC00, 0xFC00},
      {from_bits(0x7F800001), 0x7C01, 0x7C01},  // NaN with only low bits set stays NaN
      {from_bits(0xFFC00000), 0xFE00, 0xFE00},
      {from_bits(0x7F802000), 0x7C01, 0x7C01},
      {std::ldexp(1.0f, -14) * 1.5f, 0x0600, 0x0600},
      // Largest subnormal plus a little rounds into the smallest normal.
      {std::ldexp(1023.75f, -24), 0x0400, 0x0400},
      // 65504 + a dropped bit: nearest keeps it, upward overflows to infinity.
      {from_bits(0x477FE001), 0x7BFF, 0x7C00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << std::bit_cast<uint32_t>(c.value));
    EXPECT_EQ(float_to_half(c.value), c.nearest);
    EXPECT_EQ(float_to_half_up(c.value), c.up);
  }
  EXPECT_EQ(std::bit_cast<uint32_t>(half_to_float(0x0001)), std::bit_cast<uint32_t>(std::ldexp(1.0f, -24)));
  EXPECT_EQ(half_to_float(0x7C00), INFINITY);
  EXPECT_EQ(std::bit_cast<uint32_t>(half_to_float(0x8000)), 0x80000000u);
  // A NaN's fraction moves up 13 bits, so 0x7C01 widens to 0x7F802000, and the table expects it to
  // narrow back to 0x7C01.
  EXPECT_EQ(std::bit_cast<uint32_t>(half_to_float(0x7C01)), 0x7F802000u);  // payload survives
}

TEST(HalfFloat, OverflowRaisesTheFlagOnlyWhenItOverflows) {
  // Clears the flags first so only the conversions below can raise FE_OVERFLOW.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(float_to_half(65519.0f), 0x7BFF);
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
  // 65520 lies halfway between 65504 and 65536, and ties go away from zero, so it overflows. 65519
  // is below the tie.
  EXPECT_EQ(float_to_half(65520.0f), 0x7C00);
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(float_to_half_up(-1e10f), 0xFC00);
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(float_to_half(INFINITY), 0x7C00);  // infinity is not an overflow
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
  // Leaves the flags cleared for later tests.
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(HalfFloat, WideningIsExactAndNarrowingInvertsItForEveryHalf) {
  // Every 16-bit pattern must widen to its decoded value with the sign of zero kept, and both
  // narrowings must return the same bits, NaN payloads included.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const float f = half_to_float(static_cast<uint16_t>(h));
    const double expected = half_value(static_cast<uint16_t>(h));
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(f)) << h;
    } else {
      ASSERT_EQ(static_cast<double>(f), expected) << h;
      ASSERT_EQ(std::signbit(f), (h & 0x8000) != 0) << h;
    }
    ASSERT_EQ(float_to_half(f), h) << h;
    ASSERT_EQ(float_to_half_up(f), h) << h;
  }
}

TEST(HalfFloat, NarrowingMatchesNearestTiesAwayAndUpwardRounding) {
  // Random floats in the half's normal range against rounding done in double.
  std::mt19937 random(7);
  // Stays within the normal half range, away from subnormals and overflow. Odd i flips the sign.
  std::uniform_int_distribution<uint32_t> bits(0x38800000u, 0x477FE000u);  // 2^-14 .. 65504
  for (int i = 0; i < 200000; ++i) {
    const float v = from_bits(bits(random) | (i & 1 ? 0x80000000u : 0u));
    const double magnitude = std::fabs(static_cast<double>(v));
    // Candidates: the half truncated towards zero and the next one up.
    uint16_t low = static_cast<uint16_t>(float_to_half(v) & 0x7FFF);
    if (half_value(low) > magnitude) --low;
    const double below = half_value(low), above = half_value(static_cast<uint16_t>(low + 1));
    ASSERT_LE(below, magnitude);
    ASSERT_LT(magnitude, above);
    // The strict less-than sends exact ties to the upper candidate, away from zero. up keeps the
    // lower candidate only when the value is exact.
    const uint16_t nearest = (magnitude - below < above - magnitude) ? low : static_cast<uint16_t>(low + 1);
    const uint16_t up = magnitude == below ? low : static_cast<uint16_t>(low + 1);
    const uint16_t sign = v < 0 ? 0x8000 : 0;
    ASSERT_EQ(float_to_half(v), sign | nearest) << std::hex << std::bit_cast<uint32_t>(v);
    ASSERT_EQ(float_to_half_up(v), sign | up) << std::hex << std::bit_cast<uint32_t>(v);
  }
}

TEST(BankFile, SizesFollowTheFlags) {
  // Size is 48 + 12 per cell + 2 x (sphere_length + extra_length) per sphere. For flags 0, one
  // cell and two spheres: 48 + 12 + 12 = 72.
  struct { uint32_t flags; uint64_t size; uint32_t sphere_length, extra_length; } cases[] = {
      {0, 72, 3, 0}, {bank_has_radius, 76, 4, 0}, {bank_has_reflection, 76, 3, 1},
      {bank_has_color, 84, 3, 3}, {7, 92, 4, 4},
  };
  temp_folder folder;
  for (const auto& c : cases) {
    bank_header header{};
    header.cell_count = 1;
    header.sphere_count = 2;
    header.flags = c.flags;
    EXPECT_EQ(sphere_record_length(c.flags), c.sphere_length);
    EXPECT_EQ(extra_record_length(c.flags), c.extra_length);
    EXPECT_EQ(bank_file_size(header), c.size);
    const cell_record cells[1] = {{1, 2, 3, 4}};
    const cell_end ends[1] = {2};
    const uint16_t spheres[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    const uint16_t extras[8] = {21, 22, 23, 24, 25, 26, 27, 28};
    const std::string name = folder.file("bank" + std::to_string(c.flags));
    ASSERT_TRUE(write_bank(name, header, c.sphere_length, c.extra_length, cells, ends, spheres,
                           c.extra_length ? extras : nullptr));
    const std::string bytes = read_file(name);
    ASSERT_EQ(bytes.size(), c.size);
    // The arrays sit back to back: cell halves at 48, its end at 56, sphere records at 60, then
    // extras.
    EXPECT_EQ(0, std::memcmp(bytes.data(), &header, 48));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 48, cells, 8));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 56, ends, 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 60, spheres, 4 * c.sphere_length));
    // With extra_length 0 this compares zero bytes, so the null extras are never read.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 60 + 4 * c.sphere_length, extras, 4 * c.extra_length));
  }
}

TEST(BankFile, EmptyBankIsTheHeaderAlone) {
  temp_folder folder;
  const bank_header header{};
  // With zero counts the null arrays are not read, and the file is just the zeroed header.
  ASSERT_TRUE(write_bank(folder.file("empty"), header, 3, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(read_file(folder.file("empty")), std::string(48, '\0'));
}

TEST(BankFile, UnopenableFileFailsSilently) {
  temp_folder folder;
  const bank_header header{};
  testing::internal::CaptureStdout();
  // The missing directory makes creation fail. Only stdout is checked here.
  EXPECT_FALSE(write_bank(folder.file("missing/dir/bank"), header, 3, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(BankFile, ShortWriteFailsAndLeavesNoFile) {
  // A file size limit makes the writes fall short the way a full disk does.
  temp_folder folder;
  const std::string name = folder.file("short");
  // The limit is set in a forked child so it does not stay in force in the test process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes writes past the limit fail with an error rather than ending the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    bank_header header{};
    header.cell_count = 1;
    header.sphere_count = 100000;
    // 100000 spheres of three halves need 600000 bytes, far past the 1000-byte limit.
    std::vector<uint16_t> spheres(3 * 100000, 0x3C00);
    const cell_record cells[1] = {{0, 0, 0, 0}};
    const cell_end ends[1] = {100000};
    const bool written = write_bank(name, header, 3, 0, cells, ends, spheres.data(), nullptr);
    // _exit skips the child's copy of the exit handlers. The status is 0 for a failure with no
    // file, 1 if the write claimed success, and 2 if a file was left behind.
    _exit(written ? 1 : std::filesystem::exists(name) ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A write that fails part way (the disk is full) keeps the bank that was there
// and leaves nothing else in the folder; its message is unchanged.
TEST(BankFile, AFailedWriteKeepsTheOldBank) {
  temp_folder folder;
  const std::string name = folder.file("frame.bank");
  bank_header small{};
  // The zeroed header alone is the good bank that the failed write must leave intact.
  ASSERT_TRUE(write_bank(name, small, 3, 0, nullptr, nullptr, nullptr, nullptr));
  const std::string good = read_file(name);
  bank_header big{};
  big.cell_count = 1;
  big.sphere_count = 100000;
  std::vector<uint16_t> spheres(3 * 100000, 0x3C00);
  const cell_record cells[1] = {{0, 0, 0, 0}};
  const cell_end ends[1] = {100000};
  {
    // 4096 bytes is well below the 600060 bytes this bank needs (48 + 12 + 600000).
    file_size_limit disk_full(4096);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_bank(name, big, 3, 0, cells, ends, spheres.data(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error writing bank file " + name + ".\n");
  }
  EXPECT_EQ(read_file(name), good);
  // Only the bank remains, so the failed write left no other file in the folder.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"frame.bank"});
  // A write that succeeds replaces it.
  ASSERT_TRUE(write_bank(name, big, 3, 0, cells, ends, spheres.data(), nullptr));
  // Outside the block the same write succeeds and replaces the old contents under the same name.
  EXPECT_EQ(read_file(name).size(), bank_file_size(big));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"frame.bank"});
}

// A bank that cannot be created says which file and why on stderr, nothing on stdout.
TEST(BankFile, UncreatableFileIsNamedOnStderr) {
  temp_folder folder;
  const std::string name = folder.file("missing/dir/bank");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(write_bank(name, bank_header{}, 3, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The message ends with the system's text for the missing directory.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot create bank file " + name + ": No such file or directory\n");
}
