// The order in which a back end hands shadow points to its kernels.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/gpu/gpu_records.h"

// Puts the points in the order of a space-filling curve through their
// bounding box, so that each block of the kernels holds points close
// together, whose segments to a light share the cells they cross.
// keys[i] gets the index of the i-th point in that order in its low 32 bits.
// keys and swap are the caller's, so that their memory is reused from call to
// call; count must be at least 1.
void order_points_in_space(const shadow_point* points, int32_t count,
                           std::vector<uint64_t>& keys, std::vector<uint64_t>& swap);
