// The escape-time sampler: a 3-D grid of points, each mapped into 4-D space by
// two plane rotations that depend on the frame, marched as a 4-D ray away from a
// fixed eye with a distance estimator; grid points whose rays hit the fractal
// become spheres of the sphere map.
#pragma once

#include <cstdint>

struct point4 {
  double c[4];
};

// Distance estimate of the fractal at p (at most 32 iterations).
double escape_distance(const point4& p);

struct march_result {
  bool hit;
  double distance;  // on a hit: marched distance plus twice the last estimate minus 0.001
};
// Marches from o along the unit direction v (at most 50 estimates, 10 units).
march_result march_ray(const point4& o, const point4& v);

// True when the grid step 1 / sphere_packing is positive and moves the grid
// values of -6 to 6 forward (a zero, negative, non-finite or vanishing step
// would never end the grid walk).
bool escape_packing_usable(double sphere_packing);

// The six keys (cx, cy, cz, fx, fy, fz) of a grid point in the set-up sphere
// map; false when the point lies in another slice or a key cannot be stored
// (beyond the 16-bit range, or the map's empty key).
bool escape_grid_keys(const double point[3], int16_t keys[6]);

// Walks the grid (x, y, z from -6 to 6 in steps of 1 / sphere_packing, z
// outermost, x innermost) and adds a sphere of colour (1, 1, 0) and the given
// radius to the sphere map for each grid point of the map's slice whose ray
// hits at a positive distance. The map must be set up, sphere_packing usable.
void sample_escape_grid(double sphere_packing, int32_t frame, float radius);
