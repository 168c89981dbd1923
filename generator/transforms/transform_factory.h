// The one door from a script command to the transforms of a map: checks how many
// numbers came for the command id and runs the family's adder for that count.
#pragma once

#include <cstdint>
#include <vector>

#include "generator/transforms/xform.h"

// Plane word of a command: which coordinate pair a plane family works on.
enum : uint32_t { plane_none = 0, plane_xy = 1, plane_xz = 2, plane_yz = 3 };

// True when the id accepts this many numbers (the adder has run, though it may
// have appended nothing); false leaves the map unchanged.
bool add_transform(xform& map, uint32_t command_id, std::vector<double> numbers, uint32_t plane);
