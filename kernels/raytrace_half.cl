// Shared types and helpers of the sphere tracer, plus the ghost kernel.
// The distance and shadow kernels follow in instantiated copies of
// distmap.meta.cl and shadow.meta.cl, built into the same program, so only
// this file may define helpers (the copies would define them again).
//
// Banks are stored as binary16 values: a cell record is (x, y, z, radius) of
// a sphere enclosing every sphere of the cell; a sphere record is its offset
// from the cell centre (plus its radius in banks with per-sphere radii).
//
// How the distance and shadow kernels avoid work:
// - a ray that misses the bank's bounding sphere, or meets it only beyond its
//   nearest hit so far, does nothing;
// - work-items form blocks of BLOCK consecutive items (neighbouring pixels:
//   pixels are handed out in 8 x 8 tiles); one item per block bounds the
//   block's rays by a cone and lists the cells that the cone reaches, so each
//   ray looks only at the listed cells instead of every cell of the bank;
// - a ray visits its cells nearest first and stops at the first cell entered
//   beyond its nearest hit; spheres are tested only in cells it reaches.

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

// Work-items per block sharing one cell list, the most blocks of a work-group,
// and the length of a block's cell list (a longer one is handled in chunks;
// the lists of a work-group take 32 KiB of local memory).
#define BLOCK 64
#define MAX_BLOCKS 64
#define LIST_LENGTH 128

// Cells whose enclosing spheres a ray crosses are visited nearest first; this
// many are sorted at a time (more are handled in further rounds).
#define CELL_BATCH 16

#define NO_SPHERE 0xffffffffu

// The enclosing radius of a cell is computed before its records are rounded to
// binary16, so a decoded sphere may stick out of it by a rounding step: at
// most 2^-10 of the radius, or a few 1e-8 for spheres of subnormal size, whose
// steps are fixed. Culling uses a slightly larger sphere.
inline float4 load_cell(__global const half* cells, uint c) {
  float4 cell = vload_half4(c, cells);
  cell.w = cell.w * 1.001953125f + 0x1p-23f;
  return cell;
}

