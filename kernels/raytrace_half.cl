// Shared types and helpers of the sphere tracer, plus the ghost kernel.
// The distance and shadow kernels follow in instantiated copies of
// distmap.meta.cl and shadow.meta.cl, built into the same program, so only
// this file may define helpers (the copies would define them again).
//
// Banks are stored as binary16 values: a cell record is (x, y, z, radius) of
// a sphere enclosing every sphere of the cell; a sphere record is its offset
// from the cell centre (plus its radius in banks with per-sphere radii).

// Twelve 32-bit words per pixel, exchanged with the host byte for byte.
typedef struct {
  uint state;        // 0 to trace, 1 hit, 2 finished
  float distance;    // along the direction
  float weight;
  uint primary;
  float center[3];   // centre of the sphere hit
  uint sphere_index; // index of the sphere hit within its bank, breaks exact ties
  float color[3];
  float reflection;  // or background alpha for a miss
} hit_record;

typedef struct {
  uint mask;
  float point[3];
} shadow_point;

#define RAY_TO_TRACE 0u
#define RAY_HIT 1u
#define RAY_FINISHED 2u

// Cells whose enclosing spheres a ray crosses are visited nearest first; this
// many are sorted at a time (a longer list is handled in further rounds).
#define CELL_BATCH 24

// The enclosing radius of a cell is computed before its records are rounded to
// binary16, so a decoded sphere may stick out of it by a rounding step
// (at most 2^-10 of the radius); culling uses a slightly larger sphere.
inline float4 load_cell(__global const half* cells, uint c) {
  float4 cell = vload_half4(c, cells);
  cell.w *= 1.001953125f;
  return cell;
}

// The bank's bounding sphere, grown by the binary16 rounding of cell centres
// that a bank list offset moves (half a step of the largest coordinate).
inline float4 bank_bound(float4 bank) {
  float m = max(max(fabs(bank.x), fabs(bank.y)), fabs(bank.z)) + bank.w;
  bank.w = bank.w * 1.001953125f + m * 0.0009765625f;
  return bank;
}

// Centre (xyz) and radius (w) of sphere s of cell `cell`.
inline float4 load_sphere(__global const half* positions, uint s, float4 cell, int has_radius,
                          float default_radius) {
  if (has_radius) {
    float4 p = vload_half4(s, positions);
    return (float4)(cell.x + p.x, cell.y + p.y, cell.z + p.z, p.w);
  }
  float3 p = vload_half3(s, positions);
  return (float4)(cell.x + p.x, cell.y + p.y, cell.z + p.z, default_radius);
}

// Entry and exit distance of the unit-direction ray (o, d) through the sphere
// (c.xyz, c.w). The squared distance of the centre from the line is taken from
// the perpendicular vector, which keeps small spheres far away exact.
// Returns false when the line misses the sphere.
inline bool sphere_span(float3 o, float3 d, float4 c, float* t_near, float* t_far) {
  float3 oc = c.xyz - o;
  float b = dot(oc, d);
  float3 perp = oc - b * d;
  float h2 = c.w * c.w - dot(perp, perp);
  if (!(h2 >= 0.0f)) return false;
  float h = sqrt(h2);
  *t_near = b - h;
  *t_far = b + h;
  return true;
}

// Start of cell c within the sphere records.
inline uint cell_begin(__global const uint* cell_ends, uint c) { return c == 0 ? 0u : cell_ends[c - 1]; }

// Nearest hit found so far along one ray.
typedef struct {
  float t;  // distance as the hit record keeps it: along the ray's own direction
  uint index;  // sphere index, 0xffffffff for none
  float4 sphere;
  bool found;  // found in this launch
} nearest_hit;

// Tests the spheres of cell c within [first_sphere, end_sphere). A sphere
// replaces the nearest hit when it is nearer, or equally near with a lower
// index, so the result does not depend on the order of the tests.
inline void test_cell_spheres(__global const half* positions, __global const half* cells,
                              __global const uint* cell_ends, uint c, uint first_sphere,
                              uint end_sphere, float3 o, float3 d, float len, int has_radius,
                              float default_radius, nearest_hit* best) {
  float4 cell = vload_half4(c, cells);
  uint s = max(cell_begin(cell_ends, c), first_sphere);
  uint s_end = min(cell_ends[c], end_sphere);
  for (; s < s_end; ++s) {
    float4 sp = load_sphere(positions, s, cell, has_radius, default_radius);
    float sn, sf;
    if (!sphere_span(o, d, sp, &sn, &sf) || !(sn > 0.0f)) continue;
    // Compared in the record's unit, so that a hit carried over from an earlier
    // slice or bank is compared exactly as it was found.
    float t = sn / len;
    if (t < best->t || (t == best->t && s < best->index)) {
      best->t = t;
      best->index = s;
      best->sphere = sp;
      best->found = true;
    }
  }
}

