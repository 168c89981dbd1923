// Shared types and helpers of the sphere tracer, and the distance and shadow
// tracing. In OpenCL the distance and shadow kernels follow in instantiated
// copies of distmap.meta.cl and shadow.meta.cl, built into the same program,
// so only this file may define helpers (the copies would define them again).
//
// The same text is compiled three ways: as OpenCL C (the definitions just
// below), by nvcc into kernel.ptx and as C++ into the tests' stand-in CUDA
// driver; for the last two, kernel_portability.h supplies the same names
// before this file is included. Every multiply-add is written out with FMA and
// nothing else is contracted, so each item computes bit for bit the same
// values wherever it runs.
//
// Banks are stored as binary16 values: a cell record is (x, y, z, radius) of
// a sphere enclosing every sphere of the cell; a sphere record is its offset
// from the cell centre (plus its radius in banks with per-sphere radii).
//
// How the distance and shadow kernels avoid work:
// - a ray that misses the bank's bounding sphere, or meets it only beyond its
//   nearest hit so far, does nothing;
// - when a bank is loaded, the host splits each cell's spheres into groups
//   close together, each with a bounding sphere, decodes them, and gathers
//   the cells into blocks with bounds (one more buffer, after the kernels'
//   own arguments);
// - work-items form work-groups of neighbouring rays (pixels are handed out in
//   8 x 8 tiles, shadow points come ordered in space); the group lists the
//   cells its rays can reach, passing over whole blocks, nearest first, and
//   for distance rays each part of the group gathers the sphere groups it
//   can reach into local memory (see "Work-groups"); a ray then looks only
//   at the cells, groups and spheres whose bounds its own line meets;
// - each part of the group stops taking cells beyond the nearest hits its rays
//   have found;
// - the loops over many cells, groups or spheres are written in scalars
//   without branches (a separate pass handles the rare outcome), so that a
//   compiler that runs work-items one after the other on a CPU can still test
//   several of them at once with vector instructions.

#ifdef __OPENCL_VERSION__
#pragma OPENCL FP_CONTRACT OFF
#define KERNEL __kernel
#define KERNEL_FUNCTION inline
#define GLOBAL __global
#define LOCAL __local
// A work-group's shared record, declared in a kernel's body.
#define LOCAL_RECORD(type, name) __local type name
// The launch's item count: OpenCL's global size; CUDA kernels take it as their
// last argument.
#define ITEM_COUNT_PARAM
#define ITEM_COUNT ((uint)get_global_size(0))
#define ITEM_ID() ((uint)get_global_id(0))
#define LOCAL_ID() ((uint)get_local_id(0))
#define LOCAL_SIZE() ((uint)get_local_size(0))
#define LOCAL_BARRIER() barrier(CLK_LOCAL_MEM_FENCE)
#define LOCAL_ATOMIC_OR(p, v) atomic_or(p, v)
#define LOCAL_ATOMIC_AND(p, v) atomic_and(p, v)
#define LOAD_HALF(i, p) vload_half(i, p)
#define LOAD_HALF3(i, p) vload_half3(i, p)
#define LOAD_HALF4(i, p) vload_half4(i, p)
#define FMA(a, b, c) fma(a, b, c)
#define AS_FLOAT(u) as_float(u)
#define MAKE_FLOAT3(x, y, z) ((float3)((x), (y), (z)))
#define MAKE_FLOAT4(x, y, z, w) ((float4)((x), (y), (z), (w)))
#define XYZ(v) ((v).xyz)
#endif

// v - b * d, each component rounded once.
KERNEL_FUNCTION float3 minus_scaled(float3 v, float b, float3 d) {
  return MAKE_FLOAT3(FMA(-b, d.x, v.x), FMA(-b, d.y, v.y), FMA(-b, d.z, v.z));
}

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

#define NO_SPHERE 0xffffffffu

// The enclosing radius of a cell is computed before its records are rounded to
// binary16, so a decoded sphere may stick out of it by a rounding step: at
// most 2^-10 of the radius, or a few 1e-8 for spheres of subnormal size, whose
// steps are fixed. Culling uses a slightly larger sphere.
KERNEL_FUNCTION float4 load_cell(GLOBAL const half* cells, uint c) {
  float4 cell = LOAD_HALF4(c, cells);
  cell.w = FMA(cell.w, 1.001953125f, 0x1p-23f);
  return cell;
}

// The bank's bounding sphere, grown like the cells and by the binary16
// rounding of cell centres that a bank list offset moves (half a step of the
// largest coordinate).
KERNEL_FUNCTION float4 bank_bound(float4 bank) {
  float m = max(max(fabs(bank.x), fabs(bank.y)), fabs(bank.z)) + bank.w;
  bank.w = FMA(bank.w, 1.001953125f, m * 0.0009765625f) + 0x1p-23f;
  return bank;
}

// Centre (xyz) and radius (w) of sphere s of cell `cell`.
KERNEL_FUNCTION float4 load_sphere(GLOBAL const half* positions, uint s, float4 cell, int has_radius,
                          float default_radius) {
  if (has_radius) {
    float4 p = LOAD_HALF4(s, positions);
    return MAKE_FLOAT4(cell.x + p.x, cell.y + p.y, cell.z + p.z, p.w);
  }
  float3 p = LOAD_HALF3(s, positions);
  return MAKE_FLOAT4(cell.x + p.x, cell.y + p.y, cell.z + p.z, default_radius);
}

// Entry and exit distance of the unit-direction ray (o, d) through the sphere
// (c.xyz, c.w). The squared distance of the centre from the line is taken from
// the perpendicular vector, which keeps small spheres far away exact.
// Returns false when the line misses the sphere. A sphere whose radius is not
// positive has no surface: the writer's cell bounds leave such spheres out, so
// tracing them as spheres of the absolute radius would depend on the culling.
KERNEL_FUNCTION bool sphere_span(float3 o, float3 d, float4 c, float* t_near, float* t_far) {
  if (!(c.w > 0.0f)) return false;
  float3 oc = XYZ(c) - o;
  float b = dot(oc, d);
  float3 perp = minus_scaled(oc, b, d);
  float h2 = FMA(c.w, c.w, -dot(perp, perp));
  if (!(h2 >= 0.0f)) return false;
  float h = sqrt(h2);
  *t_near = b - h;
  *t_far = b + h;
  return true;
}

// Start of cell c within the sphere records.
KERNEL_FUNCTION uint cell_begin(GLOBAL const uint* cell_ends, uint c) { return c == 0 ? 0u : cell_ends[c - 1]; }

