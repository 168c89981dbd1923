// The sparse sphere map: points are quantized to a coarse grid of cells and a
// fine grid inside each cell; every fine grid point that receives samples is one
// sphere (a leaf) accumulating count, colour sums, radius and reflection.
//
// Six nested B-trees (keys cx, cy, cz, fx, fy, fz) of 64-byte nodes and 32-byte
// leaves live in two pools of 4 MiB blocks addressed by 32-bit indexes. Records
// never move and are never freed one by one; splits happen on the way down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "generator/transforms/ifs_point.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

constexpr int16_t empty_key = 32767;
constexpr uint32_t keys_per_node = 6;

struct alignas(64) sphere_map_node {
  int16_t keys[keys_per_node];            // ascending, empty slots (32767) last
  uint32_t children[keys_per_node + 1];   // subtree left of each key and right of the last; 0 = none
  uint32_t values[keys_per_node];         // next level's root node, or the leaf at level 6
};
static_assert(sizeof(sphere_map_node) == 64);

struct alignas(32) sphere_map_leaf {
  float count;  // samples merged
  float red, green, blue;  // colour sums
  float radius;
  float reflection;
};
static_assert(sizeof(sphere_map_leaf) == 32);

// Fixed-size records in 4 MiB blocks; record i lies in block i / per_block.
template <typename record, uint32_t per_block_shift>
struct record_pool {
  using record_type = record;
  static constexpr uint32_t shift = per_block_shift;
  static constexpr uint32_t per_block = 1u << per_block_shift;
  static constexpr uint64_t block_bytes = 4194304;
  static_assert(per_block * sizeof(record) == block_bytes);

  std::vector<record*> blocks;
  uint32_t last = 0;            // index of the last record handed out
  uint64_t capacity_bytes = 0;
  // Records that 32-bit indexes can address; lowered by tests to reach the end.
  uint64_t record_limit = uint64_t{1} << 32;

  record& at(uint32_t index) { return blocks[index >> per_block_shift][index & (per_block - 1)]; }
  const record& at(uint32_t index) const { return blocks[index >> per_block_shift][index & (per_block - 1)]; }
};

// Remembers the leaf of recently merged keys. Leaves never move and keys never
// change their leaf, so an entry stays right for the life of the map; a hit saves
// the walk through six trees (most samples fall on existing spheres).
struct leaf_cache_entry {
  int16_t keys[6];
  uint32_t leaf;  // 0: empty
};
static_assert(sizeof(leaf_cache_entry) == 16);

// A table of 2^bits entries (2^16 at first) in buckets of four that share one
// cache line, so a lookup costs one memory access; a bucket keeps its entries in
// order of last use. It doubles, carrying its entries over, while the map has
// more spheres than three quarters of its entries, up to 2^most_bits entries:
// 2^23 (128 MiB) for the map as a whole, less for each part filled by an
// inserter thread. So it takes 21 to 43 bytes a sphere, against about 66 in the
// pools: many processes of a sliced scene can run side by side.
//
// While it can, the table is complete: it knows every leaf of the map, a full
// bucket passes new keys on to the next one, and a key it does not know is new
// to the map. The chaos game's samples then create their leaves at once and put
// them into the trees later, all together in key order, where the walks reuse
// what the walk before fetched. Once full (or a probe grows too long) it turns
// into a cache that forgets the least recent key of a full bucket, and keys it
// does not know are looked up in the trees.
struct leaf_cache_table {
  static constexpr uint32_t first_bits = 16, last_bits = 23, way_bits = 2, ways = 1u << way_bits;
  static_assert(first_bits > way_bits);  // at least one bucket bit
  leaf_cache_entry* entries = nullptr;
  uint32_t bits = 0;
  uint32_t most_bits = last_bits;
  bool complete = false;
  size_t size() const { return entries ? size_t{1} << bits : 0; }
};

using node_pool = record_pool<sphere_map_node, 16>;  // 65,536 nodes a block
using leaf_pool = record_pool<sphere_map_leaf, 17>;  // 131,072 leaves a block

