#include "renderer/config/sphere_groups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "bank/bank_reader.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"

namespace {

constexpr size_t header_words = 8;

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

// Decodes the spheres of the bank as the kernels do: cell centre plus offset,
// and the radius of the sphere or of the bank.
struct sphere_decoder {
  const bank_arrays& bank;
  const float* widen = half_table();
  uint32_t length = sphere_record_length(bank.header.flags);
  bool has_radius = (bank.header.flags & bank_has_radius) != 0;

  void cell_centre(uint32_t c, float centre[3]) const {
    cell_record cell;
    std::memcpy(&cell, &bank.cells[c], sizeof cell);
    centre[0] = widen[cell.x];
    centre[1] = widen[cell.y];
    centre[2] = widen[cell.z];
  }

  // Sphere s of the cell with that centre (x, y, z, radius); false for a
  // sphere that no ray can hit (a radius that is not positive, a value that is
  // not finite).
  bool decode(const float centre[3], uint32_t s, float out[4]) const {
    const uint16_t* h = bank.spheres.get() + size_t{s} * length;
    out[0] = centre[0] + widen[h[0]];
    out[1] = centre[1] + widen[h[1]];
    out[2] = centre[2] + widen[h[2]];
    out[3] = has_radius ? widen[h[3]] : bank.header.default_radius;
    return out[3] > 0.0f && std::isfinite(out[0]) && std::isfinite(out[1]) &&
           std::isfinite(out[2]) && std::isfinite(out[3]);
  }
};

// Groups as ranges of a cell's sphere order.
using part_list = std::vector<std::pair<uint32_t, uint32_t>>;

// The traceable spheres of one cell while it is split: one array per
// component, and the work arrays of the split.
struct cell_spheres {
  std::vector<float> p[4];
  std::vector<uint32_t> index;  // in the bank
  std::vector<uint32_t> order;  // positions in the arrays above, in group order
  std::vector<uint32_t> scratch;
  part_list small, large;

  const float* const* components() {
    view[0] = p[0].data();
    view[1] = p[1].data();
    view[2] = p[2].data();
    view[3] = p[3].data();
    return view;
  }

