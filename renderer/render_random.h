// The renderer's own random streams: sample jitter and gaussian light jitter
// (64-bit xorshift generators), and the ghost pipeline's sample offsets (a
// 32-bit linear congruential generator). All start at fixed states and are
// never reseeded during a run, so the host's draws repeat exactly from run to run.
#pragma once

#include <cstdint>

struct render_random_state {
  uint64_t jitter_rng_state;  // antialias offsets, depth of field, camera shake
  uint64_t gauss_rng_state;   // gaussian_random only
  uint32_t ghost_lcg_state;   // ghost antialias offsets only
};

inline constexpr uint32_t ghost_lcg_start = 12345;

extern render_random_state render_random;

// Every stream back to its start state (tests; a run starts there).
void reset_render_random();

// Next value of the jitter stream, in [-0.5, 0.5).
float jitter_uniform();

// A normally distributed value (polar method) from the gaussian stream.
double gaussian_random();

// Next ghost offset component: one step of the ghost generator, its bits 16 to
// 30 (0 to 32767) scaled to [-0.5, 0.5].
float ghost_offset_component();