// The bank's bounding sphere, grown like the cells and by the binary16
// rounding of cell centres that a bank list offset moves (half a step of the
// largest coordinate).
inline float4 bank_bound(float4 bank) {
  float m = max(max(fabs(bank.x), fabs(bank.y)), fabs(bank.z)) + bank.w;
  bank.w = bank.w * 1.001953125f + m * 0.0009765625f + 0x1p-23f;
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
// Returns false when the line misses the sphere. A sphere whose radius is not
// positive has no surface: the writer's cell bounds leave such spheres out, so
// tracing them as spheres of the absolute radius would depend on the culling.
inline bool sphere_span(float3 o, float3 d, float4 c, float* t_near, float* t_far) {
  if (!(c.w > 0.0f)) return false;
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

// Pixel of work-item `id`: pixels are handed out in 8 x 8 tiles, row of tiles
// by row of tiles (narrower tiles at the right edge, lower ones at the bottom),
// so that consecutive work-items look at neighbouring pixels. Without the
// picture size (the build's WIDTH and HEIGHT do not match the launch) work-item
// and pixel are the same.
inline uint pixel_of(uint id, uint count) {
#if defined(WIDTH) && defined(HEIGHT) && WIDTH > 0 && HEIGHT > 0
  const uint w = WIDTH, h = HEIGHT;
  if (w * h != count) return id;
  uint tile_row = id / (8u * w);
  uint row0 = tile_row * 8u;
  uint rows = min(8u, h - row0);
  uint off = id - row0 * w;
  uint full = w / 8u;
  uint t = off / (8u * rows);
  if (t < full) {
    uint local_id = off - t * 8u * rows;
    return (row0 + local_id / 8u) * w + t * 8u + local_id % 8u;
  }
  uint rest = w - full * 8u;
  uint local_id = off - full * 8u * rows;
  return (row0 + local_id / rest) * w + full * 8u + local_id % rest;
#else
  (void)count;
  return id;
#endif
}

// A cone that holds every ray of a block: apex, unit axis, cosine and sine of
// the half angle; `spread` is how far any ray's origin lies from the apex,
// `reach` how far from the apex the block's rays still matter.
typedef struct {
  float3 apex;
  float3 axis;
  float cos_angle, sin_angle;
  float spread;
  float reach;
} ray_cone;

// Sums over a block's rays from which the cone's apex and axis are made.
typedef struct {
  float3 origin_sum;
  float3 direction_sum;
  float count;
} cone_sums;

// Whether any ray of the cone can reach the sphere (c.xyz, c.w).
inline bool cone_reaches(const ray_cone* k, float4 c) {
  float3 v = c.xyz - k->apex;
  float vl = length(v);
  float r = c.w + k->spread + 1e-5f * vl + 1e-6f;
  if (vl - r > k->reach) return false;
  float a = dot(v, k->axis);
  // A centre within the half angle of the axis lies inside the cone. Rays
  // that spread over more than a right angle (reflections, segments around a
  // light among the spheres) make cones wider than a half space, where the
  // side test below would take points near the axis for points behind the apex.
  if (a >= vl * k->cos_angle) return true;
  float p = length(v - a * k->axis);
  // Outside: distance to the cone's side, or to its apex when that is nearer.
  float to_cone = (a * k->cos_angle + p * k->sin_angle > 0.0f)
                      ? p * k->cos_angle - a * k->sin_angle
                      : vl;
  return to_cone <= r;
}

// Lists, from cell *next on, the cells the cone reaches, until the list is
// full or last_cell was looked at; *next becomes the first cell not looked at.
inline uint list_cells(const ray_cone* k, __global const half* cells, uint* next, uint last_cell,
                       __local uint* list) {
  uint n = 0;
  uint c = *next;
  for (; c <= last_cell && n < LIST_LENGTH; ++c)
    if (cone_reaches(k, load_cell(cells, c))) list[n++] = c;
  *next = c;
  return n;
}

// Starts the cone from the sums: apex at the mean origin, axis along the mean
// direction; cone_take then widens it ray by ray.
inline void cone_axis(ray_cone* k, const cone_sums* s) {
  k->apex = s->origin_sum / s->count;
  float dl = length(s->direction_sum);
  k->axis = dl > 0.0f ? s->direction_sum / dl : (float3)(0.0f, 0.0f, 1.0f);
  k->cos_angle = 1.0f;
  k->spread = 0.0f;
  k->reach = 0.0f;
}

// Widens the cone to hold the ray (o, d) up to the distance len.
inline void cone_take(ray_cone* k, float3 o, float3 d, float len) {
  k->cos_angle = min(k->cos_angle, dot(d, k->axis));
  float s = length(o - k->apex);
  k->spread = max(k->spread, s);
  k->reach = max(k->reach, s + len);
}

// Fixes the half angle with a little room for rounding.
inline void cone_close(ray_cone* k) {
  k->cos_angle = max(k->cos_angle - 1e-5f, -1.0f);
  k->sin_angle = sqrt(max(0.0f, 1.0f - k->cos_angle * k->cos_angle));
}

// A block's cone in local memory: three float4 per block.
inline void store_cone(const ray_cone* k, __local float4* at) {
  at[0] = (float4)(k->apex, k->spread);
  at[1] = (float4)(k->axis, k->reach);
  at[2] = (float4)(k->cos_angle, k->sin_angle, 0.0f, 0.0f);
}

inline ray_cone load_cone(__local const float4* at) {
  ray_cone k;
  k.apex = at[0].xyz;
  k.spread = at[0].w;
  k.axis = at[1].xyz;
  k.reach = at[1].w;
  k.cos_angle = at[2].x;
  k.sin_angle = at[2].y;
  return k;
}

// A work-group is cut into blocks of BLOCK items; each block shares one cone and
// one list of the cells that cone reaches. The last block takes every item
// beyond the others (larger work-groups than the lists were made for only bound
// it less tightly).
typedef struct {
  uint local_id, block, block_first, block_end;
  __local uint* list;
} cell_block;

inline cell_block block_of_item(__local uint* lists) {
  cell_block b;
  b.local_id = (uint)get_local_id(0);
  const uint local_size = (uint)get_local_size(0);
  b.block = min(b.local_id / BLOCK, (uint)MAX_BLOCKS - 1u);
  b.block_first = b.block * BLOCK;
  b.block_end = b.block == MAX_BLOCKS - 1 ? local_size : min(b.block_first + BLOCK, local_size);
  b.list = lists + b.block * LIST_LENGTH;
  return b;
}

// The block's first item lists the next chunk of cells its cone reaches. Every
// item of the group must call it: it ends with a barrier.
inline void list_next_cells(const cell_block* b, __local float4* cones, __local uint* block_next,
                            __local uint* block_count, __global const half* cells, uint last_cell,
                            __local uint* cells_left) {
  if (b->local_id == b->block_first) {
    uint next = block_next[b->block];
    ray_cone cone = load_cone(cones + 3 * b->block);
    block_count[b->block] = next <= last_cell ? list_cells(&cone, cells, &next, last_cell, b->list) : 0;
    block_next[b->block] = next;
  }
  if (b->local_id == 0) *cells_left = 0;
  barrier(CLK_LOCAL_MEM_FENCE);
}

// After a chunk: whether any block of the group has cells left. Every item of
// the group must call it.
inline bool cells_left_in_group(const cell_block* b, __local uint* block_next, uint last_cell,
                                __local uint* cells_left) {
  if (b->local_id == b->block_first && block_next[b->block] <= last_cell) *cells_left = 1;
  barrier(CLK_LOCAL_MEM_FENCE);
  const uint more = *cells_left;
  barrier(CLK_LOCAL_MEM_FENCE);
  return more != 0;
}

// ---------------------------------------------------------------------------
// Distance kernels

// Nearest hit found so far along one ray.
typedef struct {
  float t;     // distance as the hit record keeps it: along the ray's own direction
  uint index;  // sphere index, NO_SPHERE for none
  float4 sphere;
  bool found;  // found in this launch
} nearest_hit;

// One ray of a distance launch.
typedef struct {
  uint pixel;
  float3 o, d;  // origin, unit direction
  float len;    // length of the direction as stored
  bool active;  // still to be traced against this bank
  nearest_hit best;
} distance_ray;

// Culling works along the unit direction, with a little room for rounding.
inline float search_limit(const distance_ray* r) { return r->best.t * r->len * 1.0001f; }

inline void load_distance_ray(distance_ray* r, uint id, uint count, float4 bank,
                              __global const float4* origins, __global const float4* directions,
                              __global const hit_record* hits) {
  r->pixel = pixel_of(id, count);
  __global const hit_record* hit = hits + r->pixel;
  uint state = hit->state;
  r->best.t = hit->distance;
  r->best.index = state == RAY_HIT ? hit->sphere_index : NO_SPHERE;
  r->best.sphere = (float4)(0.0f);
  r->best.found = false;
  float3 dir = directions[r->pixel].xyz;
  r->len = length(dir);
  r->d = dir / r->len;
  r->o = origins[r->pixel].xyz;
  r->active = false;
  if (state == RAY_FINISHED || !(r->len > 0.0f)) return;
  float tn, tf;
  r->active = sphere_span(r->o, r->d, bank_bound(bank), &tn, &tf) && tf >= 0.0f &&
              tn <= search_limit(r);
}

// Tests the spheres of cell c within [first_sphere, end_sphere). A sphere
// replaces the nearest hit when it is nearer, or equally near with a lower
// index, so the result does not depend on the order of the tests.
inline void test_cell_spheres(__global const half* positions, __global const half* cells,
                              __global const uint* cell_ends, uint c, uint first_sphere,
                              uint end_sphere, distance_ray* r, int has_radius,
                              float default_radius) {
  float4 cell = vload_half4(c, cells);
  uint s = max(cell_begin(cell_ends, c), first_sphere);
  uint s_end = min(cell_ends[c], end_sphere);
  for (; s < s_end; ++s) {
    float4 sp = load_sphere(positions, s, cell, has_radius, default_radius);
    float sn, sf;
    if (!sphere_span(r->o, r->d, sp, &sn, &sf) || !(sn > 0.0f)) continue;
    // Compared in the record's unit, so that a hit carried over from an earlier
    // slice or bank is compared exactly as it was found.
    float t = sn / r->len;
    if (t < r->best.t || (t == r->best.t && s < r->best.index)) {
      r->best.t = t;
      r->best.index = s;
      r->best.sphere = sp;
      r->best.found = true;
    }
  }
}

// Traces the ray through the listed cells, nearest cell first, sorted
// CELL_BATCH at a time by (entry distance, index).
inline void trace_cells(__global const half* positions, __global const half* cells,
                        __global const uint* cell_ends, __local const uint* list, uint count,
                        uint first_sphere, uint end_sphere, distance_ray* r, int has_radius,
                        float default_radius) {
  float batch_t[CELL_BATCH];
  uint batch_c[CELL_BATCH];
  float done_t = -INFINITY;  // cells up to this key were handled by earlier rounds
  uint done_c = 0;
  bool any_done = false;
  float limit = search_limit(r);
  for (;;) {
    int n = 0;
    bool overflow = false;
    for (uint i = 0; i < count; ++i) {
      uint c = list[i];
      float cn, cf;
      if (!sphere_span(r->o, r->d, load_cell(cells, c), &cn, &cf) || cf < 0.0f || cn > limit)
        continue;
      if (any_done && (cn < done_t || (cn == done_t && c <= done_c))) continue;
      if (n == CELL_BATCH) {
        overflow = true;
        if (cn > batch_t[n - 1] || (cn == batch_t[n - 1] && c > batch_c[n - 1])) continue;
        --n;
      }
      int j = n;
      while (j > 0 && (batch_t[j - 1] > cn || (batch_t[j - 1] == cn && batch_c[j - 1] > c))) {
        batch_t[j] = batch_t[j - 1];
        batch_c[j] = batch_c[j - 1];
        --j;
      }
      batch_t[j] = cn;
      batch_c[j] = c;
      ++n;
    }
    bool finished = false;
    for (int j = 0; j < n; ++j) {
      if (batch_t[j] > limit) {
        finished = true;
        break;
      }
      test_cell_spheres(positions, cells, cell_ends, batch_c[j], first_sphere, end_sphere, r,
                        has_radius, default_radius);
      limit = search_limit(r);
    }
    if (finished || !overflow) break;
    done_t = batch_t[n - 1];
    done_c = batch_c[n - 1];
    any_done = true;
  }
}

inline void store_hit(const distance_ray* r, __global hit_record* hits, __global const half* extras,
                      float4 defaults, int has_reflection, int has_color) {
  if (!r->best.found) return;
  uint found = r->best.index;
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
  __global hit_record* hit = hits + r->pixel;
  hit->state = RAY_HIT;
  hit->distance = r->best.t;
  hit->center[0] = r->best.sphere.x;
  hit->center[1] = r->best.sphere.y;
  hit->center[2] = r->best.sphere.z;
  hit->sphere_index = found;
  hit->color[0] = material.x;
  hit->color[1] = material.y;
  hit->color[2] = material.z;
  hit->reflection = material.w;
}

// The whole distance kernel. The local arrays come from the kernel (OpenCL
// allows them only there): a cell list per block, the blocks' scan positions
// and list lengths, and a flag telling whether any block has cells left.
inline void trace_distance(__global const half* positions, __global const half* cells,
                           __global const uint* cell_ends, __global const half* extras,
                           __global const float4* origins, float4 bank, uint first_cell,
                           uint last_cell, uint first_sphere, uint end_sphere,
                           __global const float4* directions, __global hit_record* hits,
                           float4 defaults, float default_radius, int has_reflection,
                           int has_radius, int has_color, __local uint* lists,
                           __local float4* cones, __local uint* block_next,
                           __local uint* block_count, __local uint* cells_left) {
  const uint count = (uint)get_global_size(0);
  distance_ray r;
  load_distance_ray(&r, (uint)get_global_id(0), count, bank, origins, directions, hits);

#ifdef DISTMAP_BRUTE_FORCE
  // Every sphere of the range, no culling: the reference for speed comparisons.
  (void)lists;
  (void)cones;
  (void)block_next;
  (void)block_count;
  (void)cells_left;
  if (r.pixel < count && hits[r.pixel].state != RAY_FINISHED && r.len > 0.0f)
    for (uint c = first_cell; c <= last_cell; ++c)
      test_cell_spheres(positions, cells, cell_ends, c, first_sphere, end_sphere, &r, has_radius,
                        default_radius);
  store_hit(&r, hits, extras, defaults, has_reflection, has_color);
#else
  const cell_block b = block_of_item(lists);
  const uint local_id = b.local_id, block = b.block, block_first = b.block_first;
  __local uint* list = b.list;

  // Only local memory carries the block's cone and scan position from one
  // chunk of its cell list to the next.
  if (local_id == block_first) {
    ray_cone cone;
    // The block's first item bounds the block's active rays by a cone.
    const uint group_first = (uint)get_global_id(0) - local_id;
    const uint items = b.block_end - block_first;
    cone_sums sums = {(float3)(0.0f), (float3)(0.0f), 0.0f};
    for (uint i = 0; i < items; ++i) {
      distance_ray q;
      load_distance_ray(&q, group_first + block_first + i, count, bank, origins, directions, hits);
      if (!q.active) continue;
      sums.origin_sum += q.o;
      sums.direction_sum += q.d;
      sums.count += 1.0f;
    }
    block_next[block] = first_cell;
    if (sums.count == 0.0f) {
      block_next[block] = last_cell + 1;  // nothing to trace in this block
    } else {
      cone_axis(&cone, &sums);
      for (uint i = 0; i < items; ++i) {
        distance_ray q;
        load_distance_ray(&q, group_first + block_first + i, count, bank, origins, directions,
                          hits);
        if (q.active) cone_take(&cone, q.o, q.d, search_limit(&q));
      }
      cone_close(&cone);
      store_cone(&cone, cones + 3 * block);
    }
  }
  do {
    list_next_cells(&b, cones, block_next, block_count, cells, last_cell, cells_left);
    if (r.active)
      trace_cells(positions, cells, cell_ends, list, block_count[block], first_sphere,
                  end_sphere, &r, has_radius, default_radius);
  } while (cells_left_in_group(&b, block_next, last_cell, cells_left));
  store_hit(&r, hits, extras, defaults, has_reflection, has_color);
#endif
}

// ---------------------------------------------------------------------------
// Shadow kernels

// One shadow point of a launch: the segment from the point to the light.
typedef struct {
  float3 o, d;  // the point, unit direction to the light
  float seg;    // distance to the light
  bool active;  // not yet blocked, and the segment meets the bank
} shadow_ray;

inline void load_shadow_ray(shadow_ray* r, uint id, float4 bank, float4 light, uint mask_bit,
                            __global const shadow_point* points) {
  __global const shadow_point* sp = points + id;
  r->o = (float3)(sp->point[0], sp->point[1], sp->point[2]);
  float3 to_light = light.xyz - r->o;
  r->seg = length(to_light);
  r->d = to_light / r->seg;
  r->active = false;
  if ((sp->mask & mask_bit) || !(r->seg > 0.0f)) return;
  float tn, tf;
  r->active = sphere_span(r->o, r->d, bank_bound(bank), &tn, &tf) && tf > 0.0f && tn < r->seg;
}

// Whether a sphere of cell c within [first_sphere, end_sphere) lies on the
// segment. The point sits just outside the surface it lies on; a sphere blocks
// when the segment enters it in front of the light.
inline bool cell_blocks(__global const half* positions, __global const half* cells,
                        __global const uint* cell_ends, uint c, uint first_sphere,
                        uint end_sphere, const shadow_ray* r, int has_radius,
                        float default_radius) {
  float4 cell = vload_half4(c, cells);
  uint s = max(cell_begin(cell_ends, c), first_sphere);
  uint s_end = min(cell_ends[c], end_sphere);
  for (; s < s_end; ++s) {
    float4 sph = load_sphere(positions, s, cell, has_radius, default_radius);
    float sn, sf;
    if (sphere_span(r->o, r->d, sph, &sn, &sf) && sn > 0.0f && sn < r->seg) return true;
  }
  return false;
}

// Whether a sphere of the listed cells lies on the segment; cells whose
// enclosing sphere the segment misses are skipped.
inline bool segment_blocked(__global const half* positions, __global const half* cells,
                            __global const uint* cell_ends, __local const uint* list, uint count,
                            uint first_sphere, uint end_sphere, const shadow_ray* r,
                            int has_radius, float default_radius) {
  for (uint i = 0; i < count; ++i) {
    uint c = list[i];
    float cn, cf;
    if (!sphere_span(r->o, r->d, load_cell(cells, c), &cn, &cf) || cf <= 0.0f || cn >= r->seg)
      continue;
    if (cell_blocks(positions, cells, cell_ends, c, first_sphere, end_sphere, r, has_radius,
                    default_radius))
      return true;
  }
  return false;
}

// Sets mask_bit of every shadow point that a sphere of the range hides from
// the light. Masks already holding the bit are left alone.
inline void trace_shadow(__global const half* positions, __global const half* cells,
                         __global const uint* cell_ends, float4 bank, uint first_cell,
                         uint last_cell, uint first_sphere, uint end_sphere, float4 light,
                         uint mask_bit, __global shadow_point* points, float default_radius,
                         int has_radius, __local uint* lists, __local float4* cones,
                         __local uint* block_next, __local uint* block_count,
                         __local uint* cells_left) {
  const uint id = (uint)get_global_id(0);
  shadow_ray r;
  load_shadow_ray(&r, id, bank, light, mask_bit, points);
  bool blocked = false;

#ifdef SHADOW_BRUTE_FORCE
  // Every cell of the range, no culling: the reference the culling must match.
  (void)lists;
  (void)cones;
  (void)block_next;
  (void)block_count;
  (void)cells_left;
  if (!(points[id].mask & mask_bit) && r.seg > 0.0f)
    for (uint c = first_cell; c <= last_cell && !blocked; ++c)
      blocked = cell_blocks(positions, cells, cell_ends, c, first_sphere, end_sphere, &r,
                            has_radius, default_radius);
#else

  const cell_block b = block_of_item(lists);
  const uint local_id = b.local_id, block = b.block, block_first = b.block_first;
  __local uint* list = b.list;

  // All segments of a block end at the light: the cone has its apex there.
  // Only local memory carries the block's cone and scan position from one
  // chunk of its cell list to the next.
  if (local_id == block_first) {
    ray_cone cone;
    const uint group_first = id - local_id;
    const uint items = b.block_end - block_first;
    cone_sums sums = {(float3)(0.0f), (float3)(0.0f), 0.0f};
    for (uint i = 0; i < items; ++i) {
      shadow_ray q;
      load_shadow_ray(&q, group_first + block_first + i, bank, light, mask_bit, points);
      if (!q.active) continue;
      sums.direction_sum -= q.d;
      sums.count += 1.0f;
    }
    block_next[block] = first_cell;
    if (sums.count == 0.0f) {
      block_next[block] = last_cell + 1;
    } else {
      sums.origin_sum = light.xyz * sums.count;
      cone_axis(&cone, &sums);
      for (uint i = 0; i < items; ++i) {
        shadow_ray q;
        load_shadow_ray(&q, group_first + block_first + i, bank, light, mask_bit, points);
        if (q.active) cone_take(&cone, light.xyz, -q.d, q.seg);
      }
      cone_close(&cone);
      store_cone(&cone, cones + 3 * block);
    }
  }
  do {
    list_next_cells(&b, cones, block_next, block_count, cells, last_cell, cells_left);
    if (r.active && !blocked)
      blocked = segment_blocked(positions, cells, cell_ends, list, block_count[block],
                                first_sphere, end_sphere, &r, has_radius, default_radius);
  } while (cells_left_in_group(&b, block_next, last_cell, cells_left));
#endif
  if (blocked) points[id].mask |= mask_bit;
}

// ---------------------------------------------------------------------------
// Ghost kernel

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
