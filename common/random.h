// The 64-bit xorshift generator (shifts 13, 7, 17) and the forms its state is read in.
#pragma once

#include <cstdint>

constexpr uint64_t rng_start_value = 88172645463325252ULL;

constexpr uint64_t xorshift_step(uint64_t s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

// The state as an unsigned integer converted to double: the signed conversion plus
// 2^64 when the top bit is set. This rounds differently from the compiler's own
// unsigned conversion for some states, and the banks depend on this form.
inline double rng_as_double(uint64_t s) {
  double d = static_cast<double>(static_cast<int64_t>(s));
  if (static_cast<int64_t>(s) < 0) d += 18446744073709551616.0;
  return d;
}
inline double rng_unit(uint64_t s) { return rng_as_double(s) * 5.421010862427522e-20; }
inline double rng_full_angle(uint64_t s) { return rng_as_double(s) * 3.4061215800865545e-19; }
inline double rng_half_angle(uint64_t s) { return rng_as_double(s) * 1.7030607900432772e-19; }
// The low 32 bits as a signed number, remainder by n (n >= 1) with its sign
// dropped. The remainder is taken in 64 bits: -3 rem 3 is 0 (an unsigned n would
// promote the dividend to unsigned), and n may be 2^31.
inline uint32_t rng_index(uint64_t s, uint32_t n) {
  const int64_t v = static_cast<int32_t>(static_cast<uint32_t>(s));
  const int64_t r = v % static_cast<int64_t>(n);
  return static_cast<uint32_t>(r < 0 ? -r : r);
}

// xorshift_step is linear over GF(2): n steps are one 64 x 64 bit matrix, which
// jumps a state n steps ahead at once.
struct xorshift_jump {
  uint64_t columns[64];  // column j: the state n steps after the state with only bit j set
};
xorshift_jump xorshift_jump_of(uint64_t steps);
uint64_t jump_ahead(const xorshift_jump& jump, uint64_t state);

// The generator's shared state: rnd, the map choice and every random transform.
extern uint64_t rng_state;

inline uint64_t rng_next() {
  rng_state = xorshift_step(rng_state);
  return rng_state;
}
inline double rng_uniform() { return rng_unit(rng_next()); }
inline void rng_reset() { rng_state = rng_start_value; }
