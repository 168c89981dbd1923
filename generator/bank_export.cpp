/*
 * Converts the filled sphere map into bank contents. bank_statistics takes the header's defaults
 * from the first sphere and sets a flag for each per-sphere field that varies from them.
 * export_map then walks the map cell by cell, writing jittered half-float sphere records, their
 * extra records, each cell's end index and each cell's bounding record. bounding_sphere encloses
 * the written cells. build_map_bank runs these three in that order, because the flags fix the
 * record lengths that the arrays are sized by. The jitter state lives in sphere_map, so every
 * export advances it.
 */
#include "generator/bank_export.h"

#include <cmath>
#include <vector>

#include "bank/half_float.h"
#include "generator/sphere_map.h"

namespace {

// Calls visit(cell_keys, cell_tree) for every cell and leaf_visit for each of
// its spheres, in ascending key order at every level.
template <typename cell_start, typename sphere_visit, typename cell_done>
void walk_map(cell_start&& start, sphere_visit&& sphere, cell_done&& done) {
  // Six nested tree levels: three keyed by coarse cell coordinate, then three keyed by fine
  // coordinate inside that cell, ending at a leaf index.
  const node_pool& nodes = sphere_map.nodes;
  walk_tree(nodes, 0, [&](int16_t cx, uint32_t cy_tree) {
    walk_tree(nodes, cy_tree, [&](int16_t cy, uint32_t cz_tree) {
      walk_tree(nodes, cz_tree, [&](int16_t cz, uint32_t cell_tree) {
        const int16_t cell[3] = {cx, cy, cz};
        // start runs before the cell's spheres and done runs after them, so the callbacks can keep
        // per-cell state across the sphere calls.
        start(cell);
        walk_tree(nodes, cell_tree, [&](int16_t fx, uint32_t fy_tree) {
          walk_tree(nodes, fy_tree, [&](int16_t fy, uint32_t fz_tree) {
            walk_tree(nodes, fz_tree, [&](int16_t fz, uint32_t leaf) {
              const int16_t fine[3] = {fx, fy, fz};
              sphere(cell, fine, sphere_map.leaves.at(leaf));
            });
          });
        });
        done();
      });
    });
  });
}

}  // namespace

float jitter_step(uint32_t& state) {
  state = state * 214013u + 2531011u;
  // Bits 16 to 30 give k in 0..32767, and the factor is about 1/32767, so k = 0 gives -0.5 and k =
  // 32767 gives about 0.5.
  const uint32_t k = (state >> 16) & 0x7FFFu;
  return static_cast<float>(k) * 3.0518509e-5f - 0.5f;
}

void bank_statistics(bank_header& header) {
  bool seen = false;
  uint32_t flags = 0;
  float reference_reflection = 0.0f, reference_radius = 0.0f;
  float reference_color[3] = {0.0f, 0.0f, 0.0f};
  // An empty node pool means there are no spheres: the walk is skipped, and the header gets zeros
  // and no flags.
  if (!sphere_map.nodes.blocks.empty()) {
    walk_map([](const int16_t*) {},
             [&](const int16_t*, const int16_t*, const sphere_map_leaf& leaf) {
               // The leaf holds colour sums over count samples, so the averaged colour is what
               // gets compared.
               const float inverse = 1.0f / leaf.count;
               const float color[3] = {inverse * leaf.red, inverse * leaf.green, inverse * leaf.blue};
               // The first sphere visited becomes the reference that the defaults come from; later
               // spheres only set flags.
               if (!seen) {
                 seen = true;
                 flags = 0;
                 reference_reflection = leaf.reflection;
                 reference_radius = leaf.radius;
                 for (int i = 0; i < 3; ++i) reference_color[i] = color[i];
                 return;
               }
               // Written as < or >, so a NaN reflection never sets the flag, unlike the != test on
               // the radius.
               if (leaf.reflection < reference_reflection || leaf.reflection > reference_reflection)
                 flags |= bank_has_reflection;
               if (leaf.radius != reference_radius) flags |= bank_has_radius;
               const float dr = color[0] - reference_color[0], dg = color[1] - reference_color[1],
                           db = color[2] - reference_color[2];
               // Colours count as different when the squared distance exceeds 0.001; for example,
               // 0.04 in one channel gives 0.0016.
               if (dr * dr + dg * dg + db * db > 0.001f) flags |= bank_has_color;
             },
             [] {});
  }
  for (int i = 0; i < 3; ++i) header.default_color[i] = reference_color[i];
  header.default_reflection = reference_reflection;
  header.flags = flags;
  header.default_radius = reference_radius;
}