// A sphere map: the process's one map, or a part of it that one inserter thread
// of the chaos game fills with the cells it owns.
struct sphere_map_state {
  double fine_scale = 0.0;    // sphere_packing: fine grid points per unit
  double coarse_scale = 0.0;  // sphere_packing x bounding_sphere_factor
  int32_t fine_per_coarse = 0;
  bool jitter = false;        // sphere_distortion set (not 0, not NaN)
  float jitter_amplitude = 0.0f;
  uint32_t jitter_lcg_state = 123456;
  int32_t slice_index = 0;
  int32_t slice_count = 1;
  uint32_t sphere_count = 0;
  uint32_t cell_count = 0;
  uint32_t tree_leaf_last = 0;  // leaves after this one are not in the trees yet
  bool huge_first_pages = false;  // huge pages from the first block and cache table on
  node_pool nodes;
  leaf_pool leaves;
  leaf_cache_table leaf_cache;
};
extern sphere_map_state sphere_map;

// Sets up an empty map (node 0 becomes the empty level-1 root). Throws
// std::runtime_error("Out of memory") when a block cannot be obtained.
void map_init(double sphere_packing, double bounding_sphere_factor, double sphere_distortion);
// Quantizes, applies the slice filter and merges one sample. Samples with a
// non-finite coordinate, with a key that does not fit the 16-bit key range, or
// with the empty key are dropped.
void insert_sample(const ifs_point& point, uint32_t grow_mode);
// A sample ready to merge: its keys, the hash of the keys (for the leaf cache
// and for choosing the thread that owns its cell) and what the merge reads.
struct map_sample {
  int16_t keys[6];  // cx, cy, cz, fx, fy, fz
  uint32_t grow_mode;
  uint64_t hash;
  float red, green, blue, radius, reflection, max_radius;
};
static_assert(sizeof(map_sample) == 48);

// What turns a point into keys: the scales and the slice; copied from the map so
// that a thread making samples reads nothing the inserting threads write.
struct map_grid {
  double fine_scale, coarse_scale;
  int64_t fine_per_coarse;
  int32_t slice_index, slice_count;
};
map_grid grid_of(const sphere_map_state& map);

// insert_sample in two halves, for callers that make samples ahead of merging
// them: the sample of a point (false when it is dropped), and the merge of a run
// of samples in order, which gives the same map as insert_sample on each.
inline bool make_sample(const map_grid& grid, const ifs_point& point, uint32_t grow_mode, map_sample& sample);
void merge_samples(sphere_map_state& map, const map_sample* samples, size_t count);
// Puts the leaves that merge_samples created into the trees, which is all that
// the export reads; the leaf cache starts small again.
void finish_merging(sphere_map_state& map);
// Which of `owners` parts holds the cell of a sample: every sample of one cell
// goes to the same part.
uint32_t sample_owner(const map_sample& sample, uint32_t owners);

// An empty map with only its pools, root and leaf cache (of at most 2^cache_bits
// entries) set up: a part of the process's map. Throws "Out of memory" like map_init.
void map_init_part(sphere_map_state& map, uint32_t cache_bits);
// The most bits of the leaf cache of one of `parts` parts.
uint32_t part_cache_bits(uint32_t parts);
// Moves every cell of `part` into `whole`, which must hold none of them, with its
// spheres and counts; `part` is released. Throws "Out of memory" (releasing
// `whole`) when `whole` cannot grow.
void graft_map(sphere_map_state& whole, sphere_map_state& part);
// Releases the pools and the leaf cache of a map.
void map_release(sphere_map_state& map);

// Merges a sample given by its keys (reflection 0, grow mode 0, no slice filter);
// keys equal to the empty key 32767 cannot be stored and drop the sample.
void insert_by_keys(int16_t cx, int16_t cy, int16_t cz, int16_t fx, int16_t fy, int16_t fz, float red,
                    float green, float blue, float radius);
// Releases every block of both pools; counters and settings stay.
void map_free();
// map_free plus every setting back to its start value (tests).
void reset_sphere_map();

