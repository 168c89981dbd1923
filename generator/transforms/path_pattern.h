// Compiles the pattern of a path block into the form its test reads in every
// step: alternatives, each a list of positions (0 = the map now running, 1 = the
// map chosen one step before, ...), each a set of map indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/xform.h"

using path_position = std::vector<uint32_t>;      // map indices without repeats; empty matches any map
using path_alternative = std::vector<path_position>;
using path_pattern = std::vector<path_alternative>;

// Appends one alternative per sequence of the text; a word stands for every map
// of `maps` that carries it as a tag. On failure error_text holds the message and
// what was appended stays.
bool compile_path_pattern(path_pattern& pattern, const std::string& text, const xform_ptr_list& maps,
                          std::string& error_text);