// Traces one ray against spheres [first_sphere, end_sphere) held by cells
// [first_cell, last_cell], and updates the hit record when a sphere is nearer
// than the distance already there.
inline void trace_distance(__global const half* positions, __global const half* cells,
                           __global const uint* cell_ends, __global const half* extras,
                           __global const float4* origins, float4 bank, uint first_cell,
                           uint last_cell, uint first_sphere, uint end_sphere,
                           __global const float4* directions, __global hit_record* hits,
                           float4 defaults, float default_radius, int has_reflection,
                           int has_radius, int has_color) {
  size_t pixel = get_global_id(0);
  __global hit_record* hit = hits + pixel;
  uint state = hit->state;
  if (state == RAY_FINISHED) return;

  float3 dir = directions[pixel].xyz;
  float len = length(dir);
  if (!(len > 0.0f)) return;
  float3 d = dir / len;
  float3 o = origins[pixel].xyz;
  nearest_hit best;
  best.t = hit->distance;
  best.index = state == RAY_HIT ? hit->sphere_index : 0xffffffffu;
  best.sphere = (float4)(0.0f);
  best.found = false;

#ifdef DISTMAP_BRUTE_FORCE
  // Every sphere of the range, no culling: the reference for speed comparisons.
  (void)bank;
  for (uint c = first_cell; c <= last_cell; ++c)
    test_cell_spheres(positions, cells, cell_ends, c, first_sphere, end_sphere, o, d, len,
                      has_radius, default_radius, &best);
#else
  // Culling works along the unit direction, with a little room for rounding.
  float limit = best.t * len * 1.0001f;
  float tn, tf;
  if (!sphere_span(o, d, bank_bound(bank), &tn, &tf) || tf < 0.0f || tn > limit) return;

  // Cells whose enclosing sphere the ray enters before the nearest hit so far
  // are visited nearest first, CELL_BATCH at a time, sorted by (entry, index);
  // the first cell entered beyond the nearest hit ends the search.
  float batch_t[CELL_BATCH];
  uint batch_c[CELL_BATCH];
  float done_t = -INFINITY;  // cells up to this key were handled by earlier rounds
  uint done_c = 0;
  bool any_done = false;
  for (;;) {
    int n = 0;
    bool overflow = false;
    for (uint c = first_cell; c <= last_cell; ++c) {
      float cn, cf;
      if (!sphere_span(o, d, load_cell(cells, c), &cn, &cf) || cf < 0.0f || cn > limit) continue;
      if (any_done && (cn < done_t || (cn == done_t && c <= done_c))) continue;
      if (n == CELL_BATCH) {
        overflow = true;
        if (cn > batch_t[n - 1] || (cn == batch_t[n - 1] && c > batch_c[n - 1])) continue;
        --n;
      }
      int i = n;
      while (i > 0 && (batch_t[i - 1] > cn || (batch_t[i - 1] == cn && batch_c[i - 1] > c))) {
        batch_t[i] = batch_t[i - 1];
        batch_c[i] = batch_c[i - 1];
        --i;
      }
      batch_t[i] = cn;
      batch_c[i] = c;
      ++n;
    }
    bool finished = false;
    for (int i = 0; i < n; ++i) {
      if (batch_t[i] > limit) {
        finished = true;
        break;
      }
      test_cell_spheres(positions, cells, cell_ends, batch_c[i], first_sphere, end_sphere, o, d,
                        len, has_radius, default_radius, &best);
      limit = best.t * len * 1.0001f;
    }
    if (finished || !overflow) break;
    done_t = batch_t[n - 1];
    done_c = batch_c[n - 1];
    any_done = true;
  }
#endif
  if (!best.found) return;

  uint found = best.index;
  float4 material = defaults;
  if (has_color || has_reflection) {
    uint k2 = (has_color ? 3u : 0u) + (has_reflection ? 1u : 0u);
    uint e = found * k2;
    if (has_color) {
      material.x = vload_half(e, extras);
      material.y = vload_half(e + 1, extras);
      material.z = vload_half(e + 2, extras);
      e += 3;
    }
    if (has_reflection) material.w = vload_half(e, extras);
  }
  hit->state = RAY_HIT;
  hit->distance = best.t;
  hit->center[0] = best.sphere.x;
  hit->center[1] = best.sphere.y;
  hit->center[2] = best.sphere.z;
  hit->sphere_index = found;
  hit->color[0] = material.x;
  hit->color[1] = material.y;
  hit->color[2] = material.z;
  hit->reflection = material.w;
}

