#include "generator/sphere_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

sphere_map_state sphere_map;

namespace {

// Blocks are aligned to 2 MiB so that the system can back them with huge pages:
// insertions touch records all over the pools, and with small pages nearly every
// access would also miss the address translation cache; even a map that fits the
// processor's caches (a leaf cache table of 1 MiB, a first leaf block of 4 MiB)
// spans more small pages than that cache holds. The parts of a map filled by
// inserter threads keep small pages in their first blocks and small cache tables:
// there are many of them, and each then holds only the pages it touches.
constexpr std::align_val_t block_alignment{2097152};

void* allocate_block(size_t bytes, bool huge_pages) {
  void* block = ::operator new(bytes, block_alignment, std::nothrow);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block && huge_pages) madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)huge_pages;
#endif
  return block;
}

template <typename pool>
void release_pool(pool& p) {
  for (auto* block : p.blocks) ::operator delete(block, block_alignment);
  p.blocks.clear();
  p.capacity_bytes = 0;
}

// Hash of the six keys: the coarse keys spread first, so that the top bits of
// coarse * golden pick the thread that owns a cell.
inline uint64_t coarse_mix(const int16_t keys[6]) {
  const uint64_t coarse = uint64_t{static_cast<uint16_t>(keys[0])} | uint64_t{static_cast<uint16_t>(keys[1])} << 16 |
                          uint64_t{static_cast<uint16_t>(keys[2])} << 32;
  return coarse * 0x9E3779B97F4A7C15ULL;
}
// The same hash as sphere_map_keys::packed_hash, from keys in memory.
inline uint64_t key_hash(const int16_t keys[6]) {
  const uint64_t fine = uint64_t{static_cast<uint16_t>(keys[3])} | uint64_t{static_cast<uint16_t>(keys[4])} << 16 |
                        uint64_t{static_cast<uint16_t>(keys[5])} << 32;
  return (coarse_mix(keys) ^ fine) * 0xC2B2AE3D27D4EB4FULL;
}

// First entry of the bucket of a hash.
inline leaf_cache_entry* leaf_cache_bucket(const leaf_cache_table& cache, uint64_t hash) {
  const uint32_t bucket_bits = cache.bits - leaf_cache_table::way_bits;
  return cache.entries + (static_cast<size_t>(hash >> (64 - bucket_bits)) << leaf_cache_table::way_bits);
}

// The six keys compared as one 8-byte and one 4-byte word.
inline bool keys_equal(const int16_t a[6], const int16_t b[6]) {
  uint64_t a_low, b_low;
  uint32_t a_high, b_high;
  std::memcpy(&a_low, a, 8);
  std::memcpy(&b_low, b, 8);
  std::memcpy(&a_high, a + 4, 4);
  std::memcpy(&b_high, b + 4, 4);
  return ((a_low ^ b_low) | (a_high ^ b_high)) == 0;
}

inline bool same_keys(const leaf_cache_entry& entry, const int16_t keys[6]) {
  return entry.leaf != 0 && keys_equal(entry.keys, keys);
}

void release_leaf_cache(sphere_map_state& m) {
  leaf_cache_table& cache = m.leaf_cache;
  if (cache.entries) ::operator delete(cache.entries, block_alignment);
  cache = leaf_cache_table{};
}

constexpr uint32_t max_probe_buckets = 64;

// In a complete table: the entry of the keys, or the empty entry where they go
// (they are not in the map), probing the buckets from the home one on; null
// when the probe grew too long.
inline leaf_cache_entry* probe(const leaf_cache_table& cache, const int16_t keys[6], uint64_t hash) {
  constexpr uint32_t ways = leaf_cache_table::ways;
  const size_t bucket_mask = (cache.size() >> leaf_cache_table::way_bits) - 1;
  size_t b = static_cast<size_t>(hash >> (64 - (cache.bits - leaf_cache_table::way_bits)));
  for (uint32_t n = 0; n < max_probe_buckets; ++n) {
    leaf_cache_entry* bucket = cache.entries + (b << leaf_cache_table::way_bits);
    for (uint32_t way = 0; way < ways; ++way)
      if (bucket[way].leaf == 0 || keys_equal(bucket[way].keys, keys)) return bucket + way;
    b = (b + 1) & bucket_mask;
  }
  return nullptr;
}

