// The one door from a script command to the transforms of a map: checks how many
// numbers came for the command id and runs the family's adder for that count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/command_ids.h"
#include "generator/transforms/xform.h"


// True when the id accepts this many numbers (the adder has run, though it may
// have appended nothing); false leaves the map unchanged.
bool add_transform(xform& map, uint32_t command_id, std::vector<double> numbers, uint32_t plane);

// The model command's door: the numbers hold a placeholder for the file name
// (strings[0]) and optionally the scale. One or two numbers load the model
// (throwing when it cannot be loaded); any other count returns false.
bool add_model(xform& map, uint32_t command_id, std::vector<double> numbers, std::vector<std::string> strings);