// Calls visit(key, value) for every key of the tree rooted at `root`, in
// ascending key order.
template <typename visitor>
void walk_tree(const node_pool& nodes, uint32_t root, visitor&& visit) {
  const sphere_map_node& node = nodes.at(root);
  uint32_t slot = 0;
  for (; slot < keys_per_node && node.keys[slot] != empty_key; ++slot) {
    if (node.children[slot]) walk_tree(nodes, node.children[slot], visit);
    visit(node.keys[slot], node.values[slot]);
  }
  if (node.children[slot]) walk_tree(nodes, node.children[slot], visit);
}

// make_sample is defined here so that the chaos-game loop, which calls it once a
// step, compiles it in line.
namespace sphere_map_keys {
// The hash of the keys packed as three 16-bit fields each (little end first).
inline uint64_t packed_hash(uint64_t coarse, uint64_t fine) {
  return (coarse * 0x9E3779B97F4A7C15ULL ^ fine) * 0xC2B2AE3D27D4EB4FULL;
}
// round(v) with halves to even, or a value of at least 2^51 in size when v is
// not a number or |v| >= 2^51 (where doubles are whole numbers anyway).
inline int64_t round_half_even(double v) {
#if defined(__SSE2__)
  // The default round-to-nearest-even mode; NaN and |v| >= 2^63 give -2^63.
  return _mm_cvtsd_si64(_mm_set_sd(v));
#else
  return std::fabs(v) < 2251799813685248.0 ? static_cast<int64_t>(std::nearbyint(v)) : INT64_MIN;
#endif
}

inline bool fits_key(int64_t k) { return k >= -32768 && k < empty_key; }

}  // namespace sphere_map_keys

[[gnu::always_inline]] inline bool make_sample(const map_grid& g, const ifs_point& point, uint32_t grow_mode,
                                               map_sample& sample) {
  using sphere_map_keys::fits_key, sphere_map_keys::packed_hash, sphere_map_keys::round_half_even;
  // A product that is not finite or not below 2^51 converts to a number far out
  // of the key range (see round_half_even), so the key checks alone drop it.
  const int64_t kx = round_half_even(point.x * g.coarse_scale);
  const int64_t ky = round_half_even(point.y * g.coarse_scale);
  const int64_t kz = round_half_even(point.z * g.coarse_scale);
  if (!fits_key(kx) || !fits_key(ky) || !fits_key(kz)) return false;
  if (g.slice_count != 1 || g.slice_index != 0) {
    const int32_t sum = static_cast<int32_t>(std::llabs(kx) + std::llabs(ky) + std::llabs(kz));
    if (g.slice_count == 0 || sum % g.slice_count != g.slice_index) return false;
  }
  // |fine_per_coarse x k| < 2^46: a fine index that is out of range stays so
  // (the subtraction wraps rather than overflows).
  const auto fine_key = [&](double v, int64_t k) {
    return static_cast<int64_t>(static_cast<uint64_t>(round_half_even(v * g.fine_scale)) -
                                static_cast<uint64_t>(g.fine_per_coarse * k));
  };
  const int64_t lx = fine_key(point.x, kx), ly = fine_key(point.y, ky), lz = fine_key(point.z, kz);
  if (!fits_key(lx) || !fits_key(ly) || !fits_key(lz)) return false;
  // The keys packed in registers, for the hash and as the 12 bytes of keys.
  const auto bits = [](int64_t k) { return static_cast<uint64_t>(static_cast<uint16_t>(k)); };
  const uint64_t coarse = bits(kx) | bits(ky) << 16 | bits(kz) << 32;
  const uint64_t fine = bits(lx) | bits(ly) << 16 | bits(lz) << 32;
  const uint64_t first = coarse | bits(lx) << 48;
  const uint32_t last = static_cast<uint32_t>(fine >> 16);
  std::memcpy(sample.keys, &first, 8);
  std::memcpy(sample.keys + 4, &last, 4);
  sample.grow_mode = grow_mode;
  sample.hash = packed_hash(coarse, fine);
  sample.red = point.red;
  sample.green = point.green;
  sample.blue = point.blue;
  sample.radius = point.radius;
  sample.reflection = point.reflection;
  sample.max_radius = point.max_radius;
  return true;
}

