#include "generator/escape_sampler.h"

#include <cmath>

#include "generator/sphere_map.h"

namespace {

constexpr double grid_start = -6.0, grid_end = 6.0;

// A grid index as a key; false when the sphere map cannot hold it (the empty key
// included), so such points are dropped as every sample is.
bool grid_key(int64_t index, int16_t& key) {
  if (index < -32768 || index >= empty_key) return false;
  key = static_cast<int16_t>(index);
  return true;
}
// Index of v at scale s: the nearest integer, halves to even.
bool grid_index(double v, double s, int64_t& index) {
  const double scaled = std::nearbyint(v * s);
  if (!(std::fabs(scaled) <= 2147483647.0)) return false;  // not finite, or far beyond any key
  index = static_cast<int64_t>(scaled);
  return true;
}

}  // namespace

bool escape_grid_keys(const double point[3], int16_t keys[6]) {
  const sphere_map_state& m = sphere_map;
  int64_t sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    int64_t coarse, fine;
    if (!grid_index(point[axis], m.coarse_scale, coarse) || !grid_key(coarse, keys[axis])) return false;
    if (!grid_index(point[axis], m.fine_scale, fine) ||
        !grid_key(fine - int64_t{m.fine_per_coarse} * coarse, keys[3 + axis]))
      return false;
    sum += coarse < 0 ? -coarse : coarse;
  }
  return m.slice_count != 0 && sum % m.slice_count == m.slice_index;
}

double escape_distance(const point4& p) {
  double z0 = p.c[0], z1 = p.c[1], z2 = p.c[2], z3 = p.c[3];
  double d0 = 1.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
  double q = 0.0;
  for (int n = 0; n < 32; ++n) {
    const double e0 = 2 * (((d0 * z0 - z1 * z1) + z2 * z2) + z3 * z3);
    const double e1 = 2 * ((z0 * d1 + d0 * z1) + (d3 * z2 - z3 * d2));
    const double e2 = 2 * ((z0 * d2 + d0 * z2) + (z3 * d1 - d3 * z1));
    const double e3 = 2 * ((z0 * d3 + d0 * z3) + (d2 * z1 - z2 * d1));
    const double y0 = p.c[0] + (((z0 * z0 - z1 * z1) + z2 * z2) + z3 * z3);
    const double y1 = p.c[1] + (2 * z0) * z1;
    const double y2 = p.c[2] + (2 * z0) * z2;
    const double y3 = p.c[3] + (2 * z0) * z3;
    z0 = y0; z1 = y1; z2 = y2; z3 = y3;
    d0 = e0; d1 = e1; d2 = e2; d3 = e3;
    q = ((z0 * z0 + z1 * z1) + z2 * z2) + z3 * z3;
    if (q > 10.0) break;
  }
  const double r = std::sqrt(q);
  return std::log(r) * (r * 0.5) / std::sqrt(((d0 * d0 + d1 * d1) + d2 * d2) + d3 * d3);
}

march_result march_ray(const point4& o, const point4& v) {
  double t = 0.0;
  for (int k = 0; k < 50; ++k) {
    point4 p;
    for (int i = 0; i < 4; ++i) p.c[i] = o.c[i] + v.c[i] * t;
    const double d = escape_distance(p);
    t = t + d;
    if (d < 0.001 || std::isnan(d)) return {true, t + (d - 0.001)};
    if (t > 10.0) return {false, t};
  }
  return {false, t};
}

bool escape_packing_usable(double sphere_packing) {
  if (!(sphere_packing > 0.0) || !std::isfinite(sphere_packing)) return false;
  const double step = 1.0 / sphere_packing;
  // The grid values of largest magnitude move least; below them every value moves.
  return grid_start + step > grid_start && grid_end - step < grid_end;
}

void sample_escape_grid(double sphere_packing, int32_t frame, float radius) {
  const double angle = frame * 0.017453292519943295;
  const double sn = std::sin(angle), cs = std::cos(angle);
  const double step = 1.0 / sphere_packing;
  const double eye[4] = {0.0, 2 * cs * sn, 2 * sn, 2 * (cs * cs)};
  int16_t keys[6];
  for (double z = grid_start; z < grid_end; z += step) {
    for (double y = grid_start; y < grid_end; y += step) {
      for (double x = grid_start; x < grid_end; x += step) {
        // Keys first: a point of another slice (or one the map cannot hold) is
        // not marched at all.
        const double grid_point[3] = {x, y, z};
        if (!escape_grid_keys(grid_point, keys)) continue;
        const double u = cs - z * sn;
        const point4 o{{x, u * sn + y * cs, z * cs + sn, u * cs - y * sn}};
        const double e1 = o.c[1] - eye[1], e2 = o.c[2] - eye[2], e3 = o.c[3] - eye[3];
        const double inverse = 1.0 / std::sqrt(((e1 * e1 + x * x) + e2 * e2) + e3 * e3);
        const point4 v{{inverse * (o.c[0] - eye[0]), inverse * e1, inverse * e2, inverse * e3}};
        const march_result hit = march_ray(o, v);
        if (hit.hit && hit.distance > 0.0)
          insert_by_keys(keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], 1.0f, 1.0f, 0.0f, radius);
      }
    }
  }
}
