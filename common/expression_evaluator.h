// Expressions: decimal numbers, variables, + - * /, parentheses and calls of the
// function library, in comma-separated lists. The evaluator computes while it
// parses, never throws and prints nothing: a failure assigns its message to the
// caller's error text and yields 0.0 for the failing part.
//
// Two modes share one grammar. The generator mode reads tokens with the script's
// scanner (blanks only between tokens; a line end ends an expression) and variables
// from the generator's table, first record of a name; an unknown variable is 0.0.
// The renderer mode treats every white-space character as blank, reads the last
// record of a name that has a value, reports unknown variables, and draws rnd from
// its own random state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/parameter_table.h"

// Nesting of parentheses and calls beyond this depth fails with
// expression_too_deep_message instead of exhausting the stack.
constexpr int max_expression_depth = 256;
extern const char* const expression_too_deep_message;

// Generator mode. Appends one value per expression of the list at `position` and
// advances the position past what was read; stops at the first token after an
// expression that is not a comma. True when no error occurred (the failing
// expression's value is still appended).
bool read_expression_list(const std::string& text, std::vector<double>& values, std::string& error_text,
                          std::size_t& position);

// Generator mode: a string parameter, then optionally a comma and an expression
// list. The string goes to `strings`; `numbers` receives a NaN placeholder for it
// (so numbers[i] stands for argument i), then the numbers after the comma.
bool read_string_and_numbers(const std::string& text, std::vector<double>& numbers,
                             std::vector<std::string>& strings, std::string& error_text, std::size_t& position);

// The placeholder that read_string_and_numbers stores for its string: a quiet NaN
// with the sign bit set.
double string_placeholder_value();

// Renderer mode, reading variables from `table`. A record whose scope is in
// `scope_names` wins at once; otherwise the last unscoped record of the name with
// at least one value is used.
bool read_expression_list(const std::vector<std::string>& scope_names, const std::string& text,
                          std::vector<double>& values, const parameter_list& table,
                          std::string& error_text, std::size_t& position);

// The renderer mode's own xorshift state behind rnd, and its reset to the start value.
extern uint64_t renderer_rnd_state;
void reset_renderer_rnd_state();
