// The loaded script's maps as the generator tests look at them, and the map
// choice worked out by walking a map's choice table in order: the reference
// for the chaos game's own pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/random.h"
#include "generator/generator_state.h"
#include "generator/transforms/xform.h"

inline xform& map(size_t i) { return *model.xform_list.at(i); }

inline std::vector<std::string> names(const std::vector<xform*>& maps) {
  std::vector<std::string> result;
  for (const xform* m : maps) result.push_back(m->name);
  return result;
}

// The map that the generator state `state` (already stepped) picks from `from`.
inline uint32_t map_picked_by_table(const xform& from, uint64_t state) {
  double u = rng_as_double(state) * 5.421010862427522e-20;
  for (const choice_entry& e : from.choice_table) {
    u -= e.probability;
    if (u <= 0) return e.map_index;
  }
  return 0;
}
