#include "renderer/config/sphere_groups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "bank/bank_reader.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"

namespace {

constexpr size_t header_words = 4;

size_t round_up4(size_t n) { return (n + 3) / 4 * 4; }

// Every binary16 value widened once: the loader decodes millions of halves.
const float* half_table() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (uint32_t h = 0; h < 65536; ++h) t[h] = half_to_float(static_cast<uint16_t>(h));
    return t;
  }();
  return table.data();
}

struct decoded_sphere {
  float p[4];
  uint32_t index;
};

// The bound of the spheres [first, end) of the arrays (x, y, z, radius) in
// group order: the middle of the box of their centres, and a radius that
// encloses every sphere around it, rounded up so that the float bound holds
// every sphere. When every sphere has the bank's one radius, the farthest
// centre decides alone (one square root).
void group_bound(const float* const p[4], uint32_t first, uint32_t end, bool one_radius,
                 float bound[4]) {
  for (int a = 0; a < 3; ++a) {
    float lo = p[a][first], hi = p[a][first];
    for (uint32_t i = first; i < end; ++i) {
      lo = std::min(lo, p[a][i]);
      hi = std::max(hi, p[a][i]);
    }
    bound[a] = lo + (hi - lo) * 0.5f;
  }
  double r = 0.0, d2_max = 0.0;
  for (uint32_t i = first; i < end; ++i) {
    const double dx = static_cast<double>(p[0][i]) - bound[0];
    const double dy = static_cast<double>(p[1][i]) - bound[1];
    const double dz = static_cast<double>(p[2][i]) - bound[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (one_radius)
      d2_max = std::max(d2_max, d2);
    else
      r = std::max(r, std::sqrt(d2) + p[3][i]);
  }
  if (one_radius) r = std::sqrt(d2_max) + p[3][first];
  float f = static_cast<float>(r);
  if (static_cast<double>(f) < r) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  bound[3] = f;
}

// Groups as ranges of `order`, which lists the kept spheres cell by cell.
using part_list = std::vector<std::pair<uint32_t, uint32_t>>;

// Splits the spheres order[first, end), whose centres lie in the box [lo, hi],
// at the middle of the box's longest side until a part holds at most
// small_group_spheres spheres, and appends the parts in order: the spheres of
// a part lie close together, and neighbouring parts near each other. The first
// part on the way down with at most large_group_spheres spheres is a large
// group, a run of whole small ones.
void split_box(const decoded_sphere* spheres, uint32_t* order, uint32_t first, uint32_t end,
               const float lo[3], const float hi[3], bool in_large, uint32_t* scratch,
               part_list& small, part_list& large) {
  const uint32_t n = end - first;
  if (n == 0) return;
  if (!in_large && n <= large_group_spheres) {
    large.emplace_back(first, end);
    in_large = true;
  }
  if (n <= small_group_spheres) {
    small.emplace_back(first, end);
    return;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const float cut = lo[axis] + (hi[axis] - lo[axis]) * 0.5f;
  if (!(cut > lo[axis] && cut < hi[axis])) {
    // No room left between the centres: cut in order.
    for (uint32_t i = first; i < end; i += small_group_spheres) {
      if (!in_large && (i - first) % large_group_spheres == 0)
        large.emplace_back(i, std::min(end, i + large_group_spheres));
      small.emplace_back(i, std::min(end, i + small_group_spheres));
    }
    return;
  }
  // Spheres below the cut to the front, the others behind them, both in their
  // order, without a branch per sphere (the side is unpredictable).
  uint32_t* low = scratch;
  uint32_t* high = scratch + n;
  uint32_t lows = 0, highs = 0;
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t id = order[i];
    const uint32_t below = spheres[id].p[axis] < cut ? 1u : 0u;
    low[lows] = id;
    high[highs] = id;
    lows += below;
    highs += 1u - below;
  }
  std::copy(low, low + lows, order + first);
  std::copy(high, high + highs, order + first + lows);
  const uint32_t mid = first + lows;
  float low_hi[3] = {hi[0], hi[1], hi[2]}, high_lo[3] = {lo[0], lo[1], lo[2]};
  low_hi[axis] = cut;
  high_lo[axis] = cut;
  split_box(spheres, order, first, mid, lo, low_hi, in_large, scratch, small, large);
  split_box(spheres, order, mid, end, high_lo, hi, in_large, scratch, small, large);
}

// The box [lo, hi] of the centres of the spheres order[first, end), first < end.
void centre_box(const decoded_sphere* spheres, const uint32_t* order, uint32_t first, uint32_t end,
                float lo[3], float hi[3]) {
  for (int a = 0; a < 3; ++a) lo[a] = hi[a] = spheres[order[first]].p[a];
  for (uint32_t i = first; i < end; ++i)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], spheres[order[i]].p[a]);
      hi[a] = std::max(hi[a], spheres[order[i]].p[a]);
    }
}