// Replaces the cache by one of 2^bits entries holding what the old one knew;
// false (the old one kept) when there is no memory for it, or when a complete
// table would lose an entry, which only makes insertion slower.
bool set_up_leaf_cache(sphere_map_state& m, uint32_t bits) {
  const size_t bytes = (size_t{1} << bits) * sizeof(leaf_cache_entry);
  void* memory = allocate_block(bytes, m.huge_first_pages || bytes > 2097152);
  if (!memory) return false;
  std::memset(memory, 0, bytes);
  const leaf_cache_table old = m.leaf_cache;
  leaf_cache_table& cache = m.leaf_cache;
  cache.entries = static_cast<leaf_cache_entry*>(memory);
  cache.bits = bits;
  // Carry the known leaves over, so that growing does not cost a run of misses.
  // An old bucket spreads over two new ones; appending keeps the order of use.
  for (size_t i = 0; i < old.size(); ++i) {
    const leaf_cache_entry& entry = old.entries[i];
    if (entry.leaf == 0) continue;
    if (cache.complete) {
      leaf_cache_entry* place = probe(cache, entry.keys, key_hash(entry.keys));
      if (!place) {
        ::operator delete(memory, block_alignment);
        cache = old;
        return false;
      }
      *place = entry;
      continue;
    }
    leaf_cache_entry* bucket = leaf_cache_bucket(cache, key_hash(entry.keys));
    uint32_t way = 0;
    while (way < leaf_cache_table::ways && bucket[way].leaf != 0) ++way;
    if (way < leaf_cache_table::ways) bucket[way] = entry;
  }
  if (old.entries) ::operator delete(old.entries, block_alignment);
  return true;
}

[[noreturn]] void out_of_memory(sphere_map_state& m) {
  release_pool(m.nodes);
  release_pool(m.leaves);
  release_leaf_cache(m);
  throw std::runtime_error("Out of memory");
}

template <typename pool>
void add_block(sphere_map_state& m, pool& p) {
  void* block = allocate_block(pool::block_bytes, m.huge_first_pages || !p.blocks.empty());
  if (!block) out_of_memory(m);
  try {
    p.blocks.push_back(static_cast<typename pool::record_type*>(block));
  } catch (...) {
    ::operator delete(block, block_alignment);
    out_of_memory(m);
  }
  p.capacity_bytes += pool::block_bytes;
}

// Index of a fresh record; a new block when the last one is full. Past what
// 32-bit indexes address, the map is out of memory rather than wrapping.
template <typename pool>
uint32_t take_record(sphere_map_state& m, pool& p) {
  const uint64_t next = uint64_t{p.last} + 1;
  if (next >= p.record_limit) out_of_memory(m);
  if ((next >> pool::shift) >= p.blocks.size()) add_block(m, p);
  p.last = static_cast<uint32_t>(next);
  return p.last;
}

void clear_node(sphere_map_node& node) {
  for (auto& key : node.keys) key = empty_key;
  std::memset(node.children, 0, sizeof node.children);
  std::memset(node.values, 0, sizeof node.values);
}

uint32_t new_node(sphere_map_state& m) {
  const uint32_t index = take_record(m, m.nodes);
  clear_node(m.nodes.at(index));
  return index;
}

uint32_t new_leaf(sphere_map_state& m) {
  const uint32_t index = take_record(m, m.leaves);
  m.leaves.at(index) = sphere_map_leaf{};
  return index;
}

bool node_full(const sphere_map_node& node) { return node.keys[keys_per_node - 1] != empty_key; }

// Both splits give keys 5-6 of a full node, with their children, to a new right node.
void copy_upper_half(const sphere_map_node& full, sphere_map_node& right) {
  for (uint32_t i = 0; i < 2; ++i) {
    right.keys[i] = full.keys[4 + i];
    right.values[i] = full.values[4 + i];
  }
  for (uint32_t i = 0; i < 3; ++i) right.children[i] = full.children[4 + i];
}