 private:
  const float* view[4] = {};
};

// Splits the spheres order[first, end), whose centres lie in the box [lo, hi],
// at the middle of the box's longest side until a part holds at most
// small_group_spheres spheres, and appends the parts in order: the spheres of
// a part lie close together, and neighbouring parts near each other. The first
// part on the way down with at most large_group_spheres spheres is a large
// group, a run of whole small ones. The limits are parameters, so that cells
// split into blocks the same way.
struct split_limits {
  uint32_t small, large;  // most spheres (or cells) a small and a large part
};

void split_box(const float* const p[4], uint32_t* order, uint32_t first, uint32_t end,
               const float lo[3], const float hi[3], split_limits limits, bool in_large,
               uint32_t* scratch, part_list& small, part_list& large) {
  const uint32_t n = end - first;
  if (n == 0) return;
  if (!in_large && n <= limits.large) {
    large.emplace_back(first, end);
    in_large = true;
  }
  if (n <= limits.small) {
    small.emplace_back(first, end);
    return;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const float cut = lo[axis] + (hi[axis] - lo[axis]) * 0.5f;
  if (!(cut > lo[axis] && cut < hi[axis])) {
    // No room left between the centres: cut in order.
    for (uint32_t i = first; i < end; i += limits.small) {
      if (!in_large && (i - first) % limits.large == 0)
        large.emplace_back(i, std::min(end, i + limits.large));
      small.emplace_back(i, std::min(end, i + limits.small));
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
    const uint32_t below = p[axis][id] < cut ? 1u : 0u;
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
  split_box(p, order, first, mid, lo, low_hi, limits, in_large, scratch, small, large);
  split_box(p, order, mid, end, high_lo, hi, limits, in_large, scratch, small, large);
}

// Splits the n spheres (or cells) of the arrays p into parts: `order` becomes
// their positions in part order. A large limit of 0 makes no large parts.
void split_points(const float* const p[4], uint32_t n, split_limits limits,
                  std::vector<uint32_t>& order, std::vector<uint32_t>& scratch, part_list& small,
                  part_list& large) {
  order.resize(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  if (n == 0) return;
  float lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = *std::min_element(p[a], p[a] + n);
    hi[a] = *std::max_element(p[a], p[a] + n);
  }
  scratch.resize(2 * size_t{n});
  split_box(p, order.data(), 0, n, lo, hi, limits, limits.large == 0, scratch.data(), small,
            large);
}

// The bound of the spheres order[first, end): the middle of the box of their
// centres, and a radius that encloses every sphere around it, rounded up so
// that the float bound holds every sphere. When every sphere has the bank's
// one radius, the farthest centre decides alone (one square root).
void group_bound(const float* const p[4], const uint32_t* order, uint32_t first, uint32_t end,
                 bool one_radius, float bound[4]) {
  for (int a = 0; a < 3; ++a) {
    float lo = p[a][order[first]], hi = lo;
    for (uint32_t i = first; i < end; ++i) {
      lo = std::min(lo, p[a][order[i]]);
      hi = std::max(hi, p[a][order[i]]);
    }
    bound[a] = lo + (hi - lo) * 0.5f;
  }
  double r = 0.0, d2_max = 0.0;
  for (uint32_t i = first; i < end; ++i) {
    const uint32_t s = order[i];
    const double dx = static_cast<double>(p[0][s]) - bound[0];
    const double dy = static_cast<double>(p[1][s]) - bound[1];
    const double dz = static_cast<double>(p[2][s]) - bound[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (one_radius)
      d2_max = std::max(d2_max, d2);
    else
      r = std::max(r, std::sqrt(d2) + p[3][s]);
  }
  if (one_radius) r = std::sqrt(d2_max) + p[3][order[first]];
  float f = static_cast<float>(r);
  if (static_cast<double>(f) < r) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  bound[3] = f;
}

// One size of groups as it is built, cell by cell.
struct group_table {
  std::vector<uint32_t> cell_groups;  // the first group of each cell
  std::vector<float> bound[4];        // x, y, z, radius
  std::vector<uint32_t> first;        // the first sphere of each group

  uint32_t count() const { return static_cast<uint32_t>(first.size()); }

  // The groups of a cell whose spheres start at `cell_first` in group order.
  void add(const part_list& parts, const float* const p[4], const uint32_t* order,
           uint32_t cell_first, bool one_radius) {
    for (const auto& [first_in_cell, end] : parts) {
      float b[4];
      group_bound(p, order, first_in_cell, end, one_radius, b);
      for (int a = 0; a < 4; ++a) bound[a].push_back(b[a]);
      // Parts follow each other: a group ends where the next begins.
      first.push_back(cell_first + first_in_cell);
    }
  }

  // The bounds into the sections x, y, z, radius; the first members into
  // `firsts`, closed by `end`.
  void write_groups(size_t x, size_t y, size_t z, size_t r, size_t firsts, uint32_t end,
                    uint32_t* w) const {
    const size_t sections[4] = {x, y, z, r};
    // Floats go in by their bits; a bank without traceable spheres has none.
    for (int a = 0; a < 4; ++a)
      for (size_t g = 0; g < bound[a].size(); ++g)
        std::memcpy(w + sections[a] + g, &bound[a][g], sizeof(float));
    std::copy(first.begin(), first.end(), w + firsts);
    w[firsts + first.size()] = end;
  }

  void write(const group_table_layout& at, uint32_t kept, uint32_t* w) const {
    std::copy(cell_groups.begin(), cell_groups.end(), w + at.cell_groups);
    write_groups(at.x, at.y, at.z, at.r, at.group_spheres, kept, w);
  }
};

}  // namespace

sphere_group_layout::sphere_group_layout(size_t cells, size_t small_groups, size_t spheres,
                                         size_t large_groups, size_t block_count, size_t places) {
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
  blocks.x = section(block_count);
  blocks.y = section(block_count);
  blocks.z = section(block_count);
  blocks.r = section(block_count);
  blocks.block_places = section(block_count + 1);
  blocks.cell_order = section(places);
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
  const sphere_decoder decoder{bank};
  const bool one_radius = !decoder.has_radius;
  // Cell by cell: the traceable spheres decoded, split into groups, the
  // groups' bounds taken; `order` keeps the bank index of every traceable
  // sphere in group order, cell after cell.
  cell_spheres cell;
  group_table small, large;
  std::vector<uint32_t> order;
  std::vector<uint32_t> cell_first(size_t{cell_count} + 1, 0);
  order.reserve(sphere_count);
  for (group_table* t : {&small, &large}) {
    const size_t groups = sphere_count / (t == &small ? small_group_spheres : large_group_spheres);
    for (auto& v : t->bound) v.reserve(groups);
    t->first.reserve(groups);
  }
  uint32_t begin = 0;
  for (uint32_t c = 0; c < cell_count; ++c) {
    cell_first[c] = static_cast<uint32_t>(order.size());
    small.cell_groups.push_back(small.count());
    large.cell_groups.push_back(large.count());
    const uint32_t end = std::min(bank.cell_ends[c], sphere_count);
    const uint32_t most = end > begin ? end - begin : 0;
    for (auto& v : cell.p) v.resize(most);
    cell.index.resize(most);
    float centre[3];
    decoder.cell_centre(c, centre);
    uint32_t n = 0;
    for (uint32_t s = begin; s < end; ++s) {
      float d[4];
      const bool traceable = decoder.decode(centre, s, d);
      for (int a = 0; a < 4; ++a) cell.p[a][n] = d[a];
      cell.index[n] = s;
      n += traceable ? 1u : 0u;
    }
    begin = std::max(begin, end);
    if (n == 0) continue;
    const float* const* p = cell.components();
    cell.small.clear();
    cell.large.clear();
    split_points(p, n, {small_group_spheres, large_group_spheres}, cell.order, cell.scratch,
                 cell.small, cell.large);
    const uint32_t at = static_cast<uint32_t>(order.size());
    small.add(cell.small, p, cell.order.data(), at, one_radius);
    large.add(cell.large, p, cell.order.data(), at, one_radius);
    for (uint32_t i = 0; i < n; ++i) order.push_back(cell.index[cell.order[i]]);
  }
  cell_first[cell_count] = static_cast<uint32_t>(order.size());
  small.cell_groups.push_back(small.count());
  large.cell_groups.push_back(large.count());

  // The cells in blocks: their bounds as the kernels grow them (a rounding
  // step of the radius), split like the spheres of a cell.
  std::vector<float> cell_bound[4];
  std::vector<uint32_t> block_order;
  for (uint32_t c = 0; c < cell_count; ++c) {
    cell_record cell;
    std::memcpy(&cell, &bank.cells[c], sizeof cell);
    float b[4];
    decoder.cell_centre(c, b);
    b[3] = std::fma(decoder.widen[cell.radius], 1.001953125f, 0x1p-23f);
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2])) continue;
    for (int a = 0; a < 4; ++a) cell_bound[a].push_back(b[a]);
    block_order.push_back(c);
  }
  const uint32_t places = static_cast<uint32_t>(block_order.size());
  // Positions in cell_bound, then cells, in block order.
  std::vector<uint32_t> place_order;
  part_list block_parts, unused;
  group_table blocks;
  const float* const cp[4] = {cell_bound[0].data(), cell_bound[1].data(), cell_bound[2].data(),
                              cell_bound[3].data()};
  split_points(cp, places, {cells_per_block, 0}, place_order, cell.scratch, block_parts, unused);
  blocks.add(block_parts, cp, place_order.data(), 0, false);

  const uint32_t kept = static_cast<uint32_t>(order.size());
  const sphere_group_layout at(cell_count, small.count(), kept, large.count(), blocks.count(),
                               places);
  // The kernels address the buffer with 32-bit word offsets.
  if (at.total > std::numeric_limits<uint32_t>::max())
    throw std::length_error("too many spheres for the tracing kernels' 32-bit offsets");
  out.words.assign(at.total, 0);
  uint32_t* w = out.words.data();
  w[0] = cell_count;
  w[1] = small.count();
  w[2] = kept;
  w[3] = large.count();
  w[4] = blocks.count();
  w[5] = places;
  small.write(at.small, kept, w);
  large.write(at.large, kept, w);
  blocks.write_groups(at.blocks.x, at.blocks.y, at.blocks.z, at.blocks.r, at.blocks.block_places,
                      places, w);
  for (uint32_t i = 0; i < places; ++i) w[at.blocks.cell_order + i] = block_order[place_order[i]];
  // The spheres in group order, decoded again (as they were for the split).
  for (uint32_t c = 0; c < cell_count; ++c) {
    float centre[3];
    decoder.cell_centre(c, centre);
    for (uint32_t i = cell_first[c]; i < cell_first[c + 1]; ++i) {
      float d[4];
      decoder.decode(centre, order[i], d);
      std::memcpy(w + at.sphere_x + i, &d[0], sizeof(float));
      std::memcpy(w + at.sphere_y + i, &d[1], sizeof(float));
      std::memcpy(w + at.sphere_z + i, &d[2], sizeof(float));
      std::memcpy(w + at.sphere_r + i, &d[3], sizeof(float));
      w[at.sphere_index + i] = order[i];
    }
  }
}
