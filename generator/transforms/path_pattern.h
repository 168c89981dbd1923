// Compiles the pattern of a path block into the form its test reads in every
// step: alternatives, each a list of positions (0 = the map now running, 1 = the
// map chosen one step before, ...), each a set of map indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/xform.h"

// `count` consecutive entries of one of a pattern's tables, from `first` on.
struct path_span {
  uint32_t first = 0;
  uint32_t count = 0;
};

// The compiled pattern, flat: positions that name the same words share one set,
// so a long pattern over many maps costs a few bytes per position, not a copy
// of the set. A set holds map indices without repeats in the order they were
// added; an empty set matches any map.
struct path_pattern {
  std::vector<uint32_t> map_indices;    // the sets, one after another
  std::vector<path_span> positions;     // each a set in map_indices
  std::vector<path_span> alternatives;  // each a run of positions

  bool empty() const { return alternatives.empty(); }
  const path_span* alternative_positions(const path_span& alternative) const {
    return positions.data() + alternative.first;
  }
  const uint32_t* set_indices(const path_span& set) const { return map_indices.data() + set.first; }
};

// Appends one alternative per sequence of the text; a word stands for every map
// of `maps` that carries it as a tag. On failure error_text holds the message and
// the alternatives appended before stay.
bool compile_path_pattern(path_pattern& pattern, const std::string& text, const xform_ptr_list& maps,
                          std::string& error_text);