// Splits the full root R in place: keys 1-3 go to a new left node, keys 5-6 to a
// new right node, R keeps key 4; so a tree's root never changes its index.
void split_root(sphere_map_state& m, uint32_t root) {
  const uint32_t left = new_node(m);
  const uint32_t right = new_node(m);
  sphere_map_node& r = m.nodes.at(root);
  sphere_map_node& l = m.nodes.at(left);
  sphere_map_node& n = m.nodes.at(right);
  for (uint32_t i = 0; i < 3; ++i) {
    l.keys[i] = r.keys[i];
    l.values[i] = r.values[i];
  }
  for (uint32_t i = 0; i < 4; ++i) l.children[i] = r.children[i];
  copy_upper_half(r, n);
  const int16_t middle_key = r.keys[3];
  const uint32_t middle_value = r.values[3];
  clear_node(r);
  r.keys[0] = middle_key;
  r.values[0] = middle_value;
  r.children[0] = left;
  r.children[1] = right;
}

// Splits the full child left of `slot` in `parent` (which has room): its keys 5-6
// move to a new node right of it, its key 4 moves up into the parent at `slot`.
void split_child(sphere_map_state& m, uint32_t parent, uint32_t slot) {
  const uint32_t right = new_node(m);
  sphere_map_node& n = m.nodes.at(parent);
  sphere_map_node& c = m.nodes.at(n.children[slot]);
  sphere_map_node& r = m.nodes.at(right);
  copy_upper_half(c, r);
  const int16_t middle_key = c.keys[3];
  const uint32_t middle_value = c.values[3];
  for (uint32_t i = 3; i < keys_per_node; ++i) {
    c.keys[i] = empty_key;
    c.values[i] = 0;
  }
  for (uint32_t i = 4; i <= keys_per_node; ++i) c.children[i] = 0;
  for (uint32_t i = keys_per_node - 1; i > slot; --i) {
    n.keys[i] = n.keys[i - 1];
    n.values[i] = n.values[i - 1];
    n.children[i + 1] = n.children[i];
  }
  n.keys[slot] = middle_key;
  n.values[slot] = middle_value;
  n.children[slot + 1] = right;
}

// The value of key k in the tree rooted at `root`, added when absent: a new
// empty tree root for levels 1 to 5 (`leaf_level` false), a new leaf at level 6.
// A given leaf (not 0) is stored instead of a new one.
template <bool leaf_level>
uint32_t find_or_add(sphere_map_state& m, uint32_t root, int16_t k, uint32_t given_leaf = 0) {
  if (node_full(m.nodes.at(root))) split_root(m, root);
  uint32_t n = root;
  uint32_t slot = 0;
  for (;;) {
    const sphere_map_node& node = m.nodes.at(n);
    // A child split can fill n; its key then lies left of the new middle key,
    // and the place right of the last key acts as the empty slot (child 7).
    const int16_t key = slot < keys_per_node ? node.keys[slot] : empty_key;
    if (key == k) return node.values[slot];
    if (key < k) {
      ++slot;
      continue;
    }
    const uint32_t child = node.children[slot];
    if (child == 0) break;
    if (node_full(m.nodes.at(child))) {
      split_child(m, n, slot);
      continue;  // examine this slot again: it now holds the child's middle key
    }
    n = child;
    slot = 0;
  }
  // Add k at `slot` of n; creating the value may add a block, so the node is
  // looked up again afterwards.
  const uint32_t value = leaf_level ? (given_leaf ? given_leaf : new_leaf(m)) : new_node(m);
  sphere_map_node& node = m.nodes.at(n);
  for (uint32_t i = keys_per_node - 1; i > slot; --i) {
    node.keys[i] = node.keys[i - 1];
    node.values[i] = node.values[i - 1];
    node.children[i + 1] = node.children[i];
  }
  node.keys[slot] = k;
  node.values[slot] = value;
  node.children[slot + 1] = 0;
  return value;
}

// The tree of a cell through the three coarse trees, created when absent.
uint32_t walk_to_cell(sphere_map_state& m, const int16_t keys[3]) {
  const uint32_t cy_tree = find_or_add<false>(m, 0, keys[0]);
  const uint32_t cz_tree = find_or_add<false>(m, cy_tree, keys[1]);
  return find_or_add<false>(m, cz_tree, keys[2]);
}

// The leaf of the six keys through the six trees, created with whatever it
// lacks (the given leaf when not 0); counts a cell when its tree was still empty.
uint32_t walk_to_leaf(sphere_map_state& m, const int16_t keys[6], uint32_t given_leaf = 0) {
  const uint32_t cell = walk_to_cell(m, keys);
  if (m.nodes.at(cell).keys[0] == empty_key) ++m.cell_count;
  const uint32_t fy_tree = find_or_add<false>(m, cell, keys[3]);
  const uint32_t fz_tree = find_or_add<false>(m, fy_tree, keys[4]);
  return find_or_add<true>(m, fz_tree, keys[5], given_leaf);
}

