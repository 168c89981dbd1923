// Both evaluator modes over arbitrary text: never a crash, never a throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/expression_evaluator.h"
#include "common/parameter_table.h"
#include "common/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Run once per process: the built-in parameters, plus v with two values and no prefix and v with
  // one value under cam, so that lookups of v can succeed in both modes.
  static bool ready = [] {
    define_builtin_parameters(1.0);
    parameter_table.push_back({"", "v", "1, 2", {1.0, 2.0}});
    parameter_table.push_back({"cam", "v", "3", {3.0}});
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<double> values;
  std::string error_text;
  std::size_t position = 0;
  // The generator restarts for each input, so rnd in the text gives the same numbers every time.
  rng_reset();
  read_expression_list(text, values, error_text, position);
  values.clear();
  error_text.clear();
  position = 0;
  // This mode is given the prefix list cam and the table; each reader starts at position 0 with
  // empty outputs.
  read_expression_list({"cam"}, text, values, parameter_table, error_text, position);
  values.clear();
  std::vector<std::string> strings;
  error_text.clear();
  position = 0;
  read_string_and_numbers(text, values, strings, error_text, position);
  return 0;
}
