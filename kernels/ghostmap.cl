// Ghost kernel: a see-through picture of the spheres. Every sphere that a
// camera ray passes through adds its colour times the length of the ray inside
// it (the part in front of the camera) to the pixel's red, green and blue, and
// that length to its alpha; the host carries the sums over slices, banks and
// antialias samples and scales each sample by its largest alpha.
//
// Kept apart from the distance and shadow kernels and in plain C (scalars and
// small structs, helpers of its own), so that it does not depend on how they
// are built. Bank records as written by the generator: a cell record is x, y,
// z and an enclosing radius (binary16); a sphere record is the offset from its
// cell centre, then the radius when the bank has per-sphere radii; an extra
// record is red, green, blue when the bank has colours, then the reflection
// when it has reflections.

#define GHOST_HAS_REFLECTION 1u
#define GHOST_HAS_RADIUS 2u
#define GHOST_HAS_COLOR 4u

typedef struct {
  float x, y, z;
} ghost_vec;

inline float ghost_dot(ghost_vec a, ghost_vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Length of the ray (o, unit d) inside the sphere (c, radius) beyond the
// origin; 0 when it misses, only grazes it, or the sphere lies behind. The
// squared distance of the centre from the line is taken from the perpendicular
// vector, which keeps small spheres far away exact.
inline float ghost_chord(ghost_vec o, ghost_vec d, ghost_vec c, float radius) {
  if (!(radius > 0.0f)) return 0.0f;
  ghost_vec oc = {c.x - o.x, c.y - o.y, c.z - o.z};
  float b = ghost_dot(oc, d);
  ghost_vec perp = {oc.x - b * d.x, oc.y - b * d.y, oc.z - b * d.z};
  float h2 = radius * radius - ghost_dot(perp, perp);
  if (!(h2 > 0.0f)) return 0.0f;
  float h = sqrt(h2);
  float t_near = b - h;
  float t_far = b + h;
  if (!(t_far > 0.0f)) return 0.0f;
  return t_far - (t_near > 0.0f ? t_near : 0.0f);
}

inline float ghost_half(__global const half* p, uint index) { return vload_half(index, p); }

// Enclosing sphere of cell c, grown by the binary16 rounding of the sphere
// records (the cell radius was computed before they were rounded).
inline float ghost_cell_reach(__global const half* cells, uint c) {
  return ghost_half(cells, 4u * c + 3u) * 1.001953125f + 0x1p-23f;
}

__kernel void ghostmap(__global const half* positions, __global const half* cells,
                       __global const uint* cell_ends, __global const half* extras,
                       const float4 camera, const float4 bank, const uint flags,
                       const uint first_cell, const uint last_cell, const uint first_sphere,
                       const uint end_sphere, __global const float4* directions,
                       __global const float4* ghost_in, __global float4* ghost_out,
                       const float4 defaults, const float default_radius) {
  const uint pixel = (uint)get_global_id(0);
  const float4 before = ghost_in[pixel];
  float red = before.x, green = before.y, blue = before.z, alpha = before.w;
  const float4 dir = directions[pixel];
  const ghost_vec o = {camera.x, camera.y, camera.z};
  const ghost_vec d = {dir.x, dir.y, dir.z};
  const uint has_radius = (flags & GHOST_HAS_RADIUS) != 0u;
  const uint has_color = (flags & GHOST_HAS_COLOR) != 0u;
  const uint sphere_stride = 3u + has_radius;
  const uint extra_stride = 3u * has_color + ((flags & GHOST_HAS_REFLECTION) != 0u ? 1u : 0u);

  // The bank's bounding sphere, grown like the cells and by the rounding of
  // cell centres that a bank list offset moves.
  const ghost_vec bank_centre = {bank.x, bank.y, bank.z};
  const float bank_extent = fmax(fmax(fabs(bank.x), fabs(bank.y)), fabs(bank.z)) + bank.w;
  const float bank_reach = bank.w * 1.001953125f + bank_extent * 0.0009765625f + 0x1p-23f;
  if (ghost_chord(o, d, bank_centre, bank_reach) > 0.0f) {
    for (uint c = first_cell; c <= last_cell; ++c) {
      const ghost_vec cell = {ghost_half(cells, 4u * c), ghost_half(cells, 4u * c + 1u),
                              ghost_half(cells, 4u * c + 2u)};
      if (!(ghost_chord(o, d, cell, ghost_cell_reach(cells, c)) > 0.0f)) continue;
      const uint cell_first = c == 0u ? 0u : cell_ends[c - 1u];
      const uint begin = cell_first > first_sphere ? cell_first : first_sphere;
      const uint end = cell_ends[c] < end_sphere ? cell_ends[c] : end_sphere;
      for (uint s = begin; s < end; ++s) {
        const uint at = s * sphere_stride;
        const ghost_vec centre = {cell.x + ghost_half(positions, at),
                                  cell.y + ghost_half(positions, at + 1u),
                                  cell.z + ghost_half(positions, at + 2u)};
        const float radius = has_radius ? ghost_half(positions, at + 3u) : default_radius;
        const float inside = ghost_chord(o, d, centre, radius);
        if (!(inside > 0.0f)) continue;
        float r = defaults.x, g = defaults.y, b = defaults.z;
        if (has_color) {
          const uint e = s * extra_stride;
          r = ghost_half(extras, e);
          g = ghost_half(extras, e + 1u);
          b = ghost_half(extras, e + 2u);
        }
        red += r * inside;
        green += g * inside;
        blue += b * inside;
        alpha += inside;
      }
    }
  }
  ghost_out[pixel] = (float4)(red, green, blue, alpha);
}