// Sorts entries by their keys, cx first, in signed order: a stable counting pass
// per key from the last key to the first; a key that all entries share is passed over.
void sort_by_keys(std::vector<leaf_cache_entry>& entries) {
  std::vector<leaf_cache_entry> sorted(entries.size());
  std::vector<uint32_t> starts(65536);
  for (int key = 5; key >= 0; --key) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const leaf_cache_entry& e : entries) ++starts[static_cast<uint16_t>(e.keys[key] ^ 0x8000)];
    if (!entries.empty() && starts[static_cast<uint16_t>(entries[0].keys[key] ^ 0x8000)] == entries.size()) continue;
    uint32_t start = 0;
    for (uint32_t& s : starts) {
      const uint32_t count = s;
      s = start;
      start += count;
    }
    for (const leaf_cache_entry& e : entries) sorted[starts[static_cast<uint16_t>(e.keys[key] ^ 0x8000)]++] = e;
    entries.swap(sorted);
  }
}

// Puts the leaves that are only in the (complete) cache into the trees, in key
// order; with `restart_cache` the cache is dropped first (lowering the peak) and
// starts small, no longer complete.
void build_pending(sphere_map_state& m, bool restart_cache) {
  if (m.leaves.last != m.tree_leaf_last) {
    std::vector<leaf_cache_entry> pending;
    try {
      pending.reserve(m.leaves.last - m.tree_leaf_last);
      const leaf_cache_table& cache = m.leaf_cache;
      for (size_t i = 0; i < cache.size(); ++i)
        if (cache.entries[i].leaf > m.tree_leaf_last) pending.push_back(cache.entries[i]);
      if (restart_cache) release_leaf_cache(m);
      sort_by_keys(pending);
    } catch (const std::bad_alloc&) {
      out_of_memory(m);
    }
    // Sorted keys share their first levels with the key before: the walk starts
    // at the first level that differs (tree roots never move).
    uint32_t trees[6] = {0, 0, 0, 0, 0, 0};  // trees[l]: the tree of level l + 1 for the keys before l
    const int16_t* previous = nullptr;
    for (const leaf_cache_entry& entry : pending) {
      int level = 0;
      if (previous)
        while (level < 5 && entry.keys[level] == previous[level]) ++level;
      for (; level < 5; ++level) {
        trees[level + 1] = find_or_add<false>(m, trees[level], entry.keys[level]);
        if (level == 2 && m.nodes.at(trees[3]).keys[0] == empty_key) ++m.cell_count;
      }
      find_or_add<true>(m, trees[5], entry.keys[5], entry.leaf);
      previous = entry.keys;
    }
    m.tree_leaf_last = m.leaves.last;
  } else if (restart_cache) {
    release_leaf_cache(m);
  }
  if (restart_cache && !set_up_leaf_cache(m, leaf_cache_table::first_bits)) out_of_memory(m);
}

// The cache turns into one that may forget: every leaf goes into the trees first.
void stop_complete(sphere_map_state& m) {
  build_pending(m, false);
  m.leaf_cache.complete = false;
}

// The leaf of the keys: from the cache, or new, or from the trees. `defer`
// leaves a new leaf out of the trees while the cache is complete.
uint32_t find_leaf(sphere_map_state& m, const int16_t keys[6], uint64_t hash, bool defer) {
  constexpr uint32_t ways = leaf_cache_table::ways;
  if (m.leaf_cache.complete) {
    leaf_cache_entry* entry = probe(m.leaf_cache, keys, hash);
    // Nothing is forgotten yet, so a hit leaves the order alone (and the line clean).
    if (entry && entry->leaf != 0) return entry->leaf;
    if (entry) {
      const uint32_t leaf = defer ? new_leaf(m) : walk_to_leaf(m, keys);
      if (!defer) m.tree_leaf_last = m.leaves.last;
      std::memcpy(entry->keys, keys, sizeof entry->keys);
      entry->leaf = leaf;
      return leaf;
    }
    stop_complete(m);
  }
  leaf_cache_entry* bucket = leaf_cache_bucket(m.leaf_cache, hash);
  uint32_t way = 0;
  while (way < ways && !same_keys(bucket[way], keys)) ++way;
  leaf_cache_entry found;
  if (way == 0) return bucket[0].leaf;
  if (way < ways) {
    found = bucket[way];
  } else {
    way = ways - 1;  // the least recently used entry gives way
    found.leaf = walk_to_leaf(m, keys);
    m.tree_leaf_last = m.leaves.last;
    std::memcpy(found.keys, keys, sizeof found.keys);
  }
  for (; way > 0; --way) bucket[way] = bucket[way - 1];
  bucket[0] = found;
  return found.leaf;
}

