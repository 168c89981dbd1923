/*
 * The constructor sets up the sphere map and then records the slice in it. The destructor frees
 * the map when the mode's scope ends.
 */
#include "generator/map_scope.h"

#include "generator/sphere_map.h"

map_scope::map_scope(double sphere_packing, double bounding_sphere_factor, double sphere_distortion,
                     int32_t slice_index, int32_t slice_count) {
  map_init(sphere_packing, bounding_sphere_factor, sphere_distortion);
  sphere_map.slice_index = slice_index;
  sphere_map.slice_count = slice_count;
}

map_scope::~map_scope() { map_free(); }
