// The sphere groups built for the tracing kernels, checked against the bank
// they come from: every traceable sphere once, in a group of its own cell, as
// the kernels decode it, inside its group's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "bank/bank_reader.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "renderer/config/sphere_groups.h"

namespace {

struct plain_sphere {
  float x, y, z, r;  // offset from the cell centre, radius
};
struct plain_cell {
  float x, y, z;
  std::vector<plain_sphere> spheres;
};

bank_arrays make_bank(const std::vector<plain_cell>& cells, bool has_radius, float radius) {
  bank_arrays b;
  b.header.flags = has_radius ? bank_has_radius : 0;
  b.header.default_radius = radius;
  const uint32_t length = has_radius ? 4 : 3;
  size_t n = 0;
  for (const plain_cell& c : cells) n += c.spheres.size();
  b.cells.reset(new uint64_t[cells.size()]);
  b.cell_ends.reset(new uint32_t[cells.size()]);
  b.spheres.reset(new uint16_t[length * n + 1]);
  b.header.cell_count = static_cast<uint32_t>(cells.size());
  b.header.sphere_count = static_cast<uint32_t>(n);
  size_t s = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const cell_record r{float_to_half(cells[i].x), float_to_half(cells[i].y),
                        float_to_half(cells[i].z), float_to_half(1.0f)};
    std::memcpy(&b.cells[i], &r, sizeof r);
    for (const plain_sphere& p : cells[i].spheres) {
      uint16_t* h = b.spheres.get() + length * s++;
      h[0] = float_to_half(p.x);
      h[1] = float_to_half(p.y);
      h[2] = float_to_half(p.z);
      if (has_radius) h[3] = float_to_half(p.r);
    }
    b.cell_ends[i] = static_cast<uint32_t>(s);
  }
  return b;
}

