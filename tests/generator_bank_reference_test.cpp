// Builds banks a second way, from the samples alone: an ordered std::map of the
// six keys instead of the B-trees and the leaf cache, the merge, the header
// statistics, the jitter and the file layout written out step by step. The bytes
// must equal those of the sphere map, the export and the writer; and, with a
// plain chaos-game loop of the test's own feeding the ordered map, those of the
// real loop on one thread and on several, with simple maps inline or not.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/bank_export.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/generator_state.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/xform.h"
#include "generator/sphere_map.h"
#include "script_model_for_tests.h"
#include "test_support.h"

namespace {

struct settings_case {
  double packing, bounding_factor, distortion;
};

struct reference_leaf {
  float count = 0, red = 0, green = 0, blue = 0, radius = 0, reflection = 0;
};
using key_set = std::array<int16_t, 6>;  // cx, cy, cz, fx, fy, fz: std::map orders them as the bank does

// Key of v at scale s, or false when the sample is dropped.
bool quantize(double v, double s, int64_t& key) {
  // Multiplies and then rounds with std::nearbyint, which in the default rounding mode sends
  // halves to even: v = 0.0123 at s = 200 gives 2.46 and key 2, and 0.0125 gives 2.5 and key 2.
  // Products that are not finite or are at least 2^52 in magnitude are refused, so the cast to
  // int64_t always gets a value it can hold.
  const double scaled = v * s;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return false;
  key = static_cast<int64_t>(std::nearbyint(scaled));
  return true;
}

// Gives each axis a coarse key at packing × bounding_factor and a fine key at packing, taken
// relative to the coarse cell. With packing 200 and factor 0.077, the coarse scale is 15.4 and
// per_coarse is nearbyint(12.987) = 13. Then x = 1.0 gives coarse 15 and fine 200, so the fine key
// is 200 − 13·15 = 5. A false result means the sample is dropped, or that it lies outside the
// requested slice.
bool reference_keys(const ifs_point& p, const settings_case& c, key_set& keys, int slice_index = 0,
                    int slice_count = 1) {
  const double coarse_scale = c.packing * c.bounding_factor;
  const int64_t per_coarse = static_cast<int64_t>(std::nearbyint(c.packing / coarse_scale));
  const double xyz[3] = {p.x, p.y, p.z};
  for (int a = 0; a < 3; ++a) {
    int64_t coarse, fine;
    if (!quantize(xyz[a], coarse_scale, coarse) || !quantize(xyz[a], c.packing, fine)) return false;
    const int64_t fine_key = fine - per_coarse * coarse;
    // Both keys must fit between −32768 and 32766; the test rejects anything outside that range
    // instead of letting int16_t wrap.
    if (coarse < -32768 || coarse > 32766 || fine_key < -32768 || fine_key > 32766) return false;
    keys[a] = static_cast<int16_t>(coarse);
    keys[3 + a] = static_cast<int16_t>(fine_key);
  }
  // The coarse keys are promoted to int before std::abs, so −32768 is safe here. Slice 0 of 1, the
  // default, keeps every sample. Slice 1 of 3 keeps cells whose sum of absolute coarse keys leaves
  // remainder 1 when divided by 3.
  return (std::abs(keys[0]) + std::abs(keys[1]) + std::abs(keys[2])) % slice_count == slice_index;
}

// The first sample in a leaf sets its radius and reflection. Each later sample averages its
// reflection with the stored one, so the newest sample always carries half the weight. Grow mode 0
// averages the two radii. Mode 1 takes the cube root of the summed cubes: two radii of 0.002 give
// about 0.00252. Any other mode takes the same value but caps it at the sample's max_radius.
// Colours are only summed here; reference_bank divides them by count.
void reference_merge(reference_leaf& leaf, const ifs_point& p, uint32_t grow_mode) {
  if (leaf.count == 0) {
    leaf.radius = p.radius;
    leaf.reflection = p.reflection;
  } else {
    // The grown radius is computed in every mode, although only modes other than 0 use it.
    const float volume = leaf.radius * leaf.radius * leaf.radius + p.radius * p.radius * p.radius;
    const float grown = powf(volume, 0.33333334f);
    if (grow_mode == 0) leaf.radius = (p.radius + leaf.radius) * 0.5f;
    else if (grow_mode == 1) leaf.radius = grown;
    else leaf.radius = p.max_radius >= grown ? grown : p.max_radius;
    leaf.reflection = (p.reflection + leaf.reflection) * 0.5f;
  }
  leaf.count += 1;
  leaf.red += p.red;
  leaf.green += p.green;
  leaf.blue += p.blue;
}

// Writes least significant byte first, whatever the host's byte order, so the bytes can be
// compared with the file.
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Copies the float's bit pattern unchanged through memcpy and stores it as a little-endian u32.
void put_f32(std::string& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put_u32(out, bits);
}
void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// Computes the header flags first, because the flags decide which record fields are written. Then
// it walks the map once, turning each run of entries that share the three coarse keys into one
// cell of sphere records. After that it fits a bounding sphere over the cells as they decode from
// half floats. Finally it joins the header, cells, end indices, sphere records and extra records.
std::string reference_bank(const std::map<key_set, reference_leaf>& spheres, const settings_case& c) {
  // Header statistics over the spheres in key order.
  uint32_t flags = 0;
  float ref_color[3] = {0, 0, 0}, ref_reflection = 0, ref_radius = 0;
  bool first = true;
  for (const auto& [keys, leaf] : spheres) {
    // Every entry in these maps has been merged at least once, so count is at least 1 and the mean
    // colour is defined.
    const float inverse = 1.0f / leaf.count;
    const float color[3] = {inverse * leaf.red, inverse * leaf.green, inverse * leaf.blue};
    // The first sphere in key order supplies the reference colour, reflection and radius. Every
    // later sphere is compared against it.
    if (first) {
      first = false;
      ref_reflection = leaf.reflection;
      ref_radius = leaf.radius;
      std::memcpy(ref_color, color, sizeof color);
      continue;
    }
    if (leaf.reflection < ref_reflection || leaf.reflection > ref_reflection) flags |= 1;
    if (leaf.radius != ref_radius) flags |= 2;
    float distance = (color[0] - ref_color[0]) * (color[0] - ref_color[0]);
    distance = distance + (color[1] - ref_color[1]) * (color[1] - ref_color[1]);
    distance = distance + (color[2] - ref_color[2]) * (color[2] - ref_color[2]);
    // Bit 4 is set only when the squared colour distance exceeds 0.001. For example, (0.5, 0.25,
    // 0.75) against (0.52, 0.25, 0.75) gives 0.0004, which is not flagged.
    if (distance > 0.001f) flags |= 4;
  }

  // Cells, sphere and extra records.
  const double inverse_coarse = 1.0 / (c.packing * c.bounding_factor), inverse_fine = 1.0 / c.packing;
  // Uses the same per_coarse as reference_keys, so coarse·per_coarse + fine rebuilds the absolute
  // fine index.
  const int64_t per_coarse = static_cast<int64_t>(std::nearbyint(c.packing / (c.packing * c.bounding_factor)));
  // A nonzero, non-NaN distortion jitters every sphere by that amount. Otherwise the spacing is
  // one fine step: 1/200 = 0.005 at packing 200.
  const bool jitter_always = c.distortion != 0 && !std::isnan(c.distortion);
  const float spacing = jitter_always ? static_cast<float>(c.distortion) : static_cast<float>(1.0 / c.packing);
  // The generator restarts from the same seed for each bank, and one sequence runs through all
  // spheres in key order. Both the order of the spheres and the number of draws therefore decide
  // the bytes. Each call keeps 15 bits and scales them by about 1/32767, giving a value from −0.5
  // to 0.5.
  uint32_t lcg = 123456;
  auto jitter = [&lcg] {
    lcg = lcg * 214013u + 2531011u;
    return static_cast<float>((lcg >> 16) & 0x7FFF) * 3.0518509e-5f - 0.5f;
  };
  std::vector<std::array<uint16_t, 4>> cells;
  std::vector<uint32_t> ends;
  std::string sphere_bytes, extra_bytes;
  std::vector<std::array<float, 4>> decoded_cells;
  uint32_t total = 0;
  // The outer loop has no increment of its own: the inner loop advances it. The std::map compares
  // the arrays lexicographically, so entries with equal coarse keys are adjacent. Cell centre =
  // coarse key / coarse scale; for example, 15 / 15.4 ≈ 0.974.
  for (auto it = spheres.begin(); it != spheres.end();) {
    const key_set& cell_keys = it->first;
    float centre[3];
    for (int a = 0; a < 3; ++a) centre[a] = static_cast<float>(cell_keys[a] * inverse_coarse);
    float cell_radius = 0;
    for (; it != spheres.end() && std::equal(cell_keys.begin(), cell_keys.begin() + 3, it->first.begin()); ++it) {
      const reference_leaf& leaf = it->second;
      float p[3];
      for (int a = 0; a < 3; ++a)
        p[a] = static_cast<float>(static_cast<double>(it->first[a] * per_coarse + it->first[3 + a]) * inverse_fine);
      // Without distortion, only spheres smaller than the spacing are jittered, and by the gap
      // that remains. A radius of 0.002 at spacing 0.005 gets amplitude 0.003. Since 2r lies
      // between −1 and 1, each axis moves by at most ±0.003.
      const bool jittered = jitter_always || leaf.radius < spacing;
      const float amplitude = jitter_always ? spacing : spacing - leaf.radius;
      if (jittered) {
        // The draws are taken in the order z, y, x, and the bytes depend on that order.
        const float rz = jitter(), ry = jitter(), rx = jitter();
        p[2] = (rz + rz) * amplitude + p[2];
        p[1] = (ry + ry) * amplitude + p[1];
        p[0] = (rx + rx) * amplitude + p[0];
      }
      // The extra records hold the mean colour when bit 4 is set, then the reflection when bit 1
      // is set. They are written as half floats and all come after the sphere records.
      if (flags & 4) {
        put_u16(extra_bytes, float_to_half(leaf.red / leaf.count));
        put_u16(extra_bytes, float_to_half(leaf.green / leaf.count));
        put_u16(extra_bytes, float_to_half(leaf.blue / leaf.count));
      }
      if (flags & 1) put_u16(extra_bytes, float_to_half(leaf.reflection));
      // A sphere record is the offset of the jittered position from the cell centre, plus the
      // radius when bit 2 is set: 6 or 8 bytes.
      for (int a = 0; a < 3; ++a) put_u16(sphere_bytes, float_to_half(p[a] - centre[a]));
      if (flags & 2) put_u16(sphere_bytes, float_to_half(leaf.radius));
      // The cell radius is the largest distance from the centre to a jittered sphere plus that
      // sphere's radius.
      float squares = (centre[0] - p[0]) * (centre[0] - p[0]);
      squares = squares + (centre[1] - p[1]) * (centre[1] - p[1]);
      squares = squares + (centre[2] - p[2]) * (centre[2] - p[2]);
      const float reach = sqrtf(squares) + leaf.radius;
      if (reach > cell_radius) cell_radius = reach;
      ++total;
    }
    // The centre goes through float_to_half and the radius through float_to_half_up.
    cells.push_back({float_to_half(centre[0]), float_to_half(centre[1]), float_to_half(centre[2]),
                     float_to_half_up(cell_radius)});
    // The ends are running totals: cells of 3 and 5 spheres give ends 3 and 8.
    ends.push_back(total);
    // Keeps the stored half values, turned back into floats, so the bounding sphere is built from
    // what the file actually holds.
    decoded_cells.push_back({half_to_float(cells.back()[0]), half_to_float(cells.back()[1]),
                             half_to_float(cells.back()[2]), half_to_float(cells.back()[3])});
  }

  // Bounding sphere over the decoded cells.
  float bound[4] = {0, 0, 0, 0};
  // An empty map leaves the bound at all zeros.
  if (!cells.empty()) {
    float low[3] = {99999, 99999, 99999}, high[3] = {-99999, -99999, -99999};
    for (const auto& d : decoded_cells)
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], d[a]);
        high[a] = std::max(high[a], d[a]);
      }
    // The centre is the midpoint of the box around the cell centres. The radius is the farthest
    // cell centre's distance from it plus that cell's radius.
    for (int a = 0; a < 3; ++a) bound[a] = (high[a] - low[a]) * 0.5f + low[a];
    for (const auto& d : decoded_cells) {
      float squares = (d[0] - bound[0]) * (d[0] - bound[0]);
      squares = squares + (d[1] - bound[1]) * (d[1] - bound[1]);
      squares = squares + (d[2] - bound[2]) * (d[2] - bound[2]);
      const float reach = sqrtf(squares) + d[3];
      if (reach > bound[3]) bound[3] = reach;
    }
  }

  // The header is two counts, four bound floats, three colour floats, the reflection, the flags
  // and the radius: 48 bytes. Then come 8 bytes per cell and 4 per end index.
  std::string bytes;
  put_u32(bytes, static_cast<uint32_t>(cells.size()));
  put_u32(bytes, static_cast<uint32_t>(spheres.size()));
  for (float v : bound) put_f32(bytes, v);
  for (float v : ref_color) put_f32(bytes, v);
  put_f32(bytes, ref_reflection);
  put_u32(bytes, flags);
  put_f32(bytes, ref_radius);
  for (const auto& cell : cells)
    for (uint16_t v : cell) put_u16(bytes, v);
  for (uint32_t end : ends) put_u32(bytes, end);
  return bytes + sphere_bytes + extra_bytes;
}

