/*
 * Tests the function library that the expression reader calls by name. apply_function takes a
 * name, the arguments and an error string, and gives 0 with a message for an unknown name or
 * argument count. Math-library functions are checked against the standard library. The library's
 * own functions are checked against values worked out by hand, including signed zeros, NaN and
 * huge values. rnd is checked both on the shared random state and on a state the caller passes in,
 * and the integer truncation helpers are checked to saturate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/function_library.h"
#include "common/random.h"

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Takes the arguments by value so that braced lists can be passed. Without error_out, any error
// text fails the test, because every normal call must succeed.
double call(const std::string& name, std::vector<double> args, std::string* error_out = nullptr) {
  std::string error;
  double v = apply_function(name, args, error);
  if (error_out) *error_out = error;
  else EXPECT_EQ(error, "") << name;
  return v;
}

// Any NaN matches any NaN. Every other value must match exactly, sign of zero included.
void expect_same(double expected, double actual, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what;
  } else {
    EXPECT_EQ(expected, actual) << what;
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what;
  }
}

}  // namespace

// The math-library functions, against the library called directly.
TEST(FunctionLibrary, OneArgumentMathFunctions) {
  struct { const char* name; double (*oracle)(double); } table[] = {
      {"sin", [](double a) { return std::sin(a); }},     {"cos", [](double a) { return std::cos(a); }},
      {"tan", [](double a) { return std::tan(a); }},     {"sinh", [](double a) { return std::sinh(a); }},
      {"cosh", [](double a) { return std::cosh(a); }},   {"tanh", [](double a) { return std::tanh(a); }},
      {"asin", [](double a) { return std::asin(a); }},   {"acos", [](double a) { return std::acos(a); }},
      {"atan", [](double a) { return std::atan(a); }},   {"asinh", [](double a) { return std::asinh(a); }},
      {"acosh", [](double a) { return std::acosh(a); }}, {"atanh", [](double a) { return std::atanh(a); }},
      {"sqrt", [](double a) { return std::sqrt(a); }},   {"log", [](double a) { return std::log(a); }},
      {"log2", [](double a) { return std::log2(a); }},   {"log10", [](double a) { return std::log10(a); }},
  };
  // The arguments include signed zeros, infinities, NaN and values outside some domains, such as
  // -0.75 for log or acosh. Those give NaN, and the library must give NaN too.
  const double arguments[] = {0.0, -0.0, 0.5, -0.75, 1.0, 2.0, 3.7, -12.5, 1e10, inf, -inf, nan_value};
  for (const auto& f : table)
    for (double a : arguments) expect_same(f.oracle(a), call(f.name, {a}), std::string(f.name) + "(" + std::to_string(a) + ")");
}

// Values worked out by hand for the functions the library defines itself.
TEST(FunctionLibrary, OwnDefinitions) {
  // One-argument step gives 0 only when its argument compares below zero, so NaN and -0.0 give 1.
  // The two-argument cases give 1 only where the first argument exceeds the second. rad(pi) gives
  // 180 and deg(180) gives pi. With crossed bounds, clamp(5, 3, 1) gives the lower bound 3.
  // ceil(-0.5) must give +0, while ceil(-0.0) keeps -0.0.
  struct { const char* name; std::vector<double> args; double expected; } table[] = {
      {"abs", {-2.5}, 2.5},
      {"abs", {-0.0}, 0.0},
      {"rad", {3.141592653589793}, 180.0},
      {"rad", {1.0}, 57.29577951308232},
      {"deg", {180.0}, 3.141592653589793},
      {"deg", {1.0}, 0.017453292519943295},
      {"step", {0.0}, 1.0},
      {"step", {-0.5}, 0.0},
      {"step", {nan_value}, 1.0},
      {"step", {-0.0}, 1.0},
      {"step", {1, -1}, 1.0},
      {"step", {1, 1}, 0.0},
      {"step", {-1, -1}, 0.0},
      {"step", {0, -1}, 1.0},
      {"step", {-1, 5}, 0.0},
      {"max", {1, 2}, 2.0},
      {"max", {1, nan_value}, 1.0},
      {"min", {1, 2}, 1.0},
      {"min", {1, nan_value}, 1.0},
      {"max", {nan_value, 1}, nan_value},  // the first argument wins unless the second compares greater
      {"min", {nan_value, 1}, nan_value},
      {"pow", {2, 10}, 1024.0},
      {"pow", {-8, 1.0 / 3}, nan_value},
      {"atan2", {1, 0}, std::atan2(1.0, 0.0)},
      {"atan2", {0, -1}, 3.141592653589793},
      {"fmod", {-7, 3}, -1.0},
      {"fmod", {7, -3}, 1.0},
      {"remainder", {7, 3}, 1.0},
      {"remainder", {8, 3}, -1.0},
      {"clamp", {5, 0, 1}, 1.0},
      {"clamp", {-5, 0, 1}, 0.0},
      {"clamp", {0.5, 0, 1}, 0.5},
      {"clamp", {5, 3, 1}, 3.0},
      {"ceil", {2.5}, 3.0},
      {"ceil", {-2.5}, -2.0},
      {"ceil", {-0.5}, 0.0},  // +0, not -0
      {"ceil", {-0.0}, -0.0},
      {"ceil", {4.0}, 4.0},
      {"ceil", {1e300}, 1e300},
      {"ceil", {-1e300}, -1e300},
      {"ceil", {9223372036854775808.0}, 9223372036854775808.0},
      {"ceil", {inf}, inf},
      {"ceil", {nan_value}, nan_value},
      {"floor", {-2.5}, -3.0},
      {"floor", {2.5}, 2.0},
      {"floor", {0.5}, 0.0},
      {"floor", {-9223372036854775808.0}, -9223372036854775808.0},
      {"floor", {-inf}, -inf},
      {"floor", {4503599627370495.5}, 4503599627370495.0},
  };
  for (const auto& c : table) {
    // The label names only the first argument, which together with the function name and argument
    // count is enough to find the case.
    std::string what = std::string(c.name) + " with " + std::to_string(c.args.size()) + " arguments, first " +
                       std::to_string(c.args[0]);
    expect_same(c.expected, call(c.name, c.args), what);
  }
}

// Names are case sensitive ("Sin"), and a function known under another argument count is still
// rejected. The error starts as "previous" to show that it is overwritten, and each call must
// return 0.
TEST(FunctionLibrary, UnknownNamesAndArgumentCounts) {
  struct { const char* name; size_t count; const char* message; } table[] = {
      {"sin", 2, "Error, unknown function 'sin' taking 2 arguments."},
      {"pow", 1, "Error, unknown function 'pow' taking 1 arguments."},
      {"clamp", 2, "Error, unknown function 'clamp' taking 2 arguments."},
      {"max", 3, "Error, unknown function 'max' taking 3 arguments."},
      {"sin", 0, "Error, unknown function 'sin' taking 0 arguments."},
      {"clamp", 4, "Error, unknown function 'clamp' taking 4 arguments."},
      {"rnd", 2, "Error, unknown function 'rnd' taking 2 arguments."},
      {"Sin", 1, "Error, unknown function 'Sin' taking 1 arguments."},
      {"exp", 1, "Error, unknown function 'exp' taking 1 arguments."},
  };
  for (const auto& c : table) {
    std::string error = "previous";
    std::vector<double> args(c.count, 1.0);
    EXPECT_EQ(apply_function(c.name, args, error), 0.0);
    EXPECT_EQ(error, c.message);
  }
}

TEST(FunctionLibrary, RndDrawsFromTheGivenState) {
  // Resets the shared state so that the first draw comes from the start, since other tests move
  // it.
  rng_reset();
  // The first two states from the start value, stepped by the recurrence here.
  uint64_t s1 = 88172645463325252ULL;
  s1 ^= s1 << 13; s1 ^= s1 >> 7; s1 ^= s1 << 17;
  uint64_t s2 = s1;
  s2 ^= s2 << 13; s2 ^= s2 >> 7; s2 ^= s2 << 17;
  // Reads the state as an unsigned number, adding the range back when the signed view is negative,
  // and scales it by the constant.
  auto unit = [](uint64_t s) {
    double d = static_cast<double>(static_cast<int64_t>(s));
    if (static_cast<int64_t>(s) < 0) d += 18446744073709551616.0;
    return d * 5.421010862427522e-20;
  };
  double a = call("rnd", {1.0});
  // The argument scales the draw: the second call gives 10 times unit(s2).
  double b = call("rnd", {10.0});
  EXPECT_EQ(a, unit(s1));
  EXPECT_EQ(b, 10.0 * unit(s2));
  EXPECT_EQ(rng_state, s2);

  uint64_t own = rng_start_value;
  std::string error;
  double args[1] = {1.0};
  // This form takes an argument array, a count and a state of its own. It steps only that state,
  // from the start value to s1.
  EXPECT_EQ(apply_function("rnd", args, 1, error, own), unit(s1));
  EXPECT_EQ(own, s1);
  EXPECT_EQ(rng_state, s2);  // the shared state is left alone
  // Resets again so that later tests find the shared state at its start.
  rng_reset();
}

TEST(FunctionLibrary, DefinedIntegerConversions) {
  // Both conversions truncate toward zero and saturate at their type's limits. For example,
  // 2147483648.0 fits int64 but becomes INT32_MAX, and NaN becomes 0.
  struct { double in; int64_t i64; int32_t i32; } table[] = {
      {0.0, 0, 0},
      {-2.9, -2, -2},
      {2.9, 2, 2},
      {2147483647.9, 2147483647, 2147483647},
      {2147483648.0, 2147483648LL, 2147483647},
      {-2147483648.9, -2147483648LL, -2147483647 - 1},
      {-2147483649.0, -2147483649LL, -2147483647 - 1},
      {1e300, INT64_MAX, INT32_MAX},
      {-1e300, INT64_MIN, INT32_MIN},
      {9223372036854775808.0, INT64_MAX, INT32_MAX},
      {-9223372036854775808.0, INT64_MIN, INT32_MIN},
      {inf, INT64_MAX, INT32_MAX},
      {-inf, INT64_MIN, INT32_MIN},
      {nan_value, 0, 0},
  };
  for (const auto& c : table) {
    EXPECT_EQ(truncate_to_int64(c.in), c.i64) << c.in;
    EXPECT_EQ(truncate_to_int32(c.in), c.i32) << c.in;
  }
}
