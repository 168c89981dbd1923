// The chaos-game loop: walks one point through randomly chosen maps and records
// a copy of it, after the post filters and the final map, in the sphere map.
#pragma once

#include <cstdint>
#include <vector>

// The path history ring (chaos_game_state), read by the path transforms.
#include "generator/transforms/path_transforms.h"

// Runs the warm-up (init_iterations steps) and settings.iteration_count recorded
// steps; the sphere map must have been set up with map_init.
void run_chaos_game(double base_sphere_radius);

// Lists every map: "Xform: " index, then its xaos line.
void print_xforms();