// The bank as ifs-generate builds it from the filled sphere map.
std::string program_bank(const std::string& file) {
  // EXPECT_TRUE lets the file be read and compared even if the writer reports failure.
  EXPECT_TRUE(write_map_bank(file));
  return read_file(file);
}

}  // namespace

// Each variant feeds the same samples, in the same order, to insert_sample and to the ordered map.
// It then compares the sphere counts and every byte of the written bank against reference_bank.
TEST(BankReference, SphereMapExportAndWriterGiveTheReferenceBytes) {
  // Enough spheres that the leaf cache grows and its buckets overflow, revisited
  // often; every grow mode, colours and reflections that set every flag or none.
  struct variant {
    settings_case settings;
    bool varied;  // colours, reflections and radii differ between samples
    int samples;
  };
  // The third variant has a nonzero distortion, so it exercises jitter on every sphere.
  const variant variants[] = {
      {{200, 0.077, 0}, true, 400000},
      {{200, 0.077, 0}, false, 20000},
      {{350, 0.05, 0.004}, true, 100000},
      {{80, 0.3, 0}, true, 50000},
  };
  temp_folder folder;
  int number = 0;
  for (const variant& v : variants) {
    SCOPED_TRACE(number);
    reset_sphere_map();
    map_init(v.settings.packing, v.settings.bounding_factor, v.settings.distortion);
    std::map<key_set, reference_leaf> reference;
    // The seed depends only on the variant number, so every run draws the same samples.
    std::mt19937_64 random(17 + number);
    std::uniform_real_distribution<double> spread(-6.0, 6.0);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<ifs_point> hot(3000);  // points drawn again and again
    for (ifs_point& p : hot) {
      p.x = spread(random);
      p.y = spread(random);
      p.z = spread(random) * 0.25;
    }
    for (int i = 0; i < v.samples; ++i) {
      ifs_point p{};
      // One third of the samples come from the hot list, one third from a dense block, and one
      // third are spread widely.
      if (i % 3 == 0) {
        p = hot[random() % hot.size()];
      } else if (i % 3 == 1) {  // a dense block: neighbours share most of their keys
        p.x = unit(random) * 0.3;
        p.y = unit(random) * 0.3;
        p.z = unit(random) * 0.3;
      } else {
        p.x = spread(random);
        p.y = spread(random) * 0.5;
        p.z = spread(random) * 0.25;
      }
      // For example, i = 1 is odd and gets NaN. i = 9974 is even and gets x = 5000, whose coarse
      // key of 77000 is past 32766.
      if (i % 9973 == 1) p.x = i % 2 ? NAN : 5000.0;  // dropped
      p.red = v.varied ? unit(random) : 0.5f;
      p.green = 0.25f;
      p.blue = v.varied ? unit(random) * 0.1f : 0.75f;
      p.radius = v.varied ? 0.0005f + 0.004f * unit(random) : 0.002f;
      p.reflection = v.varied && i % 5 == 0 ? 0.3f : 0.0f;
      p.max_radius = 0.003f;
      p.draw = true;
      // Varied variants cycle grow modes 0 to 3; modes 2 and 3 both take the capped branch in
      // reference_merge.
      const uint32_t grow_mode = v.varied ? i % 4 : 0;
      insert_sample(p, grow_mode);
      key_set keys;
      // operator[] default-constructs a leaf with count 0, so the first sample takes the
      // first-sample branch of reference_merge.
      if (reference_keys(p, v.settings, keys)) reference_merge(reference[keys], p, grow_mode);
    }
    ASSERT_EQ(sphere_map.sphere_count, reference.size());
    // Only the 400000-sample variant checks that the leaf cache grew past first_bits + 1.
    if (v.samples > 200000) {
      ASSERT_GT(sphere_map.leaf_cache.bits, leaf_cache_table::first_bits + 1);
    }
    const std::string expected = reference_bank(reference, v.settings);
    const std::string written = program_bank(folder.file("bank" + std::to_string(number)));
    ASSERT_EQ(written.size(), expected.size());
    // Finds the first mismatching byte, so a failure reports where the files diverge.
    size_t first_difference = 0;
    while (first_difference < written.size() && written[first_difference] == expected[first_difference])
      ++first_difference;
    EXPECT_EQ(first_difference, written.size()) << "first different byte";
    ++number;
  }
  // Empties the global sphere map so that later tests start without these spheres.
  reset_sphere_map();
}

