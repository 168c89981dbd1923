// Shared pieces of the GPU pass tests: a working folder holding the kernel
// sources, tiny banks written with write_bank, camera rays, and an independent
// double-precision ray-sphere reference.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/parameter_table.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/named_timers.h"
#include "renderer/config/parameter_store.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_distance_pass.h"
#include "renderer/gpu/opencl_setup.h"
#include "renderer/ray_buffers.h"
#include "renderer/renderer_state.h"
#include "test_support.h"

// A temporary working folder with copies of kernels/*.cl; the process works in
// it until the object goes away.
class kernel_folder {
 public:
  kernel_folder() : previous_(std::filesystem::current_path()) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/kernels"))
      if (entry.path().extension() == ".cl")
        std::filesystem::copy_file(entry.path(), folder_.file(entry.path().filename().string()));
    std::filesystem::current_path(folder_.path());
  }
  ~kernel_folder() { std::filesystem::current_path(previous_); }
  std::string file(const std::string& name) const { return folder_.file(name); }

 private:
  temp_folder folder_;
  std::filesystem::path previous_;
};

// Fresh renderer state: parameters from settings text, no banks, no timers.
inline void reset_renderer_state(const std::string& settings_text, const std::string& folder) {
  reset_renderer_globals();
  define_builtin_parameters(0.0);
  write_text_file(folder + "/settings.txt", settings_text);
  read_settings_file(folder + "/settings.txt");
}

struct test_sphere {
  float x, y, z, radius;
  float red, green, blue, reflection;
};

// One cell of a test bank: its spheres and the centre they are stored against.
struct test_cell {
  float cx, cy, cz;
  std::vector<test_sphere> spheres;
};

// A sphere as the renderer sees it after binary16 decoding.
struct decoded_sphere {
  float x, y, z, radius;
  float red, green, blue, reflection;
};

// Writes a bank of the given cells and flags and returns its spheres decoded,
// in file order. Per-sphere values the flags leave out take the first sphere's.
inline std::vector<decoded_sphere> write_test_bank(const std::string& path,
                                                   const std::vector<test_cell>& cells,
                                                   uint32_t flags) {
  bank_header h{};
  std::vector<cell_record> records;
  std::vector<cell_end> ends;
  std::vector<uint16_t> spheres, extras;
  std::vector<decoded_sphere> decoded;
  const test_sphere& first = cells.at(0).spheres.at(0);
  h.default_color[0] = first.red;
  h.default_color[1] = first.green;
  h.default_color[2] = first.blue;
  h.default_reflection = first.reflection;
  h.default_radius = first.radius;
  h.flags = flags;
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const test_cell& c : cells) {
    cell_record r{float_to_half(c.cx), float_to_half(c.cy), float_to_half(c.cz), 0};
    float dcx = half_to_float(r.x), dcy = half_to_float(r.y), dcz = half_to_float(r.z);
    float reach = 0.0f;
    for (const test_sphere& s : c.spheres) {
      uint16_t dx = float_to_half(s.x - c.cx), dy = float_to_half(s.y - c.cy),
               dz = float_to_half(s.z - c.cz), rr = float_to_half(s.radius);
      spheres.insert(spheres.end(), {dx, dy, dz});
      if (flags & bank_has_radius) spheres.push_back(rr);
      decoded_sphere d{dcx + half_to_float(dx), dcy + half_to_float(dy), dcz + half_to_float(dz),
                       (flags & bank_has_radius) ? half_to_float(rr) : first.radius,
                       first.red, first.green, first.blue, first.reflection};
      if (flags & bank_has_color) {
        uint16_t cr = float_to_half(s.red), cg = float_to_half(s.green), cb = float_to_half(s.blue);
        extras.insert(extras.end(), {cr, cg, cb});
        d.red = half_to_float(cr);
        d.green = half_to_float(cg);
        d.blue = half_to_float(cb);
      }
      if (flags & bank_has_reflection) {
        uint16_t q = float_to_half(s.reflection);
        extras.push_back(q);
        d.reflection = half_to_float(q);
      }
      decoded.push_back(d);
      float dist = std::sqrt((d.x - dcx) * (d.x - dcx) + (d.y - dcy) * (d.y - dcy) +
                             (d.z - dcz) * (d.z - dcz));
      reach = std::max(reach, dist + d.radius);
    }
    r.radius = float_to_half_up(reach);
    records.push_back(r);
    ends.push_back(static_cast<cell_end>(decoded.size()));
    const float centre[3] = {dcx, dcy, dcz};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], centre[a]);
      hi[a] = std::max(hi[a], centre[a]);
    }
  }
  h.cell_count = static_cast<uint32_t>(records.size());
  h.sphere_count = static_cast<uint32_t>(decoded.size());
  float radius = 0.0f;
  for (int a = 0; a < 3; ++a) h.bound_center[a] = (hi[a] - lo[a]) * 0.5f + lo[a];
  for (const cell_record& r : records) {
    float dx = half_to_float(r.x) - h.bound_center[0], dy = half_to_float(r.y) - h.bound_center[1],
          dz = half_to_float(r.z) - h.bound_center[2];
    radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz) + half_to_float(r.radius));
  }
  h.bound_radius = radius;
  if (!write_bank(path, h, sphere_record_length(flags), extra_record_length(flags), records.data(),
                  ends.data(), spheres.data(), extras.data()))
    throw std::runtime_error("cannot write " + path);
  return decoded;
}

