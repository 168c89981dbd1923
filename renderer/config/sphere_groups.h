// The spheres of each cell split into groups close together in space, each
// with a bounding sphere, and the spheres decoded to floats in group order.
// Built once per loaded bank; the distance and shadow kernels take it as one
// buffer, pass over whole groups that no ray can meet and never decode a
// sphere twice. There are two sizes of groups over the same sphere order:
// small ones for distance rays, whose nearest hits cut them short, and large
// ones (each a run of whole small ones) for shadow segments, which run on to
// the light through many more cells. The cells themselves come in blocks of
// cells close together, each with a bound, so that a work-group's cell list
// passes over whole blocks.
//
// The buffer is an array of 32-bit words (floats where a float is stored), in
// sections that each start on a multiple of four words, one array per
// component so that the kernels read neighbouring values together:
//   header            cell count C, small group count G, sphere count S,
//                     large group count L, cell block count B, the number
//                     P of cells in blocks, two zeros
//   small groups      C + 1 words: the first group of each cell, then G;
//                     x, y, z, radius: G floats each, each group's bound;
//                     G + 1 words: the first sphere of each group, then S
//   large groups      the same with L groups
//   cell blocks       x, y, z, radius: B floats each, each block's bound
//                     (around the cells' bounds as the kernels grow them);
//                     B + 1 words: each block's first place in the cell
//                     order, then P; the cell order, P words: the cells of
//                     the blocks, block after block (cells without a finite
//                     centre hold no traceable sphere and are left out)
//   sphere x, y, z, radius  S floats each, as the kernels decode them
//   sphere index      S words: each sphere's index in the bank
// The kernels compute the same section offsets from the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct bank_arrays;

// At most this many spheres a small and a large group, and cells a block.
constexpr uint32_t small_group_spheres = 8;
constexpr uint32_t large_group_spheres = 32;
constexpr uint32_t cells_per_block = 32;

// Word offsets of the sections of one size of groups.
struct group_table_layout {
  size_t cell_groups, x, y, z, r, group_spheres;
};

// Word offsets of the sections of the cell blocks.
struct block_table_layout {
  size_t x, y, z, r, block_places, cell_order;
};

// Word offsets of the sections of a buffer with these counts.
struct sphere_group_layout {
  group_table_layout small, large;
  block_table_layout blocks;
  size_t sphere_x, sphere_y, sphere_z, sphere_r, sphere_index, total;

  sphere_group_layout(size_t cells, size_t small_groups, size_t spheres, size_t large_groups,
                      size_t blocks, size_t places);
};

struct sphere_groups {
  std::vector<uint32_t> words;  // the buffer; empty before a bank was grouped

  size_t bytes() const { return words.size() * sizeof(uint32_t); }
  const uint32_t* data() const { return words.data(); }
  uint32_t cell_count() const { return words.empty() ? 0 : words[0]; }
  uint32_t small_group_count() const { return words.empty() ? 0 : words[1]; }
  uint32_t sphere_count() const { return words.empty() ? 0 : words[2]; }
  uint32_t large_group_count() const { return words.empty() ? 0 : words[3]; }
  uint32_t block_count() const { return words.empty() ? 0 : words[4]; }
  // Places in the cell order: the cells that belong to a block.
  uint32_t block_places() const { return words.empty() ? 0 : words[5]; }
  sphere_group_layout layout() const {
    return {cell_count(), small_group_count(), sphere_count(), large_group_count(), block_count(),
            block_places()};
  }
  // Word `i` of a section, as a float.
  float value(size_t section, size_t i) const;
};

// Groups the spheres of the first `cell_count` cells of the bank (all of its
// `sphere_count` spheres). Spheres that no ray can hit (a radius that is not
// positive, or a coordinate or radius that is not finite) are left out.
// Raises std::bad_alloc when memory is short, std::length_error when the
// buffer would not fit the kernels' 32-bit word offsets (some 700 million
// spheres).
void build_sphere_groups(const bank_arrays& bank, uint32_t cell_count, uint32_t sphere_count,
                         sphere_groups& out);
