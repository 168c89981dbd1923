/*
 * Holds the renderer's three random streams in one global and draws from them. next_unit advances
 * a 64-bit xorshift state and scales it to the unit range; jitter_uniform shifts that value and
 * gaussian_random feeds it to the polar method. The ghost stream is a separate 32-bit linear
 * congruential step.
 */
#include "renderer/render_random.h"

#include <cmath>

#include "common/random.h"

render_random_state render_random{rng_start_value, rng_start_value, ghost_lcg_start};

void reset_render_random() { render_random = {rng_start_value, rng_start_value, ghost_lcg_start}; }

namespace {
constexpr double two_to_minus_64 = 5.421010862427522e-20;

double next_unit(uint64_t& state) {
  state = xorshift_step(state);
  // Multiplying the 64-bit state by 2^-64 maps it into the unit range.
  return static_cast<double>(state) * two_to_minus_64;
}
}  // namespace

float jitter_uniform() {
  return static_cast<float>(next_unit(render_random.jitter_rng_state)) - 0.5f;
}

double gaussian_random() {
  uint64_t& state = render_random.gauss_rng_state;
  double a, b, r;
  // Pairs outside the unit disc are drawn again, for example a = 0.8 and b = 0.7, which give r =
  // 1.13.
  do {
    a = 2.0 * next_unit(state) - 1.0;
    b = 2.0 * next_unit(state) - 1.0;
    r = a * a + b * b;
  } while (r >= 1.0 || r == 0.0);  // r = 0 would divide by zero
  double m = std::sqrt(-2.0 * std::log(r) / r);
  // One further step chooses, from its low two bits, which of the pair is returned and its sign.
  state = xorshift_step(state);
  double result = (state & 1) ? m * a : m * b;
  return (state & 2) ? -result : result;
}

float ghost_offset_component() {
  uint32_t& state = render_random.ghost_lcg_state;
  // The unsigned arithmetic wraps, which gives the modulo.
  state = state * 214013u + 2531011u;  // modulo 2^32
  const uint32_t value = (state >> 16) & 0x7FFFu;
  // A value of 0 gives -0.5, and 32767 gives 0.5.
  return static_cast<float>(static_cast<double>(value) * (1.0 / 32767.0) - 0.5);
}