// A small generator of our own, so every run sees the same spheres.
struct lcg {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

// Member range [first, end) of entry k of a table of starts, which must not be
// empty nor hold more than `most`.
std::pair<uint32_t, uint32_t> members(const sphere_groups& g, size_t starts, uint32_t k,
                                      uint32_t most) {
  const uint32_t first = g.words[starts + k], end = g.words[starts + k + 1];
  EXPECT_LT(first, end) << "entry " << k << " is empty";
  EXPECT_LE(end - first, most);
  return {first, end};
}

// Whether the sphere (x, y, z, r) lies inside bound k of the sections x, y, z, r.
bool inside(const sphere_groups& g, size_t bx, size_t by, size_t bz, size_t br, uint32_t k,
            float x, float y, float z, float r) {
  const long double dx = x - static_cast<long double>(g.value(bx, k));
  const long double dy = y - static_cast<long double>(g.value(by, k));
  const long double dz = z - static_cast<long double>(g.value(bz, k));
  return std::sqrt(dx * dx + dy * dy + dz * dz) + r <= g.value(br, k);
}

// One size of groups: every traceable sphere of a cell in exactly one group of
// that cell, decoded as the kernels decode it, inside the group's bound.
void expect_table_matches_bank(const bank_arrays& b, const sphere_groups& g,
                               const group_table_layout& t, uint32_t groups,
                               uint32_t most_spheres) {
  const uint32_t cells = b.header.cell_count;
  const bool has_radius = b.header.flags & bank_has_radius;
  const uint32_t length = has_radius ? 4 : 3;
  const sphere_group_layout at = g.layout();
  for (size_t section : {t.cell_groups, t.x, t.y, t.z, t.r, t.group_spheres})
    EXPECT_EQ(section % 4, 0u);
  EXPECT_EQ(g.words[t.cell_groups + cells], groups);
  EXPECT_EQ(g.words[t.group_spheres + groups], g.sphere_count());
  std::map<uint32_t, int> seen;
  uint32_t traceable = 0;
  for (uint32_t c = 0, begin = 0; c < cells; begin = b.cell_ends[c++]) {
    cell_record cell;
    std::memcpy(&cell, &b.cells[c], sizeof cell);
    const uint32_t g0 = g.words[t.cell_groups + c], g1 = g.words[t.cell_groups + c + 1];
    ASSERT_LE(g0, g1);
    for (uint32_t k = g0; k < g1; ++k) {
      const auto [s0, s1] = members(g, t.group_spheres, k, most_spheres);
      for (uint32_t s = s0; s < s1; ++s) {
        const uint32_t index = g.words[at.sphere_index + s];
        ASSERT_GE(index, begin);
        ASSERT_LT(index, b.cell_ends[c]) << "sphere in a group of another cell";
        ++seen[index];
        const uint16_t* h = b.spheres.get() + size_t{length} * index;
        const float x = half_to_float(cell.x) + half_to_float(h[0]);
        const float y = half_to_float(cell.y) + half_to_float(h[1]);
        const float z = half_to_float(cell.z) + half_to_float(h[2]);
        const float r = has_radius ? half_to_float(h[3]) : b.header.default_radius;
        EXPECT_EQ(g.value(at.sphere_x, s), x);
        EXPECT_EQ(g.value(at.sphere_y, s), y);
        EXPECT_EQ(g.value(at.sphere_z, s), z);
        EXPECT_EQ(g.value(at.sphere_r, s), r);
        EXPECT_TRUE(inside(g, t.x, t.y, t.z, t.r, k, x, y, z, r))
            << "sphere " << index << " sticks out of group " << k;
      }
    }
    for (uint32_t s = begin; s < b.cell_ends[c]; ++s) {
      // Traceable: the decoded centre and the radius finite, the radius positive.
      const uint16_t* h = b.spheres.get() + size_t{length} * s;
      const float r = has_radius ? half_to_float(h[3]) : b.header.default_radius;
      const uint16_t centre[3] = {cell.x, cell.y, cell.z};
      bool ok = r > 0.0f && std::isfinite(r);
      for (int a = 0; a < 3; ++a)
        ok = ok && std::isfinite(half_to_float(centre[a]) + half_to_float(h[a]));
      traceable += ok;
      EXPECT_EQ(seen.count(s) ? seen[s] : 0, ok ? 1 : 0) << "sphere " << s;
    }
  }
  EXPECT_EQ(g.sphere_count(), traceable);
}

void expect_groups_match_bank(const bank_arrays& b, const sphere_groups& g) {
  ASSERT_EQ(g.cell_count(), b.header.cell_count);
  const sphere_group_layout at = g.layout();
  ASSERT_EQ(g.words.size(), at.total);
  for (size_t section : {at.sphere_x, at.sphere_y, at.sphere_z, at.sphere_r, at.sphere_index})
    EXPECT_EQ(section % 4, 0u);
  {
    SCOPED_TRACE("small groups");
    expect_table_matches_bank(b, g, at.small, g.small_group_count(), small_group_spheres);
  }
  {
    SCOPED_TRACE("large groups");
    expect_table_matches_bank(b, g, at.large, g.large_group_count(), large_group_spheres);
  }
  // Every cell with a finite centre in exactly one block, inside the block's
  // bound as the kernels grow the cell's bound.
  const block_table_layout& bt = at.blocks;
  std::map<uint32_t, int> placed;
  EXPECT_EQ(g.words[bt.block_places + g.block_count()], g.block_places());
  for (uint32_t k = 0; k < g.block_count(); ++k) {
    const auto [p0, p1] = members(g, bt.block_places, k, cells_per_block);
    for (uint32_t p = p0; p < p1; ++p) {
      const uint32_t c = g.words[bt.cell_order + p];
      ASSERT_LT(c, b.header.cell_count);
      ++placed[c];
      cell_record cell;
      std::memcpy(&cell, &b.cells[c], sizeof cell);
      const float x = half_to_float(cell.x), y = half_to_float(cell.y), z = half_to_float(cell.z);
      const float r = std::fma(half_to_float(cell.radius), 1.001953125f, 0x1p-23f);
      EXPECT_TRUE(inside(g, bt.x, bt.y, bt.z, bt.r, k, x, y, z, r))
          << "cell " << c << " sticks out of block " << k;
    }
  }
  for (uint32_t c = 0; c < b.header.cell_count; ++c) {
    cell_record cell;
    std::memcpy(&cell, &b.cells[c], sizeof cell);
    const bool finite = std::isfinite(half_to_float(cell.x)) &&
                        std::isfinite(half_to_float(cell.y)) && std::isfinite(half_to_float(cell.z));
    EXPECT_EQ(placed.count(c) ? placed[c] : 0, finite ? 1 : 0) << "cell " << c;
  }
  // A large group is a run of whole small groups.
  std::vector<uint32_t> small_starts;
  for (uint32_t k = 0; k <= g.small_group_count(); ++k)
    small_starts.push_back(g.words[at.small.group_spheres + k]);
  for (uint32_t k = 0; k <= g.large_group_count(); ++k)
    EXPECT_TRUE(std::binary_search(small_starts.begin(), small_starts.end(),
                                   g.words[at.large.group_spheres + k]))
        << "large group " << k << " starts inside a small group";
}

TEST(sphere_groups, every_traceable_sphere_once_inside_its_groups_bound) {
  lcg g{7};
  std::vector<plain_cell> cells;
  // A dense cell, a sparse one, an empty one, one of a single sphere.
  plain_cell dense{0.5f, -0.25f, 2.0f, {}};
  for (int i = 0; i < 300; ++i)
    dense.spheres.push_back({g.next() * 0.2f - 0.1f, g.next() * 0.05f, g.next() * 0.2f - 0.1f,
                             0.001f + g.next() * 0.01f});
  cells.push_back(dense);
  plain_cell sparse{-3.0f, 1.0f, 0.0f, {}};
  for (int i = 0; i < 13; ++i)
    sparse.spheres.push_back({g.next() - 0.5f, g.next() - 0.5f, g.next() - 0.5f, 0.05f});
  cells.push_back(sparse);
  cells.push_back({1.0f, 1.0f, 1.0f, {}});
  cells.push_back({0.0f, 0.0f, 0.0f, {{0.0f, 0.0f, 0.0f, 0.3f}}});
  // Twenty spheres in one place: no split can part them.
  cells.push_back({2.0f, 0.0f, 0.0f, std::vector<plain_sphere>(20, {0.01f, 0.02f, 0.03f, 0.04f})});
  // A cell whose centre is not finite: its spheres cannot be hit.
  cells.push_back({std::numeric_limits<float>::infinity(), 0.0f, 0.0f, {{0.0f, 0.0f, 0.0f, 0.1f}}});
  // Enough cells for several blocks.
  for (int i = 0; i < 100; ++i)
    cells.push_back({g.next() * 8.0f - 4.0f, g.next() * 8.0f - 4.0f, g.next() * 8.0f - 4.0f,
                     {{g.next() * 0.1f, 0.0f, 0.0f, 0.02f}}});
  // Spheres that no ray can hit: no radius, a negative one, infinite values.
  const float inf = std::numeric_limits<float>::infinity();
  cells.push_back({0.0f, 2.0f, 0.0f,
                   {{0.1f, 0.0f, 0.0f, 0.0f},
                    {0.2f, 0.0f, 0.0f, -0.1f},
                    {inf, 0.0f, 0.0f, 0.1f},
                    {0.0f, std::nanf(""), 0.0f, 0.1f},
                    {0.0f, 0.0f, 0.0f, inf},
                    {0.3f, 0.1f, 0.0f, 0.02f}}});
  for (const bool has_radius : {true, false}) {
    SCOPED_TRACE(has_radius);
    const bank_arrays b = make_bank(cells, has_radius, 0.015f);
    sphere_groups groups;
    build_sphere_groups(b, b.header.cell_count, b.header.sphere_count, groups);
    expect_groups_match_bank(b, groups);
    // The dense cell is split up, and its groups are small.
    const group_table_layout t = groups.layout().small;
    const uint32_t g0 = groups.words[t.cell_groups], g1 = groups.words[t.cell_groups + 1];
    EXPECT_GE(g1 - g0, 300u / small_group_spheres);
    double mean = 0;
    for (uint32_t k = g0; k < g1; ++k) mean += groups.value(t.r, k);
    EXPECT_LT(mean / (g1 - g0), 0.06) << "groups of the dense cell should be much smaller";
  }
  // A bank without radii whose one radius is zero has nothing to trace.
  const bank_arrays none = make_bank(cells, false, 0.0f);
  sphere_groups groups;
  build_sphere_groups(none, none.header.cell_count, none.header.sphere_count, groups);
  expect_groups_match_bank(none, groups);
  EXPECT_EQ(groups.small_group_count(), 0u);
  EXPECT_EQ(groups.large_group_count(), 0u);
}

}  // namespace