// Sets mask_bit of the shadow point when a sphere of the range lies on the
// segment from the point to the light. Masks already holding the bit are done.
inline void trace_shadow(__global const half* positions, __global const half* cells,
                         __global const uint* cell_ends, float4 bank, uint first_cell,
                         uint last_cell, uint first_sphere, uint end_sphere, float4 light,
                         uint mask_bit, __global shadow_point* points, float default_radius,
                         int has_radius) {
  size_t id = get_global_id(0);
  __global shadow_point* sp = points + id;
  if (sp->mask & mask_bit) return;
  float3 o = (float3)(sp->point[0], sp->point[1], sp->point[2]);
  float3 to_light = light.xyz - o;
  float seg = length(to_light);
  if (!(seg > 0.0f)) return;
  float3 d = to_light / seg;

  float tn, tf;
  if (!sphere_span(o, d, bank_bound(bank), &tn, &tf) || tf <= 0.0f || tn >= seg) return;
  for (uint c = first_cell; c <= last_cell; ++c) {
    float4 cell = load_cell(cells, c);
    float cn, cf;
    if (sphere_span(o, d, cell, &cn, &cf) && cf > 0.0f && cn < seg) {
      uint s = max(cell_begin(cell_ends, c), first_sphere);
      uint s_end = min(cell_ends[c], end_sphere);
      for (; s < s_end; ++s) {
        float4 sph = load_sphere(positions, s, cell, has_radius, default_radius);
        float sn, sf;
        // The point sits just outside the surface it lies on; a sphere blocks
        // when the segment enters it in front of the light.
        if (sphere_span(o, d, sph, &sn, &sf) && sn > 0.0f && sn < seg) {
          sp->mask |= mask_bit;
          return;
        }
      }
    }
  }
}

// Ghost image: every cell whose enclosing sphere the camera ray crosses adds
// its spheres of the range, weighted by the share of the cell's diameter that
// the ray runs through. Reads only cells and cell ends, so it works for banks
// of every flag combination.
__kernel void ghostmap(__global const half* positions, __global const half* cells,
                       __global const uint* cell_ends, __global const half* extras,
                       const float4 camera, const float4 bank, const uint mode,
                       const uint first_cell, const uint last_cell, const uint first_sphere,
                       const uint end_sphere, __global const float4* directions,
                       __global const float4* ghost_in, __global float4* ghost_out) {
  (void)positions;
  (void)extras;
  (void)mode;
  size_t pixel = get_global_id(0);
  float4 acc = ghost_in[pixel];
  float3 dir = directions[pixel].xyz;
  float len = length(dir);
  if (len > 0.0f) {
    float3 d = dir / len;
    float3 o = camera.xyz;
    float tn, tf;
    if (sphere_span(o, d, bank_bound(bank), &tn, &tf) && tf > 0.0f) {
      for (uint c = first_cell; c <= last_cell; ++c) {
        float4 cell = load_cell(cells, c);
        float cn, cf;
        if (sphere_span(o, d, cell, &cn, &cf) && cf > 0.0f && cell.w > 0.0f) {
          uint s = max(cell_begin(cell_ends, c), first_sphere);
          uint s_end = min(cell_ends[c], end_sphere);
          if (s_end > s) {
            float chord = cf - max(cn, 0.0f);
            float w = (float)(s_end - s) * chord / (2.0f * cell.w);
            acc += (float4)(w, w, w, w);
          }
        }
      }
    }
  }
  ghost_out[pixel] = acc;
}