// A deterministic cluster of spheres around a centre (a small LCG, so every
// run and every slicing sees the same bank).
inline test_cell make_cluster(float cx, float cy, float cz, int count, uint32_t seed) {
  test_cell cell{cx, cy, cz, {}};
  uint32_t s = seed;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  };
  for (int i = 0; i < count; ++i) {
    test_sphere t;
    t.x = cx + (next() - 0.5f) * 0.3f;
    t.y = cy + (next() - 0.5f) * 0.3f;
    t.z = cz + (next() - 0.5f) * 0.3f;
    t.radius = 0.02f + next() * 0.04f;
    t.red = next();
    t.green = next();
    t.blue = next();
    t.reflection = next() < 0.5f ? 0.0f : next();
    cell.spheres.push_back(t);
  }
  return cell;
}

// Four clusters of 20 to 35 spheres around the origin.
inline std::vector<test_cell> four_clusters(uint32_t seed) {
  return {make_cluster(-0.2f, -0.2f, 0.0f, 25, seed), make_cluster(0.2f, -0.2f, 0.1f, 30, seed + 1),
          make_cluster(-0.2f, 0.2f, -0.1f, 20, seed + 2), make_cluster(0.2f, 0.2f, 0.0f, 35, seed + 3)};
}

// Pinhole camera at `eye` looking along +z: unit directions, one per pixel,
// row by row. Origins get w = 0.
struct test_rays {
  int width, height;
  std::vector<ray_vector> directions, origins;
  std::vector<hit_record> hits;

  test_rays(int w, int h, float ex, float ey, float ez, float scale) : width(w), height(h) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        float x = (i + 0.5f - w * 0.5f) * scale, y = (h * 0.5f - j - 0.5f) * scale, z = 1.0f;
        float len = std::sqrt(x * x + y * y + z * z);
        directions.push_back({x / len, y / len, z / len, 0.0f});
        origins.push_back({ex, ey, ez, 0.0f});
      }
    restart();
  }
  void restart() {
    hits.assign(directions.size(), hit_record{});
    for (hit_record& h : hits) {
      h.state = ray_to_trace;
      h.distance = no_hit_distance;
      h.weight = 1.0f;
      h.primary = 1;
    }
  }
};

// Reference nearest hit in double precision. `ambiguous` marks rays that graze
// a sphere or meet two spheres at nearly one distance, where float and double
// may honestly disagree.
struct reference_hit {
  bool hit = false;
  bool ambiguous = false;
  double distance = 0.0;
  int sphere = -1;
};

inline reference_hit nearest_sphere(const ray_vector& o, const ray_vector& d,
                                    const std::vector<decoded_sphere>& spheres) {
  reference_hit best;
  double second = 1e300;
  for (size_t i = 0; i < spheres.size(); ++i) {
    const decoded_sphere& s = spheres[i];
    double ox = s.x - double(o.x), oy = s.y - double(o.y), oz = s.z - double(o.z);
    double b = ox * d.x + oy * d.y + oz * d.z;
    double px = ox - b * d.x, py = oy - b * d.y, pz = oz - b * d.z;
    double r2 = double(s.radius) * s.radius;
    double h2 = r2 - (px * px + py * py + pz * pz);
    if (std::fabs(h2) < 1e-4 * r2) best.ambiguous = true;
    if (h2 < 0) continue;
    double t = b - std::sqrt(h2);
    if (t <= 0) continue;
    if (!best.hit || t < best.distance) {
      if (best.hit) second = best.distance;
      best.hit = true;
      best.distance = t;
      best.sphere = static_cast<int>(i);
    } else if (t < second) {
      second = t;
    }
  }
  if (best.hit && second - best.distance < 1e-5 * best.distance) best.ambiguous = true;
  return best;
}

// Whether a sphere lies on the segment from p to the light (double precision),
// with the same grazing allowance.
struct reference_block {
  bool blocked = false;
  bool ambiguous = false;
};

inline reference_block segment_blocked(const float p[3], const float light[3],
                                       const std::vector<decoded_sphere>& spheres) {
  reference_block r;
  double dx = light[0] - double(p[0]), dy = light[1] - double(p[1]), dz = light[2] - double(p[2]);
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  dx /= len;
  dy /= len;
  dz /= len;
  for (const decoded_sphere& s : spheres) {
    double ox = s.x - double(p[0]), oy = s.y - double(p[1]), oz = s.z - double(p[2]);
    double b = ox * dx + oy * dy + oz * dz;
    double px = ox - b * dx, py = oy - b * dy, pz = oz - b * dz;
    double r2 = double(s.radius) * s.radius;
    double h2 = r2 - (px * px + py * py + pz * pz);
    if (std::fabs(h2) < 1e-3 * r2) r.ambiguous = true;
    if (h2 < 0) continue;
    double t = b - std::sqrt(h2);
    if (std::fabs(t) < 1e-4 || std::fabs(t - len) < 1e-4) r.ambiguous = true;
    if (t > 0 && t < len) r.blocked = true;
  }
  return r;
}
