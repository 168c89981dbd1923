/*
 * Unit tests for the shared text helpers, the global parameter table and the random generator,
 * each checked against fixed inputs and exact expected values. The parameter and random tests work
 * on global state, so each resets it at the start and again at the end, which leaves the next test
 * a clean table and the start seed.
 */
#include <gtest/gtest.h>

#include "common/parameter_table.h"
#include "common/random.h"
#include "common/text_utils.h"

TEST(TextUtils, TrimsAndLowerCase) {
  // Each case holds an input and its expected left-trimmed and right-trimmed forms; the backspace
  // in the third case is not blank, so trimming stops at it.
  struct { std::string in, left, right; } cases[] = {
      {"", "", ""},
      {" \t\n\v\f\r", "", ""},
      {" \bx ", "\bx ", " \bx"},
      {"\r\nab c\t", "ab c\t", "\r\nab c"},
  };
  for (auto& c : cases) {
    // Each trim gets its own copy of the input, so one result never feeds the other.
    std::string a = c.in, b = c.in;
    EXPECT_EQ(trim_left(a), c.left);
    EXPECT_EQ(trim_right(b), c.right);
  }
  std::string text = "Scale 2.5E3 \x80\xC4";
  to_lower(text);
  // Only ASCII letters are lowered; the bytes 0x80 and 0xC4 pass through unchanged.
  EXPECT_EQ(text, "scale 2.5e3 \x80\xC4");
}

TEST(TextUtils, IsListedAndCharacterSets) {
  EXPECT_FALSE(is_listed({}, ""));
  // Matching is exact and case-sensitive: an empty entry matches an empty name, while a different
  // case or a prefix does not.
  EXPECT_TRUE(is_listed({"a", ""}, ""));
  EXPECT_FALSE(is_listed({"tag"}, "Tag"));
  EXPECT_FALSE(is_listed({"tag"}, "ta"));
  EXPECT_TRUE(is_listed({"x", "tag"}, "tag"));
  // None of these characters belongs to any of the four sets, and the zero character below is not
  // an identifier character either; a failure prints the character as a number.
  for (char c : std::string("-+'[]A\x80")) {
    EXPECT_FALSE(char_in_set(c, identifier_chars) || char_in_set(c, number_chars) ||
                 char_in_set(c, blank_chars) || char_in_set(c, line_end_chars)) << int(c);
  }
  EXPECT_FALSE(char_in_set('\0', identifier_chars));
  EXPECT_TRUE(char_in_set('_', identifier_chars));
  EXPECT_TRUE(char_in_set('.', number_chars));
  EXPECT_TRUE(char_in_set('\v', blank_chars));
  EXPECT_FALSE(char_in_set('\n', blank_chars));
  EXPECT_TRUE(char_in_set('\r', line_end_chars));
}

TEST(ParameterTable, BuiltinsLookupAndRewrite) {
  reset_parameter_table();
  define_builtin_parameters(12);
  // With the number 12, the builtins fill eight entries and 12 becomes the value of anim.
  ASSERT_EQ(parameter_table.size(), 8u);
  EXPECT_EQ(get_parameter_number("anim"), 12.0);
  EXPECT_EQ(get_parameter_number("pi"), 3.141592653589793);
  EXPECT_EQ(get_parameter_number("init_iterations"), 1000.0);
  // A builtin that holds only a number has empty text, and lookup is case-sensitive, so unknown
  // names read as 0.
  EXPECT_EQ(get_parameter_text("pi"), "");
  EXPECT_EQ(get_parameter_number("Pi"), 0.0);
  EXPECT_EQ(get_parameter_number("missing"), 0.0);

  set_parameter("sphere_packing", {50.0}, "25*2");
  // Setting an existing name replaces its entry in place, at index 4, without growing the table.
  ASSERT_EQ(parameter_table.size(), 8u);
  EXPECT_EQ(parameter_table[4].name, "sphere_packing");
  EXPECT_EQ(parameter_table[4].values, std::vector<double>{50.0});
  EXPECT_EQ(get_parameter_text("sphere_packing"), "25*2");

  // A new name goes to the end of the table, and a text-only parameter reads as number 0.
  set_parameter_text("outputformat", "xyz");
  EXPECT_EQ(get_parameter_number("outputformat"), 0.0);
  EXPECT_EQ(get_parameter_text("outputformat"), "xyz");
  EXPECT_EQ(parameter_table.back().name, "outputformat");

  set_parameter("empty", {}, "");
  EXPECT_EQ(get_parameter_number("empty"), 0.0);
  set_parameter("outputformat", {1.0, 2.0}, "1,2");
  // Eight builtins plus outputformat and empty make ten; redefining outputformat adds nothing, and
  // its number is the first of its values.
  EXPECT_EQ(parameter_table.size(), 10u);
  EXPECT_EQ(get_parameter_number("outputformat"), 1.0);
  reset_parameter_table();
}

