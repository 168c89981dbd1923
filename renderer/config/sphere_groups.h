// The spheres of each cell split into small groups close together in space,
// each with a bounding sphere, and the spheres decoded to floats in group
// order. Built once per loaded bank; the distance and shadow kernels take it as
// one buffer, pass over whole groups that no ray can reach and never decode a
// sphere twice.
//
// The buffer is an array of 32-bit words (floats where a float is stored), in
// sections that each start on a multiple of four words, one array per
// component so that the kernels read neighbouring values together:
//   header        cell count C, group count G, sphere count S, 0
//   cell groups   C + 1 words: the first group of each cell, then G
//   group x, y, z, radius   G floats each: the bounding sphere of each group
//   group spheres G + 1 words: the first sphere of each group, then S
//   sphere x, y, z, radius  S floats each, as the kernels decode them
//   sphere index  S words: each sphere's index in the bank
// The kernels compute the same section offsets from the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct bank_arrays;

// At most this many spheres a group.
constexpr uint32_t spheres_per_group = 8;

// Word offsets of the sections of a buffer with these counts.
struct sphere_group_layout {
  size_t cell_groups, group_x, group_y, group_z, group_r, group_spheres;
  size_t sphere_x, sphere_y, sphere_z, sphere_r, sphere_index, total;

  sphere_group_layout(size_t cells, size_t groups, size_t spheres);
};

struct sphere_groups {
  std::vector<uint32_t> words;  // the buffer; empty before a bank was grouped

  size_t bytes() const { return words.size() * sizeof(uint32_t); }
  const uint32_t* data() const { return words.data(); }
  uint32_t cell_count() const { return words.empty() ? 0 : words[0]; }
  uint32_t group_count() const { return words.empty() ? 0 : words[1]; }
  uint32_t sphere_count() const { return words.empty() ? 0 : words[2]; }
  sphere_group_layout layout() const { return {cell_count(), group_count(), sphere_count()}; }
  // Word `i` of a section, as a float.
  float value(size_t section, size_t i) const;
};

// Groups the spheres of the first `cell_count` cells of the bank (all of its
// `sphere_count` spheres). Spheres that no ray can hit (a radius that is not
// positive, or a coordinate or radius that is not finite) are left out.
// Raises std::bad_alloc when memory is short or the buffer would not fit 32-bit
// offsets.
void build_sphere_groups(const bank_arrays& bank, uint32_t cell_count, uint32_t sphere_count,
                         sphere_groups& out);