// A sample merged into a sphere that has samples already.
inline void merge_into(sphere_map_leaf& leaf, float red, float green, float blue, float radius, float reflection,
                       uint32_t grow_mode, float cap) {
  if (grow_mode == 0) {
    leaf.radius = (radius + leaf.radius) * 0.5f;
  } else {
    const float grown = std::pow(leaf.radius * leaf.radius * leaf.radius + radius * radius * radius, 0.33333334f);
    leaf.radius = (grow_mode == 1 || cap >= grown) ? grown : cap;
  }
  leaf.reflection = (reflection + leaf.reflection) * 0.5f;
  leaf.count = leaf.count + 1.0f;
  leaf.red = leaf.red + red;
  leaf.green = leaf.green + green;
  leaf.blue = leaf.blue + blue;
}

void merge(sphere_map_state& m, const int16_t keys[6], uint64_t hash, float red, float green, float blue,
           float radius, float reflection, uint32_t grow_mode, float cap, bool defer) {
  sphere_map_leaf& leaf = m.leaves.at(find_leaf(m, keys, hash, defer));
  if (leaf.count != 0.0f) {
    merge_into(leaf, red, green, blue, radius, reflection, grow_mode, cap);
    return;
  }
  ++m.sphere_count;
  const leaf_cache_table& cache = m.leaf_cache;
  if (m.sphere_count > cache.size() - cache.size() / 4) {
    const bool grown = cache.bits < cache.most_bits && set_up_leaf_cache(m, cache.bits + 1);
    if (!grown && cache.complete && m.sphere_count > cache.size() - cache.size() / 8) stop_complete(m);
  }
  leaf.radius = radius;
  leaf.reflection = reflection;
  leaf.count = leaf.count + 1.0f;
  leaf.red = leaf.red + red;
  leaf.green = leaf.green + green;
  leaf.blue = leaf.blue + blue;
}

void merge_one(sphere_map_state& m, const map_sample& s, bool defer) {
  merge(m, s.keys, s.hash, s.red, s.green, s.blue, s.radius, s.reflection, s.grow_mode, s.max_radius, defer);
}

// Brings near the leaf of a sample when its home bucket (fetched some samples
// before) knows it and, in a complete cache, returns it (0 otherwise). A key
// keeps its leaf for the life of the map, so what this finds holds at the merge
// too. A forgetting cache leaves the merge to put the entry first in its bucket.
[[gnu::always_inline]] inline uint32_t look_ahead(const sphere_map_state& m, const map_sample& s) {
  const leaf_cache_entry* bucket = leaf_cache_bucket(m.leaf_cache, s.hash);
  uint64_t low;
  uint32_t high;
  std::memcpy(&low, s.keys, 8);
  std::memcpy(&high, s.keys + 4, 4);
  for (uint32_t way = 0; way < leaf_cache_table::ways; ++way) {
    uint64_t entry_low;
    uint32_t entry_high;
    std::memcpy(&entry_low, bucket[way].keys, 8);
    std::memcpy(&entry_high, bucket[way].keys + 4, 4);
    const uint32_t leaf = bucket[way].leaf;
    if (((entry_low ^ low) | (entry_high ^ high)) == 0 && leaf != 0) {
      __builtin_prefetch(&m.leaves.at(leaf));
      return m.leaf_cache.complete ? leaf : 0;
    }
  }
  return 0;
}

// Adds the bases to every index below the tree node `node` of levels `level` to
// 6, and to its own children and values: the indexes its records get when their
// blocks join another map behind that map's own.
void shift_tree(sphere_map_state& m, uint32_t node, int level, uint32_t node_base, uint32_t leaf_base) {
  sphere_map_node& n = m.nodes.at(node);
  for (uint32_t slot = 0; slot <= keys_per_node; ++slot) {
    if (n.children[slot] == 0) continue;
    shift_tree(m, n.children[slot], level, node_base, leaf_base);
    n.children[slot] += node_base;
  }
  for (uint32_t slot = 0; slot < keys_per_node && n.keys[slot] != empty_key; ++slot) {
    if (level < 6) shift_tree(m, n.values[slot], level + 1, node_base, leaf_base);
    n.values[slot] += level < 6 ? node_base : leaf_base;
  }
}

