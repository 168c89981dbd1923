// Builds banks a second way, from the samples alone: an ordered std::map of the
// six keys instead of the B-trees and the leaf cache, the merge, the header
// statistics, the jitter and the file layout written out step by step. The bytes
// must equal those of the sphere map, the export and the writer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generator/bank_export.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "generator/sphere_map.h"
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
  const double scaled = v * s;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return false;
  key = static_cast<int64_t>(std::nearbyint(scaled));
  return true;
}

bool reference_keys(const ifs_point& p, const settings_case& c, key_set& keys) {
  const double coarse_scale = c.packing * c.bounding_factor;
  const int64_t per_coarse = static_cast<int64_t>(std::nearbyint(c.packing / coarse_scale));
  const double xyz[3] = {p.x, p.y, p.z};
  for (int a = 0; a < 3; ++a) {
    int64_t coarse, fine;
    if (!quantize(xyz[a], coarse_scale, coarse) || !quantize(xyz[a], c.packing, fine)) return false;
    const int64_t fine_key = fine - per_coarse * coarse;
    if (coarse < -32768 || coarse > 32766 || fine_key < -32768 || fine_key > 32766) return false;
    keys[a] = static_cast<int16_t>(coarse);
    keys[3 + a] = static_cast<int16_t>(fine_key);
  }
  return true;
}

void reference_merge(reference_leaf& leaf, const ifs_point& p, uint32_t grow_mode) {
  if (leaf.count == 0) {
    leaf.radius = p.radius;
    leaf.reflection = p.reflection;
  } else {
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

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_f32(std::string& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put_u32(out, bits);
}
void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

std::string reference_bank(const std::map<key_set, reference_leaf>& spheres, const settings_case& c) {
  // Header statistics over the spheres in key order.
  uint32_t flags = 0;
  float ref_color[3] = {0, 0, 0}, ref_reflection = 0, ref_radius = 0;
  bool first = true;
  for (const auto& [keys, leaf] : spheres) {
    const float inverse = 1.0f / leaf.count;
    const float color[3] = {inverse * leaf.red, inverse * leaf.green, inverse * leaf.blue};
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
    if (distance > 0.001f) flags |= 4;
  }

  // Cells, sphere and extra records.
  const double inverse_coarse = 1.0 / (c.packing * c.bounding_factor), inverse_fine = 1.0 / c.packing;
  const int64_t per_coarse = static_cast<int64_t>(std::nearbyint(c.packing / (c.packing * c.bounding_factor)));
  const bool jitter_always = c.distortion != 0 && !std::isnan(c.distortion);
  const float spacing = jitter_always ? static_cast<float>(c.distortion) : static_cast<float>(1.0 / c.packing);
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
      const bool jittered = jitter_always || leaf.radius < spacing;
      const float amplitude = jitter_always ? spacing : spacing - leaf.radius;
      if (jittered) {
        const float rz = jitter(), ry = jitter(), rx = jitter();
        p[2] = (rz + rz) * amplitude + p[2];
        p[1] = (ry + ry) * amplitude + p[1];
        p[0] = (rx + rx) * amplitude + p[0];
      }
      if (flags & 4) {
        put_u16(extra_bytes, float_to_half(leaf.red / leaf.count));
        put_u16(extra_bytes, float_to_half(leaf.green / leaf.count));
        put_u16(extra_bytes, float_to_half(leaf.blue / leaf.count));
      }
      if (flags & 1) put_u16(extra_bytes, float_to_half(leaf.reflection));
      for (int a = 0; a < 3; ++a) put_u16(sphere_bytes, float_to_half(p[a] - centre[a]));
      if (flags & 2) put_u16(sphere_bytes, float_to_half(leaf.radius));
      float squares = (centre[0] - p[0]) * (centre[0] - p[0]);
      squares = squares + (centre[1] - p[1]) * (centre[1] - p[1]);
      squares = squares + (centre[2] - p[2]) * (centre[2] - p[2]);
      const float reach = sqrtf(squares) + leaf.radius;
      if (reach > cell_radius) cell_radius = reach;
      ++total;
    }
    cells.push_back({float_to_half(centre[0]), float_to_half(centre[1]), float_to_half(centre[2]),
                     float_to_half_up(cell_radius)});
    ends.push_back(total);
    decoded_cells.push_back({half_to_float(cells.back()[0]), half_to_float(cells.back()[1]),
                             half_to_float(cells.back()[2]), half_to_float(cells.back()[3])});
  }

  // Bounding sphere over the decoded cells.
  float bound[4] = {0, 0, 0, 0};
  if (!cells.empty()) {
    float low[3] = {99999, 99999, 99999}, high[3] = {-99999, -99999, -99999};
    for (const auto& d : decoded_cells)
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], d[a]);
        high[a] = std::max(high[a], d[a]);
      }
    for (int a = 0; a < 3; ++a) bound[a] = (high[a] - low[a]) * 0.5f + low[a];
    for (const auto& d : decoded_cells) {
      float squares = (d[0] - bound[0]) * (d[0] - bound[0]);
      squares = squares + (d[1] - bound[1]) * (d[1] - bound[1]);
      squares = squares + (d[2] - bound[2]) * (d[2] - bound[2]);
      const float reach = sqrtf(squares) + d[3];
      if (reach > bound[3]) bound[3] = reach;
    }
  }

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
  EXPECT_TRUE(write_map_bank(file));
  return read_file(file);
}

}  // namespace

TEST(BankReference, SphereMapExportAndWriterGiveTheReferenceBytes) {
  // Enough spheres that the leaf cache grows and its buckets overflow, revisited
  // often; every grow mode, colours and reflections that set every flag or none.
  struct variant {
    settings_case settings;
    bool varied;  // colours, reflections and radii differ between samples
    int samples;
  };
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
      if (i % 9973 == 1) p.x = i % 2 ? NAN : 5000.0;  // dropped
      p.red = v.varied ? unit(random) : 0.5f;
      p.green = 0.25f;
      p.blue = v.varied ? unit(random) * 0.1f : 0.75f;
      p.radius = v.varied ? 0.0005f + 0.004f * unit(random) : 0.002f;
      p.reflection = v.varied && i % 5 == 0 ? 0.3f : 0.0f;
      p.max_radius = 0.003f;
      p.draw = true;
      const uint32_t grow_mode = v.varied ? i % 4 : 0;
      insert_sample(p, grow_mode);
      key_set keys;
      if (reference_keys(p, v.settings, keys)) reference_merge(reference[keys], p, grow_mode);
    }
    ASSERT_EQ(sphere_map.sphere_count, reference.size());
    if (v.samples > 200000) {
      ASSERT_GT(sphere_map.leaf_cache.bits, leaf_cache_table::first_bits + 1);
    }
    const std::string expected = reference_bank(reference, v.settings);
    const std::string written = program_bank(folder.file("bank" + std::to_string(number)));
    ASSERT_EQ(written.size(), expected.size());
    size_t first_difference = 0;
    while (first_difference < written.size() && written[first_difference] == expected[first_difference])
      ++first_difference;
    EXPECT_EQ(first_difference, written.size()) << "first different byte";
    ++number;
  }
  reset_sphere_map();
}
