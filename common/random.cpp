/*
 * Holds the shared xorshift state and builds jump matrices, raising the one-step matrix to any
 * step count by repeated squaring over GF(2).
 */
#include "common/random.h"

uint64_t rng_state = rng_start_value;

uint64_t jump_ahead(const xorshift_jump& jump, uint64_t state) {
  uint64_t result = 0;
  // Matrix times vector over GF(2): the XOR of the columns picked out by the state's set bits.
  for (int j = 0; j < 64; ++j)
    if ((state >> j) & 1) result ^= jump.columns[j];
  return result;
}

xorshift_jump xorshift_jump_of(uint64_t steps) {
  xorshift_jump result, power;  // power: 2^k steps for the bit k being looked at
  for (int j = 0; j < 64; ++j) {
    result.columns[j] = uint64_t{1} << j;
    power.columns[j] = xorshift_step(uint64_t{1} << j);
  }
  for (; steps; steps >>= 1) {
    if (steps & 1)
      for (uint64_t& column : result.columns) column = jump_ahead(power, column);
    xorshift_jump squared;
    for (int j = 0; j < 64; ++j) squared.columns[j] = jump_ahead(power, power.columns[j]);
    power = squared;
  }
  return result;
}