// Pixel of work-item `id`: pixels are handed out in 8 x 8 tiles, row of tiles
// by row of tiles (narrower tiles at the right edge, lower ones at the bottom),
// so that consecutive work-items look at neighbouring pixels. A launch of whole
// rows of the build's WIDTH (the picture, or a band of its rows) has count /
// WIDTH rows; any other count maps work-item to pixel as is.
KERNEL_FUNCTION uint pixel_of(uint id, uint count) {
#if defined(WIDTH) && WIDTH > 0
  const uint w = WIDTH;
  if (w > 0x1FFFFFFFu || count % w != 0) return id;  // 8 rows of w must fit 32 bits
  const uint h = count / w;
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

// A cone that holds a set of rays: apex, unit axis, cosine and sine of the
// half angle; `spread` is how far any ray's origin lies from the apex, `reach`
// how far from the apex the rays still matter.
typedef struct {
  float3 apex;
  float3 axis;
  float cos_angle, sin_angle;
  float spread;
  float reach;
} ray_cone;

// Whether any ray of the cone can reach the sphere (c.xyz, c.w).
//
// Why no sphere a ray can hit is left out: a ray starts at o with
// |o - apex| <= spread and runs along d with angle(d, axis) <= the half angle;
// a point x it reaches at distance t <= its limit lies within the ball of
// radius spread around the ray's parallel through the apex, since
// |x - (apex + t d)| = |o - apex|. So x lies within `spread` of the cone
// (apex, axis, half angle), and |x - apex| <= spread + t <= reach. If x is on
// the sphere, the sphere's centre lies within c.w of x, hence within
// c.w + spread of the cone and within c.w + reach of the apex; the tests below
// are those two distance bounds. Rounding in this test (a few float steps
// relative to |v|) is covered by 1e-5 |v| + 1e-6; the half angle was widened
// by cone_close.
KERNEL_FUNCTION bool cone_reaches(const ray_cone* k, float4 c) {
  float3 v = XYZ(c) - k->apex;
  float vl = length(v);
  float r = FMA(1e-5f, vl, c.w + k->spread) + 1e-6f;
  if (vl - r > k->reach) return false;
  float a = dot(v, k->axis);
  // A centre within the half angle of the axis lies inside the cone. Rays
  // that spread over more than a right angle (reflections, segments around a
  // light among the spheres) make cones wider than a half space, where the
  // side test below would take points near the axis for points behind the apex.
  if (a >= vl * k->cos_angle) return true;
  float p = length(minus_scaled(v, a, k->axis));
  // Outside: distance to the cone's side, or to its apex when that is nearer.
  float to_cone = (FMA(a, k->cos_angle, p * k->sin_angle) > 0.0f)
                      ? FMA(p, k->cos_angle, -(a * k->sin_angle))
                      : vl;
  return to_cone <= r;
}

// One ray as a cone sees it: origin, unit direction, how far it matters.
typedef struct {
  float3 o, d;
  float len;
  bool active;
} cone_ray;

// Sums over rays from which a cone's apex and axis are made.
typedef struct {
  float3 origin_sum;
  float3 direction_sum;
  float count;
} cone_sums;

// Starts the cone from the sums: apex at the mean origin, axis along the mean
// direction; cone_take then widens it ray by ray.
KERNEL_FUNCTION void cone_axis(ray_cone* k, const cone_sums* s) {
  k->apex = s->origin_sum / s->count;
  float dl = length(s->direction_sum);
  k->axis = dl > 0.0f ? s->direction_sum / dl : MAKE_FLOAT3(0.0f, 0.0f, 1.0f);
  k->cos_angle = 1.0f;
  k->spread = 0.0f;
  k->reach = 0.0f;
}

// Widens the cone to hold the ray (o, d) up to the distance len.
KERNEL_FUNCTION void cone_take(ray_cone* k, float3 o, float3 d, float len) {
  k->cos_angle = min(k->cos_angle, dot(d, k->axis));
  float s = length(o - k->apex);
  k->spread = max(k->spread, s);
  k->reach = max(k->reach, s + len);
}

// Fixes the half angle with a little room for rounding.
KERNEL_FUNCTION void cone_close(ray_cone* k) {
  k->cos_angle = max(k->cos_angle - 1e-5f, -1.0f);
  k->sin_angle = sqrt(max(0.0f, FMA(-k->cos_angle, k->cos_angle, 1.0f)));
}

// ---------------------------------------------------------------------------
// Work-groups
//
// A work-group of at most GROUP_SIZE items (neighbouring pixels, or shadow
// points close together) is cut into SUBS sub-blocks of consecutive items.
// Each sub-block bounds its rays by a cone, the group by one cone around all.
// The group lists the cells its cone reaches, nearest first; blocks of cells
// its cone does not reach are passed over whole.
//
// Each cell's spheres come in groups with a bounding sphere, small ones and
// large ones (runs of small ones), built on the host when the bank is loaded
// with the spheres decoded. For distance rays the first item of each
// sub-block gathers, cell by cell, the small groups its sub-cone reaches into
// the sub-block's candidate list in local memory. When the list
// is full, or after a cell has filled it well, the rays test it: each ray
// looks at the cells whose bound it meets, at their candidate groups whose
// bound it meets, and at those groups' spheres. The lists then start again,
// and each sub-cone's reach shrinks to what its rays still need, so cells and
// groups behind every ray's nearest hit are passed over.
//
// A shadow segment runs on to the light through every cell on its way, so
// gathering would take every group a sub-cone's tube holds; each shadow ray
// looks at the listed cells, their large groups and those groups' spheres
// itself instead.
//
// Local memory: the candidate lists take what the device offers beyond a
// fixed part (LOCAL_MEMORY, in bytes, comes from the host's build options).

#define GROUP_SIZE 256
#define SUBS 4
#define LIST_LENGTH 256
#ifndef LOCAL_MEMORY
#define LOCAL_MEMORY 32768
#endif
// Bytes of the local record besides the candidate lists, rounded up.
#define LOCAL_FIXED 20480
#define CANDIDATE_BYTES 20
#define CANDIDATES_FIT ((LOCAL_MEMORY - LOCAL_FIXED) / (SUBS * CANDIDATE_BYTES))
#define CANDIDATES (CANDIDATES_FIT > 1024 ? 1024 : (CANDIDATES_FIT < 8 ? 8 : CANDIDATES_FIT))
// Candidates after which a sub-block's rays test their list at the end of a
// cell, so that they may stop early.
#define FLUSH_AT 32
// Cells whose groups a list holds; at most 32, a bit each in a word.
#define LIST_CELLS 32

#define RAYS_DISTANCE 0
#define RAYS_SHADOW 1

// Everything a work-group shares, in local memory.
typedef struct {
  ray_cone cones[SUBS + 1];       // the sub-blocks' cones, then the group's
  uint cells[LIST_LENGTH];        // cells the group cone reaches, nearest first
  float keys[LIST_LENGTH];        // their distance from the group's apex
  uint cell_subs[LIST_LENGTH];    // bit k: sub-cone k reaches the cell
  // Their bounds, one array per component.
  float list_x[LIST_LENGTH];
  float list_y[LIST_LENGTH];
  float list_z[LIST_LENGTH];
  float list_r[LIST_LENGTH];
  float item_reach[GROUP_SIZE];   // how far each item's ray still matters
  float4 ray_origin[GROUP_SIZE];     // each item's ray for the cones: origin, how far it matters
  float4 ray_direction[GROUP_SIZE];  // its unit direction, and 1 when it is traced, else 0
  uint cell_count[SUBS];          // cells per sub-block whose groups the list holds
  uint sub_left[SUBS];            // sub-block k has listed cells left
  // The bound of each cell whose groups a list holds, one array per
  // component, and where its candidates end.
  float cell_x[SUBS * LIST_CELLS];
  float cell_y[SUBS * LIST_CELLS];
  float cell_z[SUBS * LIST_CELLS];
  float cell_r[SUBS * LIST_CELLS];
  uint cell_end[SUBS * LIST_CELLS];
  uint live;                      // bit k: sub-block k has rays to trace
  uint next_block, next_place;    // where the group stands in the cell blocks
  uint list_count;
  // Candidate groups, one array per component so that a ray's tests of them
  // run side by side: bound centre x, y, z and radius, and the group.
  float group_x[SUBS * CANDIDATES];
  float group_y[SUBS * CANDIDATES];
  float group_z[SUBS * CANDIDATES];
  float group_r[SUBS * CANDIDATES];
  uint group[SUBS * CANDIDATES];
} group_local;

#if !defined(__OPENCL_VERSION__)
static_assert(offsetof(group_local, group_x) <= LOCAL_FIXED, "LOCAL_FIXED holds the fixed part");
#endif

// Where a work-item sits in its group. Work-groups smaller than SUBS leave
// sub-blocks empty.
typedef struct {
  uint local_id, size, sub, sub_first, sub_end;
} group_place;

KERNEL_FUNCTION group_place place_in_group(void) {
  group_place g;
  g.local_id = LOCAL_ID();
  g.size = min(LOCAL_SIZE(), (uint)GROUP_SIZE);
  g.sub = g.local_id * SUBS / g.size;
  g.sub_first = (g.sub * g.size + SUBS - 1) / SUBS;
  g.sub_end = ((g.sub + 1) * g.size + SUBS - 1) / SUBS;
  return g;
}

// Words of a section of n words: sections fill multiples of four words.
KERNEL_FUNCTION uint section_words(uint n) { return (n + 3u) & ~3u; }

// Where the sections of one size of sphere groups start: the first group of
// each cell, the bounds' x, y, z and radius, the first sphere of each group.
typedef struct {
  uint cells, x, y, z, r, spheres;
} group_table;

// Sets the table's sections from word `at` on for `count` groups; returns
// where the next section starts. Each section fills a multiple of four words.
KERNEL_FUNCTION uint place_group_table(group_table* t, uint at, uint cell_count, uint count) {
  const uint words = section_words(count);
  t->cells = at;
  t->x = t->cells + section_words(cell_count + 1u);
  t->y = t->x + words;
  t->z = t->y + words;
  t->r = t->z + words;
  t->spheres = t->r + words;
  return t->spheres + section_words(count + 1u);
}

// What the culling of a distance or shadow launch reads.
typedef struct {
  int kind;  // RAYS_DISTANCE or RAYS_SHADOW
  GLOBAL const half* cells;
  uint first_cell, last_cell, first_sphere, end_sphere;
  float4 light;  // shadow launches: the light's position
  // The bank's sphere groups (words), and where their sections start.
  GLOBAL const uint* groups;
  group_table small, large;
  // The cell blocks: bounds, first places in the cell order, the cell order.
  uint block_count;
  struct {
    uint x, y, z, r, places, cells;
  } blocks;
  uint sphere_x, sphere_y, sphere_z, sphere_r, sphere_index;
} trace_args;

// The culling's view of a launch, and where the sections of the sphere groups
// start.
KERNEL_FUNCTION void set_trace_range(trace_args* a, int kind, GLOBAL const half* cells,
                                     uint first_cell, uint last_cell, uint first_sphere,
                                     uint end_sphere, float4 light, GLOBAL const uint* groups) {
  a->kind = kind;
  a->cells = cells;
  a->first_cell = first_cell;
  a->last_cell = last_cell;
  a->first_sphere = first_sphere;
  a->end_sphere = end_sphere;
  a->light = light;
  // Header (8 words): cell, small group, sphere, large group and block
  // counts, the cells in blocks; then the small and the large groups, the
  // blocks, the spheres and their indexes.
  a->groups = groups;
  const uint blocks_at = place_group_table(&a->large, place_group_table(&a->small, 8u, groups[0],
                                                                        groups[1]),
                                           groups[0], groups[3]);
  const uint block_words = section_words(groups[4]);
  a->block_count = groups[4];
  a->blocks.x = blocks_at;
  a->blocks.y = a->blocks.x + block_words;
  a->blocks.z = a->blocks.y + block_words;
  a->blocks.r = a->blocks.z + block_words;
  a->blocks.places = a->blocks.r + block_words;
  a->blocks.cells = a->blocks.places + section_words(groups[4] + 1u);
  const uint sphere_words = section_words(groups[2]);
  a->sphere_x = a->blocks.cells + section_words(groups[5]);
  a->sphere_y = a->sphere_x + sphere_words;
  a->sphere_z = a->sphere_y + sphere_words;
  a->sphere_r = a->sphere_z + sphere_words;
  a->sphere_index = a->sphere_r + sphere_words;
}

// Word i of section `at` of the sphere groups, as a float.
#define GROUP_FLOAT(a, at, i) AS_FLOAT((a)->groups[(a)->at + (i)])
// The first group of cell c in table t (small or large), and the first sphere
// of its group k.
#define CELL_GROUP(a, t, c) ((a)->groups[(a)->t.cells + (c)])
#define GROUP_SPHERE(a, t, k) ((a)->groups[(a)->t.spheres + (k)])
// The first place of block b in the cell order, and the cell at place p.
#define BLOCK_PLACE(a, b) ((a)->groups[(a)->blocks.places + (b)])
#define CELL_AT(a, p) ((a)->groups[(a)->blocks.cells + (p)])

// ---------------------------------------------------------------------------
// Rays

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
KERNEL_FUNCTION float search_limit(const distance_ray* r) { return r->best.t * r->len * 1.0001f; }

KERNEL_FUNCTION void load_distance_ray(distance_ray* r, uint id, uint count, float4 bank,
                              GLOBAL const float4* origins, GLOBAL const float4* directions,
                              GLOBAL const hit_record* hits) {
  r->best.sphere = MAKE_FLOAT4(0.0f, 0.0f, 0.0f, 0.0f);
  r->best.found = false;
  r->active = false;
  // Items past the launch's count (the last CUDA block) trace nothing.
  if (id >= count) {
    r->pixel = id;
    r->best.t = 0.0f;
    r->best.index = NO_SPHERE;
    r->o = MAKE_FLOAT3(0.0f, 0.0f, 0.0f);
    r->d = r->o;
    r->len = 0.0f;
    return;
  }
  r->pixel = pixel_of(id, count);
  GLOBAL const hit_record* hit = hits + r->pixel;
  uint state = hit->state;
  r->best.t = hit->distance;
  r->best.index = state == RAY_HIT ? hit->sphere_index : NO_SPHERE;
  float3 dir = XYZ(directions[r->pixel]);
  r->len = length(dir);
  r->d = dir / r->len;
  r->o = XYZ(origins[r->pixel]);
  if (state == RAY_FINISHED || !(r->len > 0.0f)) return;
  float tn, tf;
  r->active = sphere_span(r->o, r->d, bank_bound(bank), &tn, &tf) && tf >= 0.0f &&
              tn <= search_limit(r);
}

// One shadow point of a launch: the segment from the point to the light.
typedef struct {
  float3 o, d;  // the point, unit direction to the light
  float seg;    // distance to the light
  bool active;  // not yet blocked, and the segment meets the bank
} shadow_ray;

KERNEL_FUNCTION void load_shadow_ray(shadow_ray* r, uint id, uint count, float4 bank, float4 light,
                                     uint mask_bit, GLOBAL const shadow_point* points) {
  r->active = false;
  if (id >= count) {
    r->o = MAKE_FLOAT3(0.0f, 0.0f, 0.0f);
    r->d = r->o;
    r->seg = 0.0f;
    return;
  }
  GLOBAL const shadow_point* sp = points + id;
  r->o = MAKE_FLOAT3(sp->point[0], sp->point[1], sp->point[2]);
  float3 to_light = XYZ(light) - r->o;
  r->seg = length(to_light);
  r->d = to_light / r->seg;
  if ((sp->mask & mask_bit) || !(r->seg > 0.0f)) return;
  float tn, tf;
  r->active = sphere_span(r->o, r->d, bank_bound(bank), &tn, &tf) && tf > 0.0f && tn < r->seg;
}

// The item's ray as its cone sees it. Shadow segments all end at the light:
// their cone has its apex there and runs back towards the points.
KERNEL_FUNCTION cone_ray cone_ray_of(const trace_args* a, const distance_ray* dr,
                                     const shadow_ray* sr) {
  cone_ray c;
  if (a->kind == RAYS_DISTANCE) {
    c.o = dr->o;
    c.d = dr->d;
    c.len = search_limit(dr);
    c.active = dr->active;
  } else {
    c.o = XYZ(a->light);
    c.d = -sr->d;
    c.len = sr->seg;
    c.active = sr->active;
  }
  return c;
}

// Ray i of the group as its item left it in local memory.
KERNEL_FUNCTION cone_ray group_ray(LOCAL const group_local* sh, uint i) {
  const float4 o = sh->ray_origin[i], d = sh->ray_direction[i];
  cone_ray c;
  c.o = XYZ(o);
  c.len = o.w;
  c.d = XYZ(d);
  c.active = d.w != 0.0f;
  return c;
}

// The cone of the group's items [first, end); false when none is active.
KERNEL_FUNCTION bool build_cone(LOCAL const group_local* sh, uint first, uint end, ray_cone* k) {
  cone_sums sums = {MAKE_FLOAT3(0.0f, 0.0f, 0.0f), MAKE_FLOAT3(0.0f, 0.0f, 0.0f), 0.0f};
  for (uint i = first; i < end; ++i) {
    cone_ray q = group_ray(sh, i);
    if (!q.active) continue;
    sums.origin_sum += q.o;
    sums.direction_sum += q.d;
    sums.count += 1.0f;
  }
  if (sums.count == 0.0f) return false;
  cone_axis(k, &sums);
  for (uint i = first; i < end; ++i) {
    cone_ray q = group_ray(sh, i);
    if (q.active) cone_take(k, q.o, q.d, q.len);
  }
  cone_close(k);
  return true;
}

// Sub-cones of `live` that reach the sphere (c.xyz, c.w), as bits.
KERNEL_FUNCTION uint subs_reaching(LOCAL const group_local* sh, uint live, float4 c) {
  uint m = 0;
  for (uint k = 0; k < SUBS; ++k) {
    if (!((live >> k) & 1u)) continue;
    const ray_cone cone = sh->cones[k];
    if (cone_reaches(&cone, c)) m |= 1u << k;
  }
  return m;
}

// cone_reaches for the spheres (x[i], y[i], z[i], w[i]), i < n, one mark (1
// or 0) each: the same test in scalars and without branches, so that a
// compiler can test several spheres at once.
KERNEL_FUNCTION void cone_marks(const ray_cone* k, LOCAL const float* x, LOCAL const float* y,
                                LOCAL const float* z, LOCAL const float* w, LOCAL uint* mark,
                                uint n) {
  const float ax = k->apex.x, ay = k->apex.y, az = k->apex.z;
  const float ux = k->axis.x, uy = k->axis.y, uz = k->axis.z;
  const float cos_angle = k->cos_angle, sin_angle = k->sin_angle;
  const float spread = k->spread, reach = k->reach;
  for (uint i = 0; i < n; ++i) {
    const float vx = x[i] - ax, vy = y[i] - ay, vz = z[i] - az;
    const float vl = sqrt((vx * vx + vy * vy) + vz * vz);
    const float r = FMA(1e-5f, vl, w[i] + spread) + 1e-6f;
    const float a = (vx * ux + vy * uy) + vz * uz;
    const float px = FMA(-a, ux, vx), py = FMA(-a, uy, vy), pz = FMA(-a, uz, vz);
    const float p = sqrt((px * px + py * py) + pz * pz);
    const float to_side = FMA(p, cos_angle, -(a * sin_angle));
    const float to_cone = FMA(a, cos_angle, p * sin_angle) > 0.0f ? to_side : vl;
    const int within_reach = !(vl - r > reach);
    mark[i] = (uint)(within_reach & ((a >= vl * cos_angle) | (to_cone <= r)));
  }
}

// Cells whose group cone test runs side by side; their records are decoded
// into the candidate lists, which are empty while cells are listed.
#define CELL_CHUNK (SUBS * CANDIDATES < 64 ? SUBS * CANDIDATES : 64)

// Lists, from where the group stands in the cell blocks (block
// sh->next_block, place sh->next_place of the cell order), the cells of
// [first_cell, last_cell] the group cone reaches, nearest first, until the
// list is full or the blocks end. A block the cone does not reach is passed
// over whole: its bound encloses its cells' bounds. Item 0 only.
KERNEL_FUNCTION void list_cells(const trace_args* a, LOCAL group_local* sh) {
  const ray_cone k = sh->cones[SUBS];
  LOCAL float* x = sh->group_x;
  LOCAL float* y = sh->group_y;
  LOCAL float* z = sh->group_z;
  LOCAL float* w = sh->group_r;
  LOCAL uint* mark = sh->group;
  uint n = 0;
  uint b = sh->next_block, p = sh->next_place;
  while (b < a->block_count && n < LIST_LENGTH) {
    const uint p1 = BLOCK_PLACE(a, b + 1u);
    if (p == BLOCK_PLACE(a, b) &&
        !cone_reaches(&k, MAKE_FLOAT4(GROUP_FLOAT(a, blocks.x, b), GROUP_FLOAT(a, blocks.y, b),
                                      GROUP_FLOAT(a, blocks.z, b), GROUP_FLOAT(a, blocks.r, b)))) {
      ++b;
      p = p1;
      continue;
    }
    // The block's cells, side by side.
    const uint m = min((uint)CELL_CHUNK, p1 - p);
    for (uint i = 0; i < m; ++i) {
      const float4 cell = load_cell(a->cells, CELL_AT(a, p + i));
      x[i] = cell.x;
      y[i] = cell.y;
      z[i] = cell.z;
      w[i] = cell.w;
    }
    cone_marks(&k, x, y, z, w, mark, m);
    uint i = 0;
    for (; i < m && n < LIST_LENGTH; ++i) {
      const uint c = CELL_AT(a, p + i);
      if (!mark[i] || c < a->first_cell || c > a->last_cell) continue;
      const float4 cell = MAKE_FLOAT4(x[i], y[i], z[i], w[i]);
      uint subs = subs_reaching(sh, sh->live, cell);
      if (subs == 0) continue;
      float key = length(XYZ(cell) - k.apex) - cell.w;
      uint j = n;
      while (j > 0 && sh->keys[j - 1] > key) {
        sh->keys[j] = sh->keys[j - 1];
        sh->cells[j] = sh->cells[j - 1];
        sh->cell_subs[j] = sh->cell_subs[j - 1];
        --j;
      }
      sh->keys[j] = key;
      sh->cells[j] = c;
      sh->cell_subs[j] = subs;
      ++n;
    }
    p += i;
    if (p >= p1) ++b;
  }
  for (uint j = 0; j < n; ++j) {
    const float4 bound = load_cell(a->cells, sh->cells[j]);
    sh->list_x[j] = bound.x;
    sh->list_y[j] = bound.y;
    sh->list_z[j] = bound.z;
    sh->list_r[j] = bound.w;
  }
  sh->next_block = b;
  sh->next_place = p;
  sh->list_count = n;
}

// Where the first item of a sub-block stands in gathering the listed cells.
typedef struct {
  uint pos;        // listed cell being gathered
  uint group;      // its next group to look at; NO_SPHERE before the cell is opened
  uint group_end;  // end of its groups
} gather_state;

KERNEL_FUNCTION void gather_from(gather_state* st, uint pos) {
  st->pos = pos;
  st->group = NO_SPHERE;
  st->group_end = 0;
}

// Starts the list's entry for listed cell `pos` of sub-block k, whose
// candidates begin at `count`.
KERNEL_FUNCTION void start_cell_entry(LOCAL group_local* sh, uint k, uint cells, uint pos,
                                      uint count) {
  const uint e = k * LIST_CELLS + cells;
  sh->cell_x[e] = sh->list_x[pos];
  sh->cell_y[e] = sh->list_y[pos];
  sh->cell_z[e] = sh->list_z[pos];
  sh->cell_r[e] = sh->list_r[pos];
  sh->cell_end[e] = count;
}

// The first item of sub-block k takes, from where *st stands in the listed
// cells, the groups its cone reaches into its candidate list, until the list
// is full, holds LIST_CELLS cells, has FLUSH_AT candidates when a cell begins,
// or the cell list ends. Cells and groups the cone no longer reaches are
// passed over: a reach only shrinks, so what it leaves out holds nothing
// nearer than what the rays have found.
KERNEL_FUNCTION void gather_candidates(const trace_args* a, LOCAL group_local* sh, uint k,
                                       gather_state* st) {
  if (a->kind == RAYS_SHADOW) {
    // Shadow rays look at the listed cells themselves, all in one test.
    gather_from(st, sh->list_count);
    sh->cell_count[k] = 0;
    return;
  }
  const ray_cone cone = sh->cones[k];
  const uint base = k * CANDIDATES;
  uint count = 0, cells = 0;
  // A cell the last list had no room for goes on in this one.
  if (st->group != NO_SPHERE) start_cell_entry(sh, k, cells++, st->pos, count);
  while (st->pos < sh->list_count) {
    if (st->group == NO_SPHERE) {
      if (count >= FLUSH_AT || cells == LIST_CELLS) break;
      const uint pos = st->pos;
      const float4 bound = MAKE_FLOAT4(sh->list_x[pos], sh->list_y[pos], sh->list_z[pos],
                                       sh->list_r[pos]);
      if (!((sh->cell_subs[pos] >> k) & 1u) || !cone_reaches(&cone, bound)) {
        ++st->pos;
        continue;
      }
      st->group = CELL_GROUP(a, small, sh->cells[pos]);
      st->group_end = CELL_GROUP(a, small, sh->cells[pos] + 1u);
      start_cell_entry(sh, k, cells++, pos, count);
    }
    const uint take = min(st->group_end - st->group, (uint)CANDIDATES - count);
    if (take == 0 && st->group < st->group_end) break;  // full
    // The bounds go into the free part of the list, are marked by the cone
    // test side by side, then the marked groups are moved together.
    const uint first = count;
    LOCAL float* x = sh->group_x + base + count;
    LOCAL float* y = sh->group_y + base + count;
    LOCAL float* z = sh->group_z + base + count;
    LOCAL float* w = sh->group_r + base + count;
    LOCAL uint* mark = sh->group + base + count;
    for (uint i = 0; i < take; ++i) {
      x[i] = GROUP_FLOAT(a, small.x, st->group + i);
      y[i] = GROUP_FLOAT(a, small.y, st->group + i);
      z[i] = GROUP_FLOAT(a, small.z, st->group + i);
      w[i] = GROUP_FLOAT(a, small.r, st->group + i);
    }
    cone_marks(&cone, x, y, z, w, mark, take);
    for (uint i = 0; i < take; ++i) {
      // Slots before i are read already: moving down overwrites nothing needed.
      const uint to_slot = count - first;
      const uint taken = mark[i];
      x[to_slot] = x[i];
      y[to_slot] = y[i];
      z[to_slot] = z[i];
      w[to_slot] = w[i];
      mark[to_slot] = st->group + i;
      count += taken;
    }
    st->group += take;
    const uint e = k * LIST_CELLS + cells - 1u;
    sh->cell_end[e] = count;
    if (st->group >= st->group_end) {
      ++st->pos;
      st->group = NO_SPHERE;
      // A cell none of whose groups the cone reaches takes no entry (entries
      // follow each other: one starts where the one before ends).
      if (count == (cells == 1u ? 0u : sh->cell_end[e - 1u])) --cells;
    }
  }
  sh->cell_count[k] = cells;
}

// The entry distance of the ray (o, d) into the sphere (cx, cy, cz, cr),
// computed step for step as sphere_span does (dot products summed x, y, then
// z, as OpenCL's dot does), in scalars and without branches so that a compiler
// can test several spheres at once: NaN where the line misses the sphere (the
// square root of a negative or NaN h2), so that every comparison with it
// fails. Whether the radius is positive is left to the caller.
KERNEL_FUNCTION float entry_lane(float cx, float cy, float cz, float cr, float ox, float oy,
                                 float oz, float dx, float dy, float dz) {
  const float vx = cx - ox, vy = cy - oy, vz = cz - oz;
  const float b = (vx * dx + vy * dy) + vz * dz;
  const float px = FMA(-b, dx, vx), py = FMA(-b, dy, vy), pz = FMA(-b, dz, vz);
  const float h2 = FMA(cr, cr, -((px * px + py * py) + pz * pz));
  return b - sqrt(h2);
}

// 1 when the line (o, d) meets the bound (cx, cy, cz, cr) between 0 and
// `limit` along d, else 0. The test is the one of sphere_span, in scalars and
// without branches, on a radius grown by 1e-5 of the bound's distance plus
// 1e-6: the float tests of a sphere inside the bound err by a few float steps
// relative to that distance, and each unit the radius grows moves the entry at
// least a unit nearer and the exit a unit farther, so no sphere that the
// sphere test finds in range lies in a bound this leaves out. The distance is
// taken as |x| + |y| + |z|, never less than the length.
KERNEL_FUNCTION int bound_lane(float cx, float cy, float cz, float cr, float ox, float oy, float oz,
                               float dx, float dy, float dz, float limit) {
  const float vx = cx - ox, vy = cy - oy, vz = cz - oz;
  const float b = (vx * dx + vy * dy) + vz * dz;
  const float px = FMA(-b, dx, vx), py = FMA(-b, dy, vy), pz = FMA(-b, dz, vz);
  const float w = FMA(1e-5f, (fabs(vx) + fabs(vy)) + fabs(vz), cr) + 1e-6f;
  const float h = sqrt(FMA(w, w, -((px * px + py * py) + pz * pz)));
  return (b + h >= 0.0f) & (b - h <= limit);
}

// Bit j: bound_lane for the bound (x[j], y[j], z[j], r[j]), j < n <= 32, side
// by side.
KERNEL_FUNCTION uint bounds_met(LOCAL const float* x, LOCAL const float* y, LOCAL const float* z,
                                  LOCAL const float* r, uint n, float3 o, float3 d, float limit) {
  const float ox = o.x, oy = o.y, oz = o.z, dx = d.x, dy = d.y, dz = d.z;
  uint met = 0;
  for (uint j = 0; j < n; ++j)
    met |= (uint)bound_lane(x[j], y[j], z[j], r[j], ox, oy, oz, dx, dy, dz, limit) << j;
  return met;
}

// Clears the lowest set bit of a non-zero word and returns its position.
KERNEL_FUNCTION uint take_lowest_bit(uint* m) {
  uint i = 0;
  while (!((*m >> i) & 1u)) ++i;
  *m &= ~(1u << i);
  return i;
}

// Tests the distance ray against the spheres of small group k. A sphere replaces
// the nearest hit when it is nearer, or equally near with a lower index, so the
// result does not depend on the order of the tests.
KERNEL_FUNCTION void test_group_spheres(const trace_args* a, distance_ray* r, uint k) {
  const float ox = r->o.x, oy = r->o.y, oz = r->o.z, dx = r->d.x, dy = r->d.y, dz = r->d.z;
  const uint end = GROUP_SPHERE(a, small, k + 1u);
  for (uint s = GROUP_SPHERE(a, small, k); s < end; ++s) {
    const uint index = a->groups[a->sphere_index + s];
    const float cr = GROUP_FLOAT(a, sphere_r, s);
    const float sn = entry_lane(GROUP_FLOAT(a, sphere_x, s), GROUP_FLOAT(a, sphere_y, s),
                                GROUP_FLOAT(a, sphere_z, s), cr, ox, oy, oz, dx, dy, dz);
    // Compared in the record's unit, so that a hit carried over from an
    // earlier slice or bank is compared exactly as it was found.
    const float t = sn / r->len;
    if (cr > 0.0f && sn > 0.0f && index >= a->first_sphere && index < a->end_sphere &&
        (t < r->best.t || (t == r->best.t && index < r->best.index))) {
      r->best.t = t;
      r->best.index = index;
      r->best.sphere = MAKE_FLOAT4(GROUP_FLOAT(a, sphere_x, s), GROUP_FLOAT(a, sphere_y, s),
                                   GROUP_FLOAT(a, sphere_z, s), cr);
      r->best.found = true;
    }
  }
}

// Whether a sphere of the cells listed for sub-block `sub` lies on the
// segment. A shadow segment runs on to the light through every cell on its
// way, so it looks, itself, at the cells whose bound it meets, at their large
// groups whose bound it meets, and at those groups' spheres (the candidate
// lists of the distance rays would gather everything a sub-block's cone holds).
KERNEL_FUNCTION bool shadow_blocked(const trace_args* a, LOCAL const group_local* sh, uint sub,
                                    const shadow_ray* r) {
  const float ox = r->o.x, oy = r->o.y, oz = r->o.z, dx = r->d.x, dy = r->d.y, dz = r->d.z;
  const float seg = r->seg;
  const uint n = sh->list_count;
  for (uint i0 = 0; i0 < n; i0 += 32u) {
    const uint m = min(32u, n - i0);
    uint cells_met = bounds_met(sh->list_x + i0, sh->list_y + i0, sh->list_z + i0,
                                sh->list_r + i0, m, r->o, r->d, seg);
    for (uint i = 0; i < m; ++i)
      cells_met &= ~((uint)(((sh->cell_subs[i0 + i] >> sub) & 1u) ^ 1u) << i);
    while (cells_met != 0) {
      const uint i = take_lowest_bit(&cells_met);
      const uint c = sh->cells[i0 + i];
      const uint g1 = CELL_GROUP(a, large, c + 1u);
      for (uint k0 = CELL_GROUP(a, large, c); k0 < g1; k0 += 32u) {
        const uint gm = min(32u, g1 - k0);
        uint groups_met = 0;
        for (uint j = 0; j < gm; ++j)
          groups_met |= (uint)bound_lane(
                            GROUP_FLOAT(a, large.x, k0 + j), GROUP_FLOAT(a, large.y, k0 + j),
                            GROUP_FLOAT(a, large.z, k0 + j), GROUP_FLOAT(a, large.r, k0 + j), ox,
                            oy, oz, dx, dy, dz, seg)
                        << j;
        while (groups_met != 0) {
          const uint j = take_lowest_bit(&groups_met);
          // The group's spheres side by side: entry_lane gives NaN where the
          // line misses.
          const uint s1 = GROUP_SPHERE(a, large, k0 + j + 1u);
          int blocks = 0;
          for (uint s = GROUP_SPHERE(a, large, k0 + j); s < s1; ++s) {
            const uint index = a->groups[a->sphere_index + s];
            const float sr = GROUP_FLOAT(a, sphere_r, s);
            const float sn = entry_lane(GROUP_FLOAT(a, sphere_x, s), GROUP_FLOAT(a, sphere_y, s),
                                        GROUP_FLOAT(a, sphere_z, s), sr, ox, oy, oz, dx, dy, dz);
            blocks |= (sr > 0.0f) & (sn > 0.0f) & (sn < seg) & (index >= a->first_sphere) &
                      (index < a->end_sphere);
          }
          if (blocks) return true;
        }
      }
    }
  }
  return false;
}

// The item's ray tests what its sub-block gathered (a shadow ray, the listed
// cells); returns how far from the sub-cone's apex the ray still matters
// (-INFINITY when no more). A distance ray looks at the cells whose bound it
// meets, at their candidate groups whose bound it meets, and at those groups'
// spheres; bounds met under an earlier, longer limit include those met under
// the shorter one.
KERNEL_FUNCTION float test_candidates(const trace_args* a, LOCAL const group_local* sh,
                                      const group_place* g, distance_ray* dr, shadow_ray* sr) {
  if (a->kind == RAYS_SHADOW) {
    if (!sr->active) return -INFINITY;
    if (!shadow_blocked(a, sh, g->sub, sr)) return sr->seg;
    sr->active = false;
    return -INFINITY;
  }
  if (!dr->active) return -INFINITY;
  const uint base = g->sub * CANDIDATES;
  const uint first_cell = g->sub * LIST_CELLS;
  uint cells_met =
      bounds_met(sh->cell_x + first_cell, sh->cell_y + first_cell, sh->cell_z + first_cell,
                 sh->cell_r + first_cell, sh->cell_count[g->sub], dr->o, dr->d, search_limit(dr));
  while (cells_met != 0) {
    const uint c = take_lowest_bit(&cells_met);
    const uint from = c == 0 ? 0u : sh->cell_end[first_cell + c - 1u];
    const uint end = sh->cell_end[first_cell + c];
    for (uint i0 = from; i0 < end; i0 += 32u) {
      const uint at = base + i0;
      uint met = bounds_met(sh->group_x + at, sh->group_y + at, sh->group_z + at, sh->group_r + at,
                            min(32u, end - i0), dr->o, dr->d, search_limit(dr));
      while (met != 0) {
        const uint j = take_lowest_bit(&met);
        test_group_spheres(a, dr, sh->group[at + j]);
      }
    }
  }
  return length(dr->o - sh->cones[g->sub].apex) + search_limit(dr);
}

// The whole distance or shadow launch for one work-item. Every item runs
// through the same barriers: loop conditions are read from local memory.
KERNEL_FUNCTION void trace_group(const trace_args* a, LOCAL group_local* sh, distance_ray* dr,
                        shadow_ray* sr) {
  const group_place g = place_in_group();
  const bool first_of_sub = g.local_id == g.sub_first && g.sub_first < g.sub_end;
  // Each item leaves its ray for the cones, which are built from local memory.
  if (g.local_id < g.size) {
    const cone_ray mine = cone_ray_of(a, dr, sr);
    sh->ray_origin[g.local_id] = MAKE_FLOAT4(mine.o.x, mine.o.y, mine.o.z, mine.len);
    sh->ray_direction[g.local_id] =
        MAKE_FLOAT4(mine.d.x, mine.d.y, mine.d.z, mine.active ? 1.0f : 0.0f);
  }
  LOCAL_BARRIER();
  bool live = false;
  if (first_of_sub) {
    ray_cone k;
    live = build_cone(sh, g.sub_first, g.sub_end, &k);
    if (live) sh->cones[g.sub] = k;
  }
  if (g.local_id == 0) {
    ray_cone k;
    sh->live = 0;
    sh->next_block = build_cone(sh, 0, g.size, &k) ? 0u : a->block_count;
    sh->next_place = 0;
    sh->cones[SUBS] = k;
  }
  LOCAL_BARRIER();
  if (live) LOCAL_ATOMIC_OR(&sh->live, 1u << g.sub);
  LOCAL_BARRIER();
  while (sh->next_block < a->block_count && sh->live != 0) {
    LOCAL_BARRIER();  // everyone has read next_block
    if (g.local_id == 0) {
      list_cells(a, sh);
      for (uint k = 0; k < SUBS; ++k) sh->sub_left[k] = 0;
    }
    gather_state st;
    gather_from(&st, 0);
    LOCAL_BARRIER();
    for (;;) {
      if (first_of_sub) gather_candidates(a, sh, g.sub, &st);
      LOCAL_BARRIER();
      sh->item_reach[g.local_id] = test_candidates(a, sh, &g, dr, sr);
      LOCAL_BARRIER();
      if (first_of_sub) {
        float m = -INFINITY;
        for (uint i = g.sub_first; i < g.sub_end; ++i) m = max(m, sh->item_reach[i]);
        // A reach only shrinks: hits get nearer, segments get blocked.
        if (m >= 0.0f) {
          sh->cones[g.sub].reach = min(sh->cones[g.sub].reach, m);
        } else {
          LOCAL_ATOMIC_AND(&sh->live, ~(1u << g.sub));
          gather_from(&st, sh->list_count);
        }
        sh->sub_left[g.sub] = st.pos < sh->list_count ? 1u : 0u;
      }
      LOCAL_BARRIER();
      bool left = false;
      for (uint k = 0; k < SUBS; ++k) left = left || sh->sub_left[k] != 0;
      if (!left) break;
    }
  }
}

// ---------------------------------------------------------------------------
// Distance kernels

// Tests the spheres of cell c within [first_sphere, end_sphere), one by one:
// the brute-force reference.
KERNEL_FUNCTION void test_cell_spheres(GLOBAL const half* positions, GLOBAL const half* cells,
                              GLOBAL const uint* cell_ends, uint c, uint first_sphere,
                              uint end_sphere, distance_ray* r, int has_radius,
                              float default_radius) {
  float4 cell = LOAD_HALF4(c, cells);
  uint s = max(cell_begin(cell_ends, c), first_sphere);
  uint s_end = min(cell_ends[c], end_sphere);
  for (; s < s_end; ++s) {
    float4 sp = load_sphere(positions, s, cell, has_radius, default_radius);
    float sn, sf;
    if (!sphere_span(r->o, r->d, sp, &sn, &sf) || !(sn > 0.0f)) continue;
    float t = sn / r->len;
    if (t < r->best.t || (t == r->best.t && s < r->best.index)) {
      r->best.t = t;
      r->best.index = s;
      r->best.sphere = sp;
      r->best.found = true;
    }
  }
}

KERNEL_FUNCTION void store_hit(const distance_ray* r, GLOBAL hit_record* hits, GLOBAL const half* extras,
                      float4 defaults, int has_reflection, int has_color) {
  if (!r->best.found) return;
  uint found = r->best.index;
  float4 material = defaults;
  if (has_color || has_reflection) {
    uint k2 = (has_color ? 3u : 0u) + (has_reflection ? 1u : 0u);
    uint e = found * k2;
    if (has_color) {
      material.x = LOAD_HALF(e, extras);
      material.y = LOAD_HALF(e + 1, extras);
      material.z = LOAD_HALF(e + 2, extras);
      e += 3;
    }
    if (has_reflection) material.w = LOAD_HALF(e, extras);
  }
  GLOBAL hit_record* hit = hits + r->pixel;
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

// The whole distance kernel. The local record comes from the kernel (OpenCL
// allows local variables only there).
KERNEL_FUNCTION void trace_distance(GLOBAL const half* positions, GLOBAL const half* cells,
                           GLOBAL const uint* cell_ends, GLOBAL const half* extras,
                           GLOBAL const float4* origins, float4 bank, uint first_cell,
                           uint last_cell, uint first_sphere, uint end_sphere,
                           GLOBAL const float4* directions, GLOBAL hit_record* hits,
                           float4 defaults, float default_radius, int has_reflection,
                           int has_radius, int has_color, uint count,
                           GLOBAL const uint* groups, LOCAL group_local* sh) {
  distance_ray r;
  load_distance_ray(&r, ITEM_ID(), count, bank, origins, directions, hits);

#ifdef DISTMAP_BRUTE_FORCE
  // Every sphere of the range, no culling: the reference for speed comparisons.
  (void)sh;
  (void)groups;
  if (r.pixel < count && hits[r.pixel].state != RAY_FINISHED && r.len > 0.0f)
    for (uint c = first_cell; c <= last_cell; ++c)
      test_cell_spheres(positions, cells, cell_ends, c, first_sphere, end_sphere, &r, has_radius,
                        default_radius);
#else
  // The culling reads the spheres from the groups.
  (void)positions;
  (void)cell_ends;
  (void)has_radius;
  (void)default_radius;
  trace_args a;
  set_trace_range(&a, RAYS_DISTANCE, cells, first_cell, last_cell, first_sphere, end_sphere,
                  MAKE_FLOAT4(0.0f, 0.0f, 0.0f, 0.0f), groups);
  shadow_ray unused;
  unused.active = false;
  trace_group(&a, sh, &r, &unused);
#endif
  store_hit(&r, hits, extras, defaults, has_reflection, has_color);
}

// ---------------------------------------------------------------------------
// Shadow kernels

// Whether a sphere of cell c within [first_sphere, end_sphere) lies on the
// segment, sphere by sphere: the brute-force reference.
KERNEL_FUNCTION bool cell_blocks(GLOBAL const half* positions, GLOBAL const half* cells,
                        GLOBAL const uint* cell_ends, uint c, uint first_sphere,
                        uint end_sphere, const shadow_ray* r, int has_radius,
                        float default_radius) {
  float4 cell = LOAD_HALF4(c, cells);
  uint s = max(cell_begin(cell_ends, c), first_sphere);
  uint s_end = min(cell_ends[c], end_sphere);
  for (; s < s_end; ++s) {
    float4 sph = load_sphere(positions, s, cell, has_radius, default_radius);
    float sn, sf;
    if (sphere_span(r->o, r->d, sph, &sn, &sf) && sn > 0.0f && sn < r->seg) return true;
  }
  return false;
}

// Sets mask_bit of every shadow point that a sphere of the range hides from
// the light. Masks already holding the bit are left alone.
KERNEL_FUNCTION void trace_shadow(GLOBAL const half* positions, GLOBAL const half* cells,
                         GLOBAL const uint* cell_ends, float4 bank, uint first_cell,
                         uint last_cell, uint first_sphere, uint end_sphere, float4 light,
                         uint mask_bit, GLOBAL shadow_point* points, float default_radius,
                         int has_radius, uint count, GLOBAL const uint* groups,
                         LOCAL group_local* sh) {
  const uint id = ITEM_ID();
  shadow_ray r;
  load_shadow_ray(&r, id, count, bank, light, mask_bit, points);
  bool blocked = false;

#ifdef SHADOW_BRUTE_FORCE
  // Every cell of the range, no culling: the reference the culling must match.
  (void)sh;
  (void)groups;
  if (id < count && !(points[id].mask & mask_bit) && r.seg > 0.0f)
    for (uint c = first_cell; c <= last_cell && !blocked; ++c)
      blocked = cell_blocks(positions, cells, cell_ends, c, first_sphere, end_sphere, &r,
                            has_radius, default_radius);
#else
  // The culling reads the spheres from the groups.
  (void)positions;
  (void)cell_ends;
  (void)has_radius;
  (void)default_radius;
  trace_args a;
  set_trace_range(&a, RAYS_SHADOW, cells, first_cell, last_cell, first_sphere, end_sphere, light,
                  groups);
  const bool traced = r.active;
  distance_ray unused;
  unused.active = false;
  trace_group(&a, sh, &unused, &r);
  blocked = traced && !r.active;
#endif
  if (blocked) points[id].mask |= mask_bit;
}

#ifdef __OPENCL_VERSION__
// The sources after this one keep OpenCL's default.
#pragma OPENCL FP_CONTRACT ON
#endif