template <typename pool>
void adopt_blocks(pool& to, pool& from) {
  for (auto* block : from.blocks) to.blocks.push_back(block);
  to.capacity_bytes += from.capacity_bytes;
  from.blocks.clear();
  from.capacity_bytes = 0;
}

// Takes the first blocks, the root and the leaf cache of an empty map.
void set_up_pools(sphere_map_state& m) {
  m.sphere_count = 0;
  m.cell_count = 0;
  m.tree_leaf_last = 0;
  m.nodes.last = 0;
  m.leaves.last = 0;
  add_block(m, m.nodes);
  add_block(m, m.leaves);
  if (!set_up_leaf_cache(m, leaf_cache_table::first_bits)) out_of_memory(m);
  m.leaf_cache.complete = true;
  clear_node(m.nodes.at(0));
  m.leaves.at(0) = sphere_map_leaf{};
}

// How far ahead of its merge a sample's cache bucket, then its leaf, is fetched:
// insertion into a large map is bound by memory latency.
constexpr size_t bucket_distance = 8, leaf_distance = 4;

}  // namespace

void map_init(double sphere_packing, double bounding_sphere_factor, double sphere_distortion) {
  map_free();
  sphere_map.fine_scale = sphere_packing;
  sphere_map.coarse_scale = sphere_packing * bounding_sphere_factor;
  // Ratio of the scales, halves to even; a ratio that is not a number or does
  // not fit 32 bits (a zero coarse scale) is pinned rather than left undefined.
  const double ratio = std::nearbyint(sphere_map.fine_scale / sphere_map.coarse_scale);
  sphere_map.fine_per_coarse = std::isnan(ratio) ? 0
                               : ratio >= 2147483647.0 ? 2147483647
                               : ratio <= -2147483648.0 ? -2147483647 - 1
                                                        : static_cast<int32_t>(ratio);
  sphere_map.jitter = sphere_distortion != 0.0 && !std::isnan(sphere_distortion);
  sphere_map.jitter_amplitude =
      sphere_map.jitter ? static_cast<float>(sphere_distortion) : static_cast<float>(1.0 / sphere_packing);
  sphere_map.jitter_lcg_state = 123456;
  sphere_map.huge_first_pages = true;
  set_up_pools(sphere_map);
}

void map_init_part(sphere_map_state& map, uint32_t cache_bits) {
  map_release(map);
  map.huge_first_pages = false;
  set_up_pools(map);
  map.leaf_cache.most_bits = cache_bits;
}

uint32_t part_cache_bits(uint32_t parts) {
  uint32_t share_bits = 0;
  while (share_bits < 6 && (1u << share_bits) < parts) ++share_bits;
  return leaf_cache_table::last_bits - share_bits;
}

map_grid grid_of(const sphere_map_state& map) {
  return {map.fine_scale, map.coarse_scale, map.fine_per_coarse, map.slice_index, map.slice_count};
}

uint32_t sample_owner(const map_sample& sample, uint32_t owners) {
  return static_cast<uint32_t>(((coarse_mix(sample.keys) >> 32) * owners) >> 32);
}

void merge_samples(sphere_map_state& m, const map_sample* samples, size_t count) {
  // The leaves found ahead, by sample index modulo the ring.
  constexpr size_t ring = 8;
  static_assert(leaf_distance < ring && (ring & (ring - 1)) == 0);
  uint32_t known[ring];
  for (size_t i = 0; i < leaf_distance && i < count; ++i) known[i] = look_ahead(m, samples[i]);
  for (size_t i = 0; i < count; ++i) {
    if (i + bucket_distance < count)
      __builtin_prefetch(leaf_cache_bucket(m.leaf_cache, samples[i + bucket_distance].hash));
    if (i + leaf_distance < count)
      known[(i + leaf_distance) & (ring - 1)] = look_ahead(m, samples[i + leaf_distance]);
    const map_sample& s = samples[i];
    // Most samples fall on a sphere that a complete cache knew when they were
    // looked at ahead: that merge in line, everything else the general way.
    uint32_t leaf_index = known[i & (ring - 1)];
    if (leaf_index == 0 && m.leaf_cache.complete) {
      const leaf_cache_entry* entry = probe(m.leaf_cache, s.keys, s.hash);
      if (entry) leaf_index = entry->leaf;
    }
    if (leaf_index != 0) {
      sphere_map_leaf& leaf = m.leaves.at(leaf_index);
      if (leaf.count != 0.0f) {
        merge_into(leaf, s.red, s.green, s.blue, s.radius, s.reflection, s.grow_mode, s.max_radius);
        continue;
      }
    }
    merge_one(m, s, true);
  }
}

