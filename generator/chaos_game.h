// The chaos-game loop: walks one point through randomly chosen maps and records
// a copy of it, after the post filters and the final map, in the sphere map.
#pragma once

#include <cstdint>
#include <vector>

// The path history ring (chaos_game_state), read by the path transforms.
#include "generator/transforms/path_transforms.h"

// How the loop runs; the points and the map come out the same either way.
struct chaos_loop_options {
  // Threads that merge samples into the sphere map while the loop draws: 0 picks
  // from the cores and the run's length, 1 merges on the loop's own thread. The
  // inline loop on more than one thread also draws on several (see below).
  uint32_t inserter_threads = 0;
  // Whether maps made only of scale, translate, linear, plane rotation (about x,
  // y, z and the 4-D ones), rgb colour and drawsphere transforms run inline
  // instead of through their transform objects.
  bool inline_simple_maps = true;
  // The inline loop on several threads: threads that draw (0 picks; the others
  // merge) and recorded steps a drawing thread takes at a time.
  uint32_t drawing_threads = 0;
  uint32_t draw_block_length = 8192;
  bool ran_inline = false;      // whether the last run took the inline loop
  uint64_t blocks_redrawn = 0;  // blocks of the last inline run whose guessed start was wrong
};
extern chaos_loop_options chaos_loop;

// Runs the warm-up (init_iterations steps) and settings.iteration_count recorded
// steps; the sphere map must have been set up with map_init.
void run_chaos_game(double base_sphere_radius);

// Lists every map: "Xform: " index, then its xaos line.
void print_xforms();
