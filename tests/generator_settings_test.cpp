/*
 * Checks that parse_decimal skips leading spaces, takes one sign only directly before digits,
 * stops at the first non-digit, gives 0 when no digit follows and clamps at the int64 limits, and
 * that parse_decimal32 clamps at the int32 limits.
 */
#include <gtest/gtest.h>

#include "common/text_utils.h"

TEST(CommandLineNumbers, ReadLikeDecimalIntegers) {
  struct { const char* text; int64_t value; } cases[] = {
      {"42", 42}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0},
      {"9223372036854775807", INT64_MAX}, {"99999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"-99999999999999999999", INT64_MIN},
  };
  for (auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
  EXPECT_EQ(parse_decimal32("4294967296"), INT32_MAX);
  EXPECT_EQ(parse_decimal32("-4294967296"), INT32_MIN);
  // A negative iteration count is taken by its bit pattern.
  EXPECT_EQ(static_cast<uint64_t>(parse_decimal("-1")), UINT64_MAX);
}