void finish_merging(sphere_map_state& map) { build_pending(map, true); }

void insert_sample(const ifs_point& point, uint32_t grow_mode) {
  map_sample sample;
  if (!make_sample(grid_of(sphere_map), point, grow_mode, sample)) return;
  build_pending(sphere_map, false);
  merge_one(sphere_map, sample, false);
}

void insert_by_keys(int16_t cx, int16_t cy, int16_t cz, int16_t fx, int16_t fy, int16_t fz, float red,
                    float green, float blue, float radius) {
  const int16_t keys[6] = {cx, cy, cz, fx, fy, fz};
  // The empty key marks free slots in the trees and cannot be stored.
  for (int16_t key : keys)
    if (key == empty_key) return;
  build_pending(sphere_map, false);
  merge(sphere_map, keys, key_hash(keys), red, green, blue, radius, 0.0f, 0, 0.0f, false);
}

void graft_map(sphere_map_state& whole, sphere_map_state& part) {
  release_leaf_cache(part);
  // The part's blocks join the whole's behind its own, records staying where they
  // are: their indexes grow by the whole's block count times the block size.
  const uint64_t node_base = uint64_t{whole.nodes.blocks.size()} << node_pool::shift;
  const uint64_t leaf_base = uint64_t{whole.leaves.blocks.size()} << leaf_pool::shift;
  if (node_base + part.nodes.last >= whole.nodes.record_limit ||
      leaf_base + part.leaves.last >= whole.leaves.record_limit)
    out_of_memory(whole);
  struct cell {
    int16_t keys[3];
    uint32_t tree;
  };
  std::vector<cell> cells;
  try {
    cells.reserve(part.cell_count);
    whole.nodes.blocks.reserve(whole.nodes.blocks.size() + part.nodes.blocks.size());
    whole.leaves.blocks.reserve(whole.leaves.blocks.size() + part.leaves.blocks.size());
  } catch (...) {
    out_of_memory(whole);
  }
  const node_pool& nodes = part.nodes;
  walk_tree(nodes, 0, [&](int16_t cx, uint32_t cy_tree) {
    walk_tree(nodes, cy_tree, [&](int16_t cy, uint32_t cz_tree) {
      walk_tree(nodes, cz_tree, [&](int16_t cz, uint32_t cell_tree) {
        shift_tree(part, cell_tree, 4, static_cast<uint32_t>(node_base), static_cast<uint32_t>(leaf_base));
        cells.push_back({{cx, cy, cz}, cell_tree + static_cast<uint32_t>(node_base)});
      });
    });
  });
  whole.nodes.last = static_cast<uint32_t>(node_base + part.nodes.last);
  whole.leaves.last = static_cast<uint32_t>(leaf_base + part.leaves.last);
  adopt_blocks(whole.nodes, part.nodes);
  adopt_blocks(whole.leaves, part.leaves);
  // Each cell's tree root moves into the node the whole's coarse trees give it.
  for (const cell& c : cells) {
    const uint32_t root = walk_to_cell(whole, c.keys);
    whole.nodes.at(root) = whole.nodes.at(c.tree);
  }
  whole.cell_count += part.cell_count;
  whole.sphere_count += part.sphere_count;
  // The whole's cache knows nothing of the part's leaves.
  whole.tree_leaf_last = whole.leaves.last;
  whole.leaf_cache.complete = false;
  map_release(part);
}

void map_release(sphere_map_state& map) {
  release_pool(map.nodes);
  release_pool(map.leaves);
  release_leaf_cache(map);
}

void map_free() { map_release(sphere_map); }

void reset_sphere_map() {
  map_free();
  sphere_map = sphere_map_state{};
}