TEST(Random, FirstDrawsFollowTheRecurrence) {
  // Values computed outside this code base from s ^= s<<13; s ^= s>>7; s ^= s<<17.
  rng_reset();
  // rng_reset restores the start state, so these are the first two raw draws.
  EXPECT_EQ(rng_next(), 0x79690975fbde15b0ULL);
  EXPECT_EQ(rng_next(), 0x2a337357ae2cc59bULL);
  EXPECT_EQ(rng_uniform(), 0.18724158270135619);
  // The uniform draw advances the state one more step, to the value checked here.
  EXPECT_EQ(rng_state, 0x2fef107a27529ad0ULL);
  rng_reset();
  // After a reset, the uniform draw comes from the first step.
  EXPECT_EQ(rng_uniform(), 0.47425898676362294);
  rng_reset();
}

TEST(Random, JumpsAheadAsManySteps) {
  // 10^6 steps from the start value, computed outside this code base.
  EXPECT_EQ(jump_ahead(xorshift_jump_of(1000000), rng_start_value), 0x652cf958c2958ad6ULL);
  // Each step count, zero included, must match that many single steps from the same state.
  for (uint64_t steps : {0ull, 1ull, 2ull, 3ull, 255ull, 7936ull, 123457ull}) {
    uint64_t stepped = 0x2fef107a27529ad0ULL;
    for (uint64_t i = 0; i < steps; ++i) stepped = xorshift_step(stepped);
    EXPECT_EQ(jump_ahead(xorshift_jump_of(steps), 0x2fef107a27529ad0ULL), stepped) << steps;
  }
}

TEST(Random, NumberForms) {
  // Signed conversion plus 2^64 rounds differently from the direct unsigned one here.
  EXPECT_EQ(rng_as_double(0x9027c4d1c386bbc4ULL), 1.0387487470760935e+19);
  // The all-ones value rounds up to exactly 2^64, and its unit form is exactly 1.0.
  EXPECT_EQ(rng_as_double(~0ULL), 18446744073709551616.0);
  EXPECT_EQ(rng_unit(~0ULL), 1.0);
  // The middle of the range maps to pi for the full angle and to pi/2 for the half angle.
  EXPECT_EQ(rng_full_angle(1ULL << 63), 3.141592653589793);
  EXPECT_EQ(rng_half_angle(1ULL << 63), 3.141592653589793 / 2);
  // These expectations read only the low 32 bits, as a signed number, and give the size of its
  // remainder: the low bits here are -7, so the result is 2.
  EXPECT_EQ(rng_index(0x12345678FFFFFFF9ULL, 5), 2u);  // -7 % 5 = -2
  EXPECT_EQ(rng_index(7, 5), 2u);
  EXPECT_EQ(rng_index(0x80000000ULL, 1), 0u);
  EXPECT_EQ(rng_index(0xFFFFFFFDULL, 3), 0u);              // -3 rem 3, not 2^32 - 3 rem 3
  EXPECT_EQ(rng_index(0x80000000ULL, 2147483648u), 0u);    // the smallest 32-bit value by 2^31
  EXPECT_EQ(rng_index(0xFFFFFFFFULL, 2147483648u), 1u);    // -1 rem 2^31
  EXPECT_EQ(rng_index(0x7FFFFFFFULL, 2147483648u), 2147483647u);
}
