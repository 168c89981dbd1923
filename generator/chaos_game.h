// The chaos-game loop: walks one point through randomly chosen maps and records
// a copy of it, after the post filters and the final map, in the sphere map.
#pragma once

#include <cstdint>
#include <vector>

// The path history ring, read by path transforms while the loop runs: the index
// of the map now running is at history_position; older choices lie behind it.
// Entries the run has not written yet hold 0.
struct chaos_game_state {
  std::vector<uint32_t> path_history;
  uint32_t history_position = 0;
  // Threads that merge samples into the sphere map while the loop draws: 0 picks
  // from the machine and the run's length, 1 merges on the loop's own thread.
  uint32_t inserter_threads = 0;
  // Whether maps made only of scale, translate, linear, rgb colour and drawsphere
  // transforms run inline instead of through their transform objects (the same
  // points either way; tests compare the two).
  bool inline_simple_maps = true;
  bool ran_inline = false;  // whether the last run took the inline loop
};
extern chaos_game_state chaos_game;

// Runs the warm-up (init_iterations steps) and settings.iteration_count recorded
// steps; the sphere map must have been set up with map_init.
void run_chaos_game(double base_sphere_radius);

// Lists every map: "Xform: " index, then its xaos line.
void print_xforms();
