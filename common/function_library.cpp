/*
 * Resolves a function name and argument count to a math operation for the expression evaluator.
 * One- and two-argument functions sit in tables of name and function pointer searched in order;
 * clamp takes three, and rnd advances the random state passed in before scaling rng_unit's value.
 * Unknown combinations assign an error message and yield 0.0. Truncation-based ceil and floor and
 * saturating conversions of doubles to 32- and 64-bit integers are defined here too.
 */
#include "common/function_library.h"

#include <cmath>
#include <limits>

#include "common/random.h"

namespace {

// Doubles at or beyond this magnitude are already whole and do not fit a signed 64-bit truncation,
// so the rounding and conversion functions treat it as their limit.
constexpr double two_to_63 = 9223372036854775808.0;

struct unary_function {
  std::string_view name;
  double (*apply)(double);
};

struct binary_function {
  std::string_view name;
  double (*apply)(double, double);
};

double fn_sin(double a) { return std::sin(a); }
double fn_cos(double a) { return std::cos(a); }
double fn_tan(double a) { return std::tan(a); }
double fn_sinh(double a) { return std::sinh(a); }
double fn_cosh(double a) { return std::cosh(a); }
double fn_tanh(double a) { return std::tanh(a); }
double fn_asin(double a) { return std::asin(a); }
double fn_acos(double a) { return std::acos(a); }
double fn_atan(double a) { return std::atan(a); }
double fn_asinh(double a) { return std::asinh(a); }
double fn_acosh(double a) { return std::acosh(a); }
double fn_atanh(double a) { return std::atanh(a); }
double fn_sqrt(double a) { return std::sqrt(a); }
double fn_log(double a) { return std::log(a); }
double fn_log2(double a) { return std::log2(a); }
double fn_log10(double a) { return std::log10(a); }
double fn_abs(double a) { return std::fabs(a); }
// rad turns radians into degrees and deg degrees into radians.
double fn_rad(double a) { return a * 57.29577951308232; }
double fn_deg(double a) { return a * 0.017453292519943295; }
// step(0) is 1, and so is step(NaN), since a comparison with NaN is false.
double fn_step(double a) { return 0 > a ? 0.0 : 1.0; }

double fn_pow(double a, double b) { return std::pow(a, b); }
// max and min return a whenever their comparison fails, so a NaN in a propagates while a NaN in b
// is ignored.
double fn_max(double a, double b) { return b > a ? b : a; }
double fn_min(double a, double b) { return b < a ? b : a; }
double fn_atan2(double a, double b) { return std::atan2(a, b); }
double fn_fmod(double a, double b) { return std::fmod(a, b); }
double fn_remainder(double a, double b) { return std::remainder(a, b); }
// Tests the signs of both arguments, not a against b.
double fn_step2(double a, double b) {
  if (0 > a) return 0.0;
  if (0 > b) return 1.0;
  return 0.0;
}

// step appears in both tables; the argument count picks the one- or two-argument form.
const unary_function unary_functions[] = {
    {"sin", fn_sin},     {"cos", fn_cos},     {"tan", fn_tan},     {"sinh", fn_sinh},
    {"cosh", fn_cosh},   {"tanh", fn_tanh},   {"asin", fn_asin},   {"acos", fn_acos},
    {"atan", fn_atan},   {"asinh", fn_asinh}, {"acosh", fn_acosh}, {"atanh", fn_atanh},
    {"sqrt", fn_sqrt},   {"log", fn_log},     {"log2", fn_log2},   {"log10", fn_log10},
    {"abs", fn_abs},     {"ceil", expression_ceil}, {"floor", expression_floor},
    {"rad", fn_rad},     {"deg", fn_deg},     {"step", fn_step},
};

const binary_function binary_functions[] = {
    {"pow", fn_pow},     {"max", fn_max},   {"min", fn_min},     {"atan2", fn_atan2},
    {"fmod", fn_fmod},   {"remainder", fn_remainder}, {"step", fn_step2},
};

double clamp3(double a, double b, double c) {
  // The result is max(b, min(a, c)): clamp(5,0,3) = 3, clamp(-1,0,3) = 0, and with b above c,
  // clamp(5,4,2) = 4.
  double m = c < a ? c : a;
  return b > m ? b : m;
}

}  // namespace

double expression_ceil(double a) {
  if (!(std::fabs(a) < two_to_63)) return a;  // NaN or beyond the truncation's range
  int64_t t = static_cast<int64_t>(a);
  // Whole values, -0.0 included since it equals its truncation 0, come back as given, sign kept.
  if (static_cast<double>(t) == a) return a;
  // Truncation goes toward zero, which is already the ceiling for negatives: -2.5 gives -2, while
  // 2.5 truncates to 2 and steps up to 3.
  return a > 0 ? static_cast<double>(t + 1) : static_cast<double>(t);
}

double expression_floor(double a) {
  if (!(std::fabs(a) < two_to_63)) return a;
  int64_t t = static_cast<int64_t>(a);
  if (static_cast<double>(t) == a) return a;
  // floor(2.5) is its truncation 2; floor(-2.5) truncates to -2 and steps down to -3.
  return a > 0 ? static_cast<double>(t) : static_cast<double>(t - 1);
}

int64_t truncate_to_int64(double value) {
  // Saturating: NaN gives 0 and out-of-range values clamp to the int64 limits instead of reaching
  // the cast, e.g. 1e19 gives the maximum.
  if (std::isnan(value)) return 0;
  if (value >= two_to_63) return std::numeric_limits<int64_t>::max();
  if (value < -two_to_63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int32_t truncate_to_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  // Each bound sits one beyond its limit, so values that truncate into range, such as
  // -2147483648.7 giving -2147483648, still convert directly.
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double apply_function(std::string_view name, const double* arguments, std::size_t count,
                      std::string& error_text, uint64_t& random_state) {
  // Dispatch goes by argument count first, so a known name with the wrong count, like sin(1,2),
  // fails as unknown.
  switch (count) {
    case 1:
      for (const unary_function& f : unary_functions)
        if (f.name == name) return f.apply(arguments[0]);
      if (name == "rnd") {
        // rnd advances the caller's state first, then scales the new unit value by its argument.
        random_state = xorshift_step(random_state);
        return arguments[0] * rng_unit(random_state);
      }
      break;
    case 2:
      for (const binary_function& f : binary_functions)
        if (f.name == name) return f.apply(arguments[0], arguments[1]);
      break;
    case 3:
      if (name == "clamp") return clamp3(arguments[0], arguments[1], arguments[2]);
      break;
    default:
      break;
  }
  // The message replaces any earlier error text: foo(1,2,3,4) gives "Error, unknown function 'foo'
  // taking 4 arguments." and 0.0.
  error_text = "Error, unknown function '";
  error_text += name;
  error_text += "' taking " + std::to_string(count) + " arguments.";
  return 0.0;
}

double apply_function(std::string_view name, const std::vector<double>& arguments, std::string& error_text) {
  // This overload draws rnd from the generator's rng_state.
  return apply_function(name, arguments.data(), arguments.size(), error_text, rng_state);
}
