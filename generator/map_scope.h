// The sphere map for the length of one mode's run: set up from the sphere
// settings with the process's slice, released on every way out (exceptions too).
#pragma once

#include <cstdint>

class map_scope {
 public:
  map_scope(double sphere_packing, double bounding_sphere_factor, double sphere_distortion, int32_t slice_index,
            int32_t slice_count);
  ~map_scope();
  map_scope(const map_scope&) = delete;
  map_scope& operator=(const map_scope&) = delete;
};