// Groups the spheres order[first, end) of one cell.
void split_cell(const decoded_sphere* spheres, uint32_t* order, uint32_t first, uint32_t end,
                std::vector<uint32_t>& scratch, part_list& small, part_list& large) {
  if (first == end) return;
  float lo[3], hi[3];
  centre_box(spheres, order, first, end, lo, hi);
  scratch.resize(2 * size_t{end - first});
  split_box(spheres, order, first, end, lo, hi, false, scratch.data(), small, large);
}

// Writes one size of groups: the cells' first groups, the bounds (from the
// spheres already written in group order), the first spheres.
void write_group_table(const part_list& parts, const std::vector<uint32_t>& cell_groups,
                       bool one_radius, uint32_t kept, const group_table_layout& at,
                       const float* const p[4], uint32_t* w) {
  std::memcpy(w + at.cell_groups, cell_groups.data(), cell_groups.size() * sizeof(uint32_t));
  for (size_t g = 0; g < parts.size(); ++g) {
    const auto [first, end] = parts[g];
    float bound[4];
    group_bound(p, first, end, one_radius, bound);
    std::memcpy(w + at.x + g, &bound[0], sizeof(float));
    std::memcpy(w + at.y + g, &bound[1], sizeof(float));
    std::memcpy(w + at.z + g, &bound[2], sizeof(float));
    std::memcpy(w + at.r + g, &bound[3], sizeof(float));
    // Parts follow each other in `order`: a group ends where the next begins.
    w[at.group_spheres + g] = first;
  }
  w[at.group_spheres + parts.size()] = kept;
}

}  // namespace

sphere_group_layout::sphere_group_layout(size_t cells, size_t small_groups, size_t spheres,
                                         size_t large_groups) {
  size_t at = header_words;
  auto section = [&at](size_t words) {
    const size_t start = at;
    at += round_up4(words);
    return start;
  };
  auto table = [&](size_t groups) {
    group_table_layout t;
    t.cell_groups = section(cells + 1);
    t.x = section(groups);
    t.y = section(groups);
    t.z = section(groups);
    t.r = section(groups);
    t.group_spheres = section(groups + 1);
    return t;
  };
  small = table(small_groups);
  large = table(large_groups);
  sphere_x = section(spheres);
  sphere_y = section(spheres);
  sphere_z = section(spheres);
  sphere_r = section(spheres);
  sphere_index = section(spheres);
  total = at;
}

float sphere_groups::value(size_t section, size_t i) const {
  float f;
  std::memcpy(&f, &words[section + i], sizeof f);
  return f;
}