namespace {

// Scenes for the loop: one of simple transforms only (scale, translate, linear,
// rgb colour, drawsphere; a simple final map), one of those with plane rotations
// about x, y and z and 4-D ones between them (also a rotating final map), and one
// with rotations, palette colour, sphere sizes, reflection, grow modes, a filter
// and a rotating final map.
struct keep_upper : posttransform {
  // Keeps only points with z above −0.3; the general scene registers it as its post filter.
  bool keep(ifs_point& p) override { return p.z > -0.3; }
};

// Four maps weighted 1 to 4, mixing scale, translate, linear, drawsphere and rgb colour. Every map
// ends with its own rgb colour, and the final map is a single translate.
void build_simple_scene() {
  const double corners[4][3] = {{1, 0, 0}, {-0.5, 0.866, 0.1}, {-0.5, -0.866, -0.1}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    model.xform_list.push_back(std::make_unique<xform>());
    xform& map = *model.xform_list.back();
    map.weight = 1.0 + i;
    if (i == 0) {
      add_scale(map, 0.5);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
    } else if (i == 1) {
      add_linear(map, 0.45, 0.5, 0.55, 0.01, -0.02, 0.03);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      map.transforms.push_back(std::make_unique<tf_drawsphere>(1));
    } else if (i == 2) {
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      add_scale(map, 0.5, 0.45, 0.5);
      map.transforms.push_back(std::make_unique<tf_color_rgb>(0.1, 0.9, 0.3));
    } else {
      add_scale(map, 0.5);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      add_translate(map, 0.001, 0, 0);
      map.transforms.push_back(std::make_unique<tf_drawsphere>(0));  // walks, draws nothing
    }
    map.transforms.push_back(std::make_unique<tf_color_rgb>(0.3 * i, 1.0 - 0.2 * i, 0.5));
  }
  model.final_xform = std::make_unique<xform>();
  add_translate(*model.final_xform, 0.25, 0, 0);
}

// The same four corners, with plane rotations about x, y and z and the xy, yz and xz rotations
// mixed in. The final map rotates about y before translating.
void build_turning_scene() {
  const double corners[4][3] = {{1, 0, 0}, {-0.5, 0.866, 0.2}, {-0.5, -0.866, -0.2}, {0, 0.1, 1}};
  for (int i = 0; i < 4; ++i) {
    model.xform_list.push_back(std::make_unique<xform>());
    xform& map = *model.xform_list.back();
    map.weight = 1.0 + i;
    if (i == 0) {
      add_scale(map, 0.55);
      add_complex_rotatex(map, 40);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
    } else if (i == 1) {
      add_complex_rotatey(map, 75);
      add_scale(map, 0.5, 0.55, 0.5);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      add_complex_rotatexy(map, 20);
      map.transforms.push_back(std::make_unique<tf_color_rgb>(0.1, 0.9, 0.3));
    } else if (i == 2) {
      add_linear(map, 0.45, 0.5, 0.55, 0.01, -0.02, 0.03);
      add_complex_rotatez(map, 110);
      add_complex_rotateyz(map, 15);
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      map.transforms.push_back(std::make_unique<tf_drawsphere>(1));
    } else {
      add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
      add_complex_rotatez(map, 200);
      add_complex_rotatexz(map, 33);
      add_scale(map, 0.5);
      add_complex_rotatex(map, 300);
    }
    map.transforms.push_back(std::make_unique<tf_color_rgb>(0.3 * i, 1.0 - 0.2 * i, 0.5));
  }
  model.final_xform = std::make_unique<xform>();
  add_complex_rotatey(*model.final_xform, 30);
  add_translate(*model.final_xform, 0.25, 0, 0);
}

// Three maps of equal default weight, each with palette colour, sphere size and reflection. Only
// the third map grows radii with mode 1, and the keep_upper filter drops low points.
void build_general_scene() {
  const double corners[3][3] = {{1, 0, 0}, {-0.5, 0.866, 0.2}, {-0.5, -0.866, -0.2}};
  for (int i = 0; i < 3; ++i) {
    model.xform_list.push_back(std::make_unique<xform>());
    xform& map = *model.xform_list.back();
    add_scale(map, 0.6);
    if (i == 0) add_complex_rotatex(map, 40);
    if (i == 1) add_complex_rotatey(map, 75);
    if (i == 2) add_complex_rotatez(map, 110);
    add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
    map.transforms.push_back(std::make_unique<tf_color_palette>(i * 0.5, 1.0 - i * 0.5));
    map.transforms.push_back(std::make_unique<tf_sphere_size>(0.002f * (i + 1)));
    map.transforms.push_back(std::make_unique<tf_reflection>(0.25f * i));
    map.grow_mode = i == 2 ? 1 : 0;
  }
  model.post_filter_list.push_back(std::make_unique<keep_upper>());
  model.final_xform = std::make_unique<xform>();
  add_complex_rotatez(*model.final_xform, 30);
}

void reset_all() {
  // Clears the generator state first, then defines the builtin parameters again.
  reset_generator_state();
  define_builtin_parameters(0);
}

void run_list(const std::vector<std::unique_ptr<transform>>& list, ifs_point& p) {
  for (const auto& t : list) t->apply(p);  // the scenes' transforms skip nothing
}

// The loop written out plainly: one draw, the table walk, the map's transforms,
// the copy, the filters, the final map, the ordered map.
std::map<key_set, reference_leaf> reference_loop(const settings_case& c, uint64_t warm_up, uint64_t iterations,
                                                 int slice_index, int slice_count) {
  // The point starts at (1, 1, 1) with the palette's start colour and radius 0.01. It carries its
  // transformed state from one iteration to the next.
  std::map<key_set, reference_leaf> spheres;
  const rgb_color start = palette_color();
  ifs_point point{};
  point.x = point.y = point.z = 1.0;
  point.red = start.red;
  point.green = start.green;
  point.blue = start.blue;
  point.radius = 0.01f;
  uint64_t state = rng_start_value;
  uint32_t current = 0;
  for (uint64_t i = 0; i < warm_up + iterations; ++i) {
    state = xorshift_step(state);
    // The next map is chosen from the table of the map just applied, so each choice depends on
    // both the previous map and the new state.
    const uint32_t next = map_picked_by_table(*model.xform_list[current], state);
    current = next;
    // draw is set again before every step because a map's transforms can clear it. A cleared point
    // is walked but not stored.
    point.draw = true;
    run_list(model.xform_list[next]->transforms, point);
    // Warm-up steps move the point but never reach the filters or the map.
    if (i < warm_up || !point.draw) continue;
    // Filters and the final map act on a copy, so neither feeds back into the walk.
    ifs_point output = point;
    bool keep = true;
    // The && stops calling filters once one of them rejects the point.
    for (const auto& f : model.post_filter_list) keep = keep && f->keep(output);
    if (!keep) continue;
    if (model.final_xform) run_list(model.final_xform->transforms, output);
    key_set keys;
    if (reference_keys(output, c, keys, slice_index, slice_count))
      reference_merge(spheres[keys], output, model.xform_list[next]->grow_mode);
  }
  return spheres;
}

}  // namespace

