/*
 * Tests the expression-list reader in its two modes: the generator mode, which reads text alone
 * against the global parameter table, and the renderer mode, which also takes scope names and a
 * parameter list. Each case fixes the values read, the error text and the position where reading
 * stops, so a change to any of the three shows up. The fixture rebuilds the globals before and
 * after each test, because cases push records into parameter_table and draw from the random state.
 * The tables show how the modes differ: unknown variables, record lookup order and function-call
 * spacing.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "common/common_state.h"
#include "common/expression_evaluator.h"
#include "common/parameter_table.h"
#include "common/random.h"

namespace {

// Division by zero gives no error, so "1/0" and "-1/0" must read as these infinities.
const double inf = std::numeric_limits<double>::infinity();

// One input with everything the reader must produce. The values are compared even when the reading
// fails, because a failed reading still leaves the values it got so far.
struct expression_case {
  std::string text;
  std::vector<double> values;
  std::string error;  // empty: the list succeeds
  // The position the reader must leave, so it also checks how far past blanks and stray characters
  // it went.
  size_t end;
};

// Compares each value exactly and also by its sign bit, so 0.0 and -0.0 count as different. For
// example, "-x" in generator mode must give -0.0.
void expect_values(const std::vector<double>& expected, const std::vector<double>& actual, const std::string& text) {
  ASSERT_EQ(expected.size(), actual.size()) << text;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i], actual[i]) << text << " value " << i;
    EXPECT_EQ(std::signbit(expected[i]), std::signbit(actual[i])) << text << " value " << i;
  }
}

class ExpressionEvaluator : public ::testing::Test {
 protected:
  // Starts every test from reset globals. The 7.0 makes anim read as 7, as the renderer case
  // "max(1,2)*anim" = 2 * 7 = 14 shows.
  void SetUp() override {
    reset_common_globals();
    define_builtin_parameters(7.0);
  }
  // Resets again so that records pushed into parameter_table and moved random states do not reach
  // the next test.
  void TearDown() override { reset_common_globals(); }

  // The call must succeed exactly when the case expects no error text.
  static void run_generator(const expression_case& c) {
    std::vector<double> values;
    std::string error;
    size_t position = 0;
    bool ok = read_expression_list(c.text, values, error, position);
    EXPECT_EQ(ok, c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    expect_values(c.values, values, c.text);
    EXPECT_EQ(position, c.end) << c.text;
  }

  // With no scopes given, scoped records in the table are passed over.
  static void run_renderer(const expression_case& c, const parameter_list& table,
                           const std::vector<std::string>& scopes = {}) {
    std::vector<double> values;
    std::string error;
    size_t position = 0;
    bool ok = read_expression_list(scopes, c.text, values, table, error, position);
    EXPECT_EQ(ok, c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    expect_values(c.values, values, c.text);
    EXPECT_EQ(position, c.end) << c.text;
  }
};

}  // namespace

TEST_F(ExpressionEvaluator, GeneratorMode) {
  // In generator mode an unknown name such as "x" or "a.b" reads as 0 with no error. A list ends
  // at the first token that is neither a comma nor part of the expression, so "1 2" stops at 2.
  // "1e3" and "0x10" stop after their first digit, and a line end ends an expression. Only one
  // sign may open a factor, so "--1" fails while "2*-3" works. clamp(5, 3, 1) gives 3.
  const expression_case cases[] = {
      {"1+2*3", {7}, "", 5},
      {"8/2/2", {2}, "", 5},
      {"2*-3", {-6}, "", 4},
      {"-(1+2)", {-3}, "", 6},
      {"+5", {5}, "", 2},
      {"2 * (3 + 4) - -1", {15}, "", 16},
      {"1, 2 ,3", {1, 2, 3}, "", 7},
      {"1 2", {1}, "", 2},
      {"1 + 2 ]", {3}, "", 6},
      {"(2)(3)", {2}, "", 3},
      {"1/0", {inf}, "", 3},
      {"-1/0", {-inf}, "", 4},
      {"1.5.5", {1.5}, "", 5},
      {".5", {0.5}, "", 2},
      {".", {0}, "", 1},
      {"1e3", {1}, "", 1},
      {"0x10", {0}, "", 1},
      {"pi*2", {6.283185307179586}, "", 4},
      {"anim + base_sphere_radius", {7.01}, "", 25},
      {"x", {0}, "", 1},
      {"-x", {-0.0}, "", 2},
      {"a.b*2", {0}, "", 5},
      {"sin (0)", {0}, "", 7},
      {"max( 1 , 2 ) + 1", {3}, "", 16},
      {"clamp(5, 3, 1)", {3}, "", 14},
      {"rad(pi)", {180}, "", 7},
      {"--1", {0}, "Factor expected.", 0},
      {"", {0}, "Factor expected.", 0},
      {"1,", {1, 0}, "Factor expected.", 2},
      {"3*", {0}, "Factor expected.", 2},
      {"2*Pi", {0}, "Factor expected.", 2},
      {"= 5", {0}, "Factor expected.", 0},
      {"rnd()", {0}, "Factor expected.", 4},
      {"1 +\n2", {1}, "Factor expected.", 3},
      {"(1+2", {3}, "Error ')' expected.", 4},
      {"(1\n2)", {1}, "Error ')' expected.", 3},
      {"(1]", {1}, "Error ')' expected.", 3},
      {"max(1,2", {0}, "Error in function 'max, ')' expected.", 7},
      {"sin(0, 1)", {0}, "Error, unknown function 'sin' taking 2 arguments.", 9},
      {"foo(1)+2", {2}, "Error, unknown function 'foo' taking 1 arguments.", 8},
  };
  for (const auto& c : cases) run_generator(c);
}

// In renderer mode an unknown name is an error, and "sin (0)" reads sin as a variable because a
// space comes before the bracket. An error does not stop evaluation: "x+1" still gives 1 and ends
// at 3. Undefined-variable errors stop at the end of the expression, while the "Factor expected"
// failures shown stop at the bad token.
TEST_F(ExpressionEvaluator, RendererMode) {
  // The table is a copy, so the records pushed below do not change the global one.
  parameter_list table = parameter_table;
  table.push_back({"", "pi", "", {}});      // a later record without a value is passed over
  table.push_back({"", "v", "1", {1}});
  table.push_back({"", "v", "2", {2}});     // the last record with a value wins
  table.push_back({"cam", "v", "5", {5}});  // scoped: ignored unless its scope is asked for
  // "v*pi" gives 2 * pi. This shows that the last valued v is used and that the valueless pi
  // record does not hide the built-in one.
  const expression_case cases[] = {
      {"1+2*3", {7}, "", 5},
      {"v*pi", {2 * 3.141592653589793}, "", 4},
      {"1,\n 2\t,3 ", {1, 2, 3}, "", 9},
      {"v [", {2}, "", 2},
      {"1 2", {1}, "", 2},
      {"1e3", {1}, "", 1},
      {"max(1,2)*anim", {14}, "", 13},
      {"x", {0}, "Error, variable 'x' not defined.", 1},
      {"x+1", {1}, "Error, variable 'x' not defined.", 3},
      {"sin (0)", {0}, "Error, variable 'sin' not defined.", 4},
      {"max(1,2", {2}, "Error in function 'max, ')' expected.", 7},
      {"max(1,)", {0}, "Factor expected.", 6},
      {"(1\n2)", {1}, "Error ')' expected.", 3},
      {"'1'", {0}, "Factor expected.", 0},
      {"--1", {0}, "Factor expected.", 0},
      {"a1(2)", {0}, "Error, unknown function 'a1' taking 1 arguments.", 5},
  };
  for (const auto& c : cases) run_renderer(c, table);

  // With the cam scope asked for, the scoped v = 5 is used instead of the unscoped v = 2.
  run_renderer({"v", {5}, "", 1}, table, {"cam"});
  table.push_back({"cam", "w", "", {}});
  // A scoped record without a value gives a different error from a missing name. It is still found
  // when its scope is not the first one listed.
  run_renderer({"w", {0}, "Error, variable 'w' could not be interpreted.", 1}, table, {"other", "cam"});
  // Without scopes the same name reads as not defined.
  run_renderer({"w", {0}, "Error, variable 'w' not defined.", 1}, table);
}

// Generator mode takes the first record of a name, the opposite of renderer mode. The built-in pi
// wins over the pushed 3, and a record with no value reads as 0 with no error.
TEST_F(ExpressionEvaluator, GeneratorVariablesUseTheFirstRecord) {
  parameter_table.push_back({"", "pi", "", {3}});
  parameter_table.push_back({"", "empty", "", {}});
  run_generator({"pi, empty", {3.141592653589793, 0}, "", 9});
}

// Each rnd call takes one step of the state, left to right, even rnd(0). The first value is rnd(1)
// minus 0 times the second draw, which is unit(s1). The list's second value takes the third step.
TEST_F(ExpressionEvaluator, RndDrawsLeftToRightFromTheRightState) {
  uint64_t s1 = xorshift_step(rng_start_value);
  uint64_t s2 = xorshift_step(s1);
  std::vector<double> values;
  std::string error;
  size_t position = 0;
  ASSERT_TRUE(read_expression_list("rnd(1) - rnd(0), rnd(1)", values, error, position));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], rng_unit(s1));
  EXPECT_EQ(values[1], rng_unit(xorshift_step(s2)));
  EXPECT_EQ(rng_state, xorshift_step(s2));
  EXPECT_NE(values[0], values[1]);

  // The renderer mode has its own state with the same start.
  values.clear();
  position = 0;
  // The renderer draw starts again from the start value, so one draw leaves renderer_rnd_state at
  // s1. The generator state stays where it was.
  ASSERT_TRUE(read_expression_list({}, "rnd(2)", values, parameter_table, error, position));
  EXPECT_EQ(values[0], 2 * rng_unit(s1));
  EXPECT_EQ(renderer_rnd_state, s1);
  EXPECT_EQ(rng_state, xorshift_step(s2));
}

// Checks the nesting limit for brackets, function calls and signed brackets. Exactly
// max_expression_depth levels read normally, and one more fails with expression_too_deep_message.
TEST_F(ExpressionEvaluator, NestingDepthIsLimited) {
  auto nested = [](const std::string& open, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    return text;
  };
  for (const std::string open : {"(", "sin(", "-("}) {
    std::string at_limit = nested(open, max_expression_depth);
    double expected = 1.0;
    // Each sin level applies sin once more to 1, so the expected value is built the same number of
    // times.
    if (open == "sin(")
      for (int i = 0; i < max_expression_depth; ++i) expected = std::sin(expected);
    run_generator({at_limit, {expected}, "", at_limit.size()});
    std::vector<double> values;
    std::string error;
    size_t position = 0;
    EXPECT_FALSE(read_expression_list(nested(open, max_expression_depth + 1), values, error, position));
    EXPECT_EQ(error, expression_too_deep_message);
  }
  // Far deeper than any stack could take, in both modes: a clean failure, no crash.
  std::string deep(300000, '(');
  std::vector<double> values;
  std::string error;
  size_t position = 0;
  EXPECT_FALSE(read_expression_list(deep, values, error, position));
  EXPECT_EQ(error, expression_too_deep_message);
  // Cleared so that the renderer call must set the message itself.
  error.clear();
  position = 0;
  EXPECT_FALSE(read_expression_list({}, deep, values, parameter_table, error, position));
  EXPECT_EQ(error, expression_too_deep_message);
}

// Reads one string parameter and then a comma list of numbers. The numbers start with an extra
// first entry that stands for the string. Names in the list read as in generator mode, so "x*2"
// gives 0. Without a comma after the string, as in "\"a b\" 3", no numbers follow. A line end
// before the string is an error here.
TEST_F(ExpressionEvaluator, StringAndNumbers) {
  const uint64_t placeholder_bits = 0xFFF8000000000000ULL;
  struct { std::string text; std::vector<std::string> strings; std::vector<double> numbers; std::string error; } cases[] = {
      {"'m.ply', 2", {"m.ply"}, {2}, ""},
      {"file.ply , 1, x*2", {"file.ply"}, {1, 0}, ""},
      {"\"a b\" 3", {"a b"}, {}, ""},
      {"", {""}, {}, ""},
      {"  \nx", {}, {}, "Error, string parameter expected."},
      {"'abc", {}, {}, "Quote missing, string not ended correctly."},
      {"'a', --1", {"a"}, {0}, "Factor expected."},
  };
  for (const auto& c : cases) {
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::string error;
    size_t position = 0;
    bool ok = read_string_and_numbers(c.text, numbers, strings, error, position);
    EXPECT_EQ(ok, c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(strings, c.strings) << c.text;
    // When no string is read, no first entry is added either.
    if (strings.empty()) {
      EXPECT_TRUE(numbers.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(numbers.size(), c.numbers.size() + 1) << c.text;
    // The first entry is compared by its bits, not by its value.
    EXPECT_EQ(std::bit_cast<uint64_t>(numbers[0]), placeholder_bits) << c.text;
    for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(numbers[i + 1], c.numbers[i]) << c.text;
  }
}
