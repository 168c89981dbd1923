// The renderer's own random streams: sample jitter and gaussian light jitter.
// Both are 64-bit xorshift generators with a fixed start, never reseeded during
// a run, so the host's draws repeat exactly from run to run.
#pragma once

#include <cstdint>

struct render_random_state {
  uint64_t jitter_rng_state;  // antialias offsets, depth of field, camera shake
  uint64_t gauss_rng_state;   // gaussian_random only
};

extern render_random_state render_random;

// Both streams back to their start state (tests; a run starts there).
void reset_render_random();

// Next value of the jitter stream, in [-0.5, 0.5).
float jitter_uniform();

// A normally distributed value (polar method) from the gaussian stream.
double gaussian_random();