void export_map(cell_record* cells, cell_end* cell_ends, uint16_t* spheres, uint16_t* extras, uint32_t flags) {
  if (sphere_map.nodes.blocks.empty()) return;
  // The inverses are taken once in double, and a position is rounded to float only after the
  // multiply.
  const double inverse_coarse = 1.0 / sphere_map.coarse_scale;
  const double inverse_fine = 1.0 / sphere_map.fine_scale;
  const int64_t fine_per_coarse = sphere_map.fine_per_coarse;
  const bool has_color = flags & bank_has_color, has_reflection = flags & bank_has_reflection,
             has_radius = flags & bank_has_radius;
  const float spacing = sphere_map.jitter_amplitude;
  // This is a reference to the map's own state, so a second export continues the sequence and
  // places spheres differently.
  uint32_t& lcg = sphere_map.jitter_lcg_state;
  uint32_t cell_index = 0;
  uint32_t running_end = 0;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  float cell_radius = 0.0f;

  walk_map(
      [&](const int16_t* cell) {
        // Cell key over coarse_scale: key 2 with coarse_scale 2 gives a centre of 1.0, and sphere
        // positions are stored relative to it.
        for (int axis = 0; axis < 3; ++axis) centre[axis] = static_cast<float>(cell[axis] * inverse_coarse);
        cell_radius = 0.0f;
      },
      [&](const int16_t* cell, const int16_t* fine, const sphere_map_leaf& leaf) {
        float p[3];
        for (int axis = 0; axis < 3; ++axis) {
          // With fine_per_coarse 8, cell key 2 and fine key 3 give n = 19, and fine_scale 16 turns
          // that into 1.1875.
          const int64_t n = cell[axis] * fine_per_coarse + fine[axis];
          p[axis] = static_cast<float>(static_cast<double>(n) * inverse_fine);
        }
        float amplitude = 0.0f;
        bool jittered = true;
        // With jitter on, every sphere moves by up to the full spacing. Otherwise only spheres
        // smaller than the spacing move, by at most spacing - radius, and larger ones stay put.
        if (sphere_map.jitter) {
          amplitude = spacing;
        } else if (leaf.radius < spacing) {
          amplitude = spacing - leaf.radius;
        } else {
          jittered = false;
        }
        if (jittered) {
          for (int axis = 2; axis >= 0; --axis) {  // z first, then y, then x
            const float r = jitter_step(lcg);
            // Each axis takes one generator step. (r + r) spans [-1, 1], so the offset stays
            // within plus or minus amplitude, and reordering the axes changes every position.
            p[axis] = (r + r) * amplitude + p[axis];
          }
        }
        // Extras hold the averaged colour, then the reflection; spheres hold the offset from the
        // centre, then the radius. Each field is written only when its flag is set.
        if (has_color) {
          *extras++ = float_to_half(leaf.red / leaf.count);
          *extras++ = float_to_half(leaf.green / leaf.count);
          *extras++ = float_to_half(leaf.blue / leaf.count);
        }
        if (has_reflection) *extras++ = float_to_half(leaf.reflection);
        for (int axis = 0; axis < 3; ++axis) *spheres++ = float_to_half(p[axis] - centre[axis]);
        if (has_radius) *spheres++ = float_to_half(leaf.radius);
        // The cell radius reaches the farthest sphere surface, measured from the jittered float
        // position.
        const float dx = centre[0] - p[0], dy = centre[1] - p[1], dz = centre[2] - p[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d + leaf.radius > cell_radius) cell_radius = d + leaf.radius;
        ++running_end;
      },
      [&] {
        // running_end never resets, so each cell's end is one past its last sphere in the whole
        // array, and the previous cell's end is its start.
        cell_ends[cell_index] = running_end;
        cells[cell_index] = {float_to_half(centre[0]), float_to_half(centre[1]), float_to_half(centre[2]),
                             float_to_half_up(cell_radius)};
        ++cell_index;
      });
}

