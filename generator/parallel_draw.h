// Draws the chaos game's recorded steps on several threads at once, for loops
// whose steps read one random number each and nothing but the point and the
// current map (the inline loop of simple maps).
//
// The steps are cut into blocks. The generator state at any block's start is
// known at once (xorshift is linear over GF(2): a power of its matrix jumps
// ahead), but the point is not: a thread guesses it by walking the steps just
// before its block from an arbitrary point. Contracting maps bring two walks fed
// the same numbers onto the very same point after some steps, so the guess is
// nearly always exact; it is checked against the true end of the block before,
// block by block in order, and a block whose guess was wrong is drawn again from
// the true point. Owner threads, each with the cells sample_owner gives it, merge
// the samples of the checked blocks in block order, so every sphere comes out as
// with one thread.
#pragma once

#include <cstdint>

#include "generator/sphere_map.h"
#include "generator/transforms/ifs_point.h"

// Where a walk stands: its point, the map it is in and the generator state.
struct loop_position {
  ifs_point point;
  uint32_t current;
  uint64_t state;
};

// The loop's steps as the drawing threads run them.
class block_walker {
 public:
  virtual ~block_walker() = default;
  // Runs `steps` recorded steps from `at`, writing the samples they make to `out`
  // (room for `steps`); returns how many it wrote.
  virtual uint32_t draw(loop_position& at, uint32_t steps, map_sample* out) const = 0;
  // Runs `steps` steps without making samples.
  virtual void walk(loop_position& at, uint64_t steps) const = 0;
};

struct parallel_draw_plan {
  uint32_t drawers = 2, owners = 2;
  uint32_t block_length = 8192;  // recorded steps a block
  uint32_t guess_steps = 256;    // steps walked before a block to guess its point (at most block_length)
};

// Runs `iterations` recorded steps from `at` (left at the end) into sphere_map,
// which must have been set up. Returns the number of blocks drawn again. Throws
// what stopped an owner ("Out of memory").
uint64_t draw_in_parallel(const block_walker& walker, loop_position& at, uint64_t iterations,
                          const parallel_draw_plan& plan);
