// The functions that expressions can call, chosen by name and argument count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Evaluates the call name(arguments[0..count-1]). `random_state` is the xorshift
// state that rnd draws from (the generator's shared state, or the renderer
// evaluator's own). An unknown name/count pair sets the error text and gives 0.0.
double apply_function(std::string_view name, const double* arguments, std::size_t count,
                      std::string& error_text, uint64_t& random_state);

// The same with the generator's shared random state (rng_state) behind rnd.
double apply_function(std::string_view name, const std::vector<double>& arguments, std::string& error_text);

// ceil and floor as expressions define them: through a truncation to a signed
// 64-bit integer, leaving NaN, huge values and integers as they are.
double expression_ceil(double a);
double expression_floor(double a);

// Double to integer conversions with a defined result for every input: toward
// zero for values in range, the nearest limit beyond it, and 0 for NaN. (A plain
// cast is undefined behaviour outside the range.)
int64_t truncate_to_int64(double value);
int32_t truncate_to_int32(double value);