// For each scene and slicing, the reference bank is computed once. Every run variant then rebuilds
// the scene, runs the real loop, and must write the same bytes.
TEST(BankReference, ChaosGameOnOneOrManyThreadsInlineOrNotGivesTheReferenceBytes) {
  const settings_case c{200, 0.077, 0};
  const uint64_t warm_up = 100, iterations = 300000;
  struct slicing {
    int index, count;
  };
  // The test checks the whole space (slice 0 of 1) and slice 1 of 3.
  const slicing slicings[] = {{0, 1}, {1, 3}};
  // A small cache fills up during the run and stops knowing every leaf: the
  // leaves it held alone go into the trees then.
  // The inline loop on several threads also draws on several, in blocks.
  struct run_variant {
    uint32_t threads;
    bool inline_maps, small_cache;
    // Runs that leave these at their defaults use no separate drawing threads and blocks of 8192.
    uint32_t drawing_threads = 0, block_length = 8192;
  };
  const run_variant runs[] = {{1, true, false},        {1, false, false},       {2, true, false},
                              {5, true, false},        {5, false, false},       {1, true, true},
                              {1, false, true},        {2, false, true},        {3, true, false, 2, 1000},
                              {2, true, false, 4, 777}, {4, true, true, 3, 5000}};
  temp_folder folder;
  int small_cache_runs = 0;
  struct scene {
    const char* name;
    void (*build)();
    bool inline_form;  // whether the loop can run it inline
  };
  const scene scenes[] = {{"simple", build_simple_scene, true},
                          {"turning", build_turning_scene, true},
                          {"general", build_general_scene, false}};
  for (const scene& s : scenes) {
    for (const slicing& slice : slicings) {
      SCOPED_TRACE(testing::Message() << s.name << " scene, slice " << slice.index << " of " << slice.count);
      reset_all();
      s.build();
      std::string error;
      ASSERT_TRUE(check_transforms(error)) << error;
      const auto reference = reference_loop(c, warm_up, iterations, slice.index, slice.count);
      // The scene must produce more than 10000 spheres so that the cache and threading paths all
      // have work to do.
      ASSERT_GT(reference.size(), 10000u);
      const std::string expected = reference_bank(reference, c);
      for (const run_variant& run : runs) {
        SCOPED_TRACE(testing::Message() << run.threads << " threads, inline " << run.inline_maps << ", small cache "
                                        << run.small_cache << ", drawing threads " << run.drawing_threads
                                        << ", blocks of " << run.block_length);
        reset_all();
        s.build();
        ASSERT_TRUE(check_transforms(error)) << error;
        // init_iterations is set to warm_up, so the real loop discards as many steps as
        // reference_loop.
        set_parameter("init_iterations", {static_cast<double>(warm_up)}, "");
        settings.iteration_count = iterations;
        chaos_loop.inserter_threads = run.threads;
        chaos_loop.inline_simple_maps = run.inline_maps;
        chaos_loop.drawing_threads = run.drawing_threads;
        chaos_loop.draw_block_length = run.block_length;
        map_init(c.packing, c.bounding_factor, c.distortion);
        sphere_map.slice_index = slice.index;
        sphere_map.slice_count = slice.count;
        if (run.small_cache) {
          // Only scenes with more spheres per thread than the small cache holds.
          if (reference.size() / run.threads < (size_t{1} << leaf_cache_table::first_bits)) continue;
          // Capping most_bits at first_bits keeps the cache from growing, so it fills up during
          // the run.
          sphere_map.leaf_cache.most_bits = leaf_cache_table::first_bits;
          ++small_cache_runs;
        }
        run_chaos_game(0.01);
        // The inline path is expected only when the run asks for it and the scene allows it; the
        // general scene never does.
        EXPECT_EQ(chaos_loop.ran_inline, run.inline_maps && s.inline_form);
        EXPECT_EQ(sphere_map.sphere_count, reference.size());
        const std::string written = program_bank(folder.file("chaos.bank"));
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
      }
    }
  }
  // At least six small-cache runs must really execute, so the skip rule cannot silently remove
  // them all.
  EXPECT_GE(small_cache_runs, 6);
  reset_all();
}