void build_sphere_groups(const bank_arrays& bank, uint32_t cell_count, uint32_t sphere_count,
                         sphere_groups& out) {
  const uint32_t flags = bank.header.flags;
  const uint32_t length = sphere_record_length(flags);
  const bool has_radius = (flags & bank_has_radius) != 0;
  const float default_radius = bank.header.default_radius;
  const float* widen = half_table();

  std::vector<decoded_sphere> spheres;
  // The first small and large group of each cell, then the group counts.
  std::vector<uint32_t> small_starts(size_t{cell_count} + 1, 0);
  std::vector<uint32_t> large_starts(size_t{cell_count} + 1, 0);
  part_list small, large;
  std::vector<uint32_t> order, scratch;
  spheres.reserve(sphere_count);
  // Cells first, each cell's spheres decoded as the kernels decode them; the
  // parts are formed per cell once its spheres are in place.
  std::vector<size_t> cell_first(size_t{cell_count} + 1, 0);
  uint32_t begin = 0;
  for (uint32_t c = 0; c < cell_count; ++c) {
    cell_first[c] = spheres.size();
    const uint32_t end = std::min(bank.cell_ends[c], sphere_count);
    cell_record cell;
    std::memcpy(&cell, &bank.cells[c], sizeof cell);
    const float cx = widen[cell.x], cy = widen[cell.y], cz = widen[cell.z];
    for (uint32_t s = begin; s < end; ++s) {
      const uint16_t* h = bank.spheres.get() + size_t{s} * length;
      decoded_sphere d;
      d.p[0] = cx + widen[h[0]];
      d.p[1] = cy + widen[h[1]];
      d.p[2] = cz + widen[h[2]];
      d.p[3] = has_radius ? widen[h[3]] : default_radius;
      d.index = s;
      // Such spheres have no surface a ray can meet.
      if (!(d.p[3] > 0.0f) || !std::isfinite(d.p[0]) || !std::isfinite(d.p[1]) ||
          !std::isfinite(d.p[2]) || !std::isfinite(d.p[3]))
        continue;
      spheres.push_back(d);
    }
    begin = std::max(begin, end);
  }
  cell_first[cell_count] = spheres.size();
  order.resize(spheres.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  for (uint32_t c = 0; c < cell_count; ++c) {
    small_starts[c] = static_cast<uint32_t>(small.size());
    large_starts[c] = static_cast<uint32_t>(large.size());
    split_cell(spheres.data(), order.data(), static_cast<uint32_t>(cell_first[c]),
               static_cast<uint32_t>(cell_first[c + 1]), scratch, small, large);
  }
  small_starts[cell_count] = static_cast<uint32_t>(small.size());
  large_starts[cell_count] = static_cast<uint32_t>(large.size());

  const uint32_t kept = static_cast<uint32_t>(spheres.size());
  const sphere_group_layout at(cell_count, small.size(), kept, large.size());
  // The kernels address the buffer with 32-bit word offsets.
  if (at.total > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  out.words.assign(at.total, 0);
  uint32_t* w = out.words.data();
  w[0] = cell_count;
  w[1] = static_cast<uint32_t>(small.size());
  w[2] = kept;
  w[3] = static_cast<uint32_t>(large.size());
  // The spheres in group order, one array per component, for the bounds and
  // the buffer.
  std::vector<float> xyzr[4];
  for (std::vector<float>& v : xyzr) v.resize(kept);
  for (size_t i = 0; i < kept; ++i) {
    const decoded_sphere& d = spheres[order[i]];
    for (int a = 0; a < 4; ++a) xyzr[a][i] = d.p[a];
    w[at.sphere_index + i] = d.index;
  }
  const size_t sections[4] = {at.sphere_x, at.sphere_y, at.sphere_z, at.sphere_r};
  for (int a = 0; a < 4; ++a) std::memcpy(w + sections[a], xyzr[a].data(), kept * sizeof(float));
  const float* const p[4] = {xyzr[0].data(), xyzr[1].data(), xyzr[2].data(), xyzr[3].data()};
  write_group_table(small, small_starts, !has_radius, kept, at.small, p, w);
  write_group_table(large, large_starts, !has_radius, kept, at.large, p, w);
}