bound_sphere bounding_sphere(const cell_record* cells, uint32_t cell_count) {
  if (cell_count == 0) return {0.0f, 0.0f, 0.0f, 0.0f};
  // The box of the decoded centres, started from sentinels of plus and minus 99999.
  float low[3] = {99999.0f, 99999.0f, 99999.0f}, high[3] = {-99999.0f, -99999.0f, -99999.0f};
  for (uint32_t c = 0; c < cell_count; ++c) {
    const float v[3] = {half_to_float(cells[c].x), half_to_float(cells[c].y), half_to_float(cells[c].z)};
    for (int axis = 0; axis < 3; ++axis) {
      if (v[axis] < low[axis]) low[axis] = v[axis];
      if (v[axis] > high[axis]) high[axis] = v[axis];
    }
  }
  bound_sphere bound{};
  float* centre[3] = {&bound.x, &bound.y, &bound.z};
  // Box midpoint: x running from -1 to 3 gives 1.
  for (int axis = 0; axis < 3; ++axis) *centre[axis] = (high[axis] - low[axis]) * 0.5f + low[axis];
  for (uint32_t c = 0; c < cell_count; ++c) {
    const float dx = half_to_float(cells[c].x) - bound.x, dy = half_to_float(cells[c].y) - bound.y,
                dz = half_to_float(cells[c].z) - bound.z;
    // The bound reaches each cell's far surface, using the decoded half values.
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz) + half_to_float(cells[c].radius);
    if (r > bound.radius) bound.radius = r;
  }
  return bound;
}

map_bank build_map_bank() {
  map_bank bank;
  bank_header& header = bank.header;
  header.cell_count = sphere_map.cell_count;
  header.sphere_count = sphere_map.sphere_count;
  // Statistics must come first, because the flags they set fix the record lengths used below.
  bank_statistics(header);
  const uint32_t extra_length = extra_record_length(header.flags);
  bank.cells.resize(header.cell_count);
  bank.cell_ends.resize(header.cell_count);
  // Widened to 64 bits before the multiply, so large sphere counts do not wrap.
  bank.spheres.resize(uint64_t{sphere_record_length(header.flags)} * header.sphere_count);
  bank.extras.resize(uint64_t{extra_length} * header.sphere_count);
  export_map(bank.cells.data(), bank.cell_ends.data(), bank.spheres.data(),
             extra_length ? bank.extras.data() : nullptr, header.flags);
  // Computed from the stored half-float cells, so the bound matches what a reader decodes.
  const bound_sphere bound = bounding_sphere(bank.cells.data(), header.cell_count);
  header.bound_center[0] = bound.x;
  header.bound_center[1] = bound.y;
  header.bound_center[2] = bound.z;
  header.bound_radius = bound.radius;
  return bank;
}

bool write_map_bank(const std::string& bank_file, const map_bank& bank) {
  const uint32_t extra_length = extra_record_length(bank.header.flags);
  // extras is passed as null when the flags give no extra record, matching the empty vector.
  return write_bank(bank_file, bank.header, sphere_record_length(bank.header.flags), extra_length,
                    bank.cells.data(), bank.cell_ends.data(), bank.spheres.data(),
                    extra_length ? bank.extras.data() : nullptr);
}

bool write_map_bank(const std::string& bank_file) { return write_map_bank(bank_file, build_map_bank()); }
