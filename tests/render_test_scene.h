// Helpers of the sphere-render end-to-end tests: exact sphere banks, parameter
// files, running the renderer in a folder with the kernel sources, reading the
// PNG back, and an independent reference of what the picture should show.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "test_support.h"

namespace render_test {

// Values in the tests are chosen to be exact in binary16, so the bank holds them as written.
struct sphere {
  double x, y, z, radius;
  std::array<double, 3> color{1, 1, 1};
  double reflection = 0;
};

// Writes one bank: every inner vector is one cell, centred on its first sphere.
// Per-sphere values are stored as the flags ask; otherwise the first sphere's
// values are the bank's defaults.
inline void write_test_bank(const std::string& path, const std::vector<std::vector<sphere>>& cells,
                            uint32_t flags) {
  bank_header header{};
  std::vector<cell_record> cell_records;
  std::vector<cell_end> ends;
  std::vector<uint16_t> spheres, extras;
  double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
  uint32_t count = 0;
  for (const std::vector<sphere>& cell : cells) {
    const sphere& c = cell.front();
    double reach = 0;
    for (const sphere& s : cell) {
      double dx = s.x - c.x, dy = s.y - c.y, dz = s.z - c.z;
      reach = std::max(reach, std::sqrt(dx * dx + dy * dy + dz * dz) + s.radius);
      spheres.push_back(float_to_half(static_cast<float>(dx)));
      spheres.push_back(float_to_half(static_cast<float>(dy)));
      spheres.push_back(float_to_half(static_cast<float>(dz)));
      if (flags & bank_has_radius) spheres.push_back(float_to_half(static_cast<float>(s.radius)));
      if (flags & bank_has_color)
        for (double v : s.color) extras.push_back(float_to_half(static_cast<float>(v)));
      if (flags & bank_has_reflection)
        extras.push_back(float_to_half(static_cast<float>(s.reflection)));
      ++count;
    }
    cell_records.push_back(
        {float_to_half(static_cast<float>(c.x)), float_to_half(static_cast<float>(c.y)),
         float_to_half(static_cast<float>(c.z)), float_to_half_up(static_cast<float>(reach))});
    ends.push_back(count);
    const double centre[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], centre[k] - reach);
      high[k] = std::max(high[k], centre[k] + reach);
    }
  }
  header.cell_count = static_cast<uint32_t>(cells.size());
  header.sphere_count = count;
  if (count > 0) {
    double radius = 0;
    for (int k = 0; k < 3; ++k) {
      header.bound_center[k] = static_cast<float>((low[k] + high[k]) / 2);
      radius += (high[k] - low[k]) * (high[k] - low[k]) / 4;
    }
    header.bound_radius = static_cast<float>(std::sqrt(radius) * 1.001);
    const sphere& first = cells.front().front();
    for (int k = 0; k < 3; ++k) header.default_color[k] = static_cast<float>(first.color[k]);
    header.default_reflection = static_cast<float>(first.reflection);
    header.default_radius = static_cast<float>(first.radius);
  }
  header.flags = flags;
  if (!write_bank(path, header, sphere_record_length(flags), extra_record_length(flags),
                  cell_records.data(), ends.data(), spheres.data(), extras.data()))
    throw std::runtime_error("cannot write bank " + path);
}

// The spheres of a bank file as the renderer places them: the decoded cell centre
// plus the decoded offsets, in single precision.
inline std::vector<sphere> read_test_bank(const std::string& path) {
  const std::string file = read_file(path);
  bank_header header;
  if (file.size() < sizeof header) throw std::runtime_error("short bank " + path);
  std::memcpy(&header, file.data(), sizeof header);
  if (file.size() != bank_file_size(header)) throw std::runtime_error("bad bank size " + path);
  auto half_at = [&](size_t byte) {
    uint16_t h;
    std::memcpy(&h, file.data() + byte, 2);
    return half_to_float(h);
  };
  const size_t cells = 48, ends = cells + 8 * size_t{header.cell_count};
  const size_t records = ends + 4 * size_t{header.cell_count};
  const uint32_t length = sphere_record_length(header.flags);
  std::vector<sphere> spheres;
  uint32_t index = 0;
  for (uint32_t c = 0; c < header.cell_count; ++c) {
    uint32_t end;
    std::memcpy(&end, file.data() + ends + 4 * size_t{c}, 4);
    const float centre[3] = {half_at(cells + 8 * size_t{c}), half_at(cells + 8 * size_t{c} + 2),
                             half_at(cells + 8 * size_t{c} + 4)};
    for (; index < end; ++index) {
      const size_t at = records + 2 * size_t{length} * index;
      const float radius =
          (header.flags & bank_has_radius) ? half_at(at + 6) : header.default_radius;
      spheres.push_back({centre[0] + half_at(at), centre[1] + half_at(at + 2),
                         centre[2] + half_at(at + 4), radius});
    }
  }
  return spheres;
}

using parameters = std::map<std::string, std::string>;

// The parameters every picture test starts from: 64x64, camera at (0, 0, -5)
// looking along +z with +y up, one white light at the camera, no antialiasing.
inline parameters base_parameters() {
  return {{"pic_width", "64"},
          {"pic_height", "64"},
          {"camera_position", "0,0,-5,0"},
          {"camera_direction", "0,0,1,0"},
          {"camera_up", "0,1,0,0"},
          {"field_of_view", "0.8"},
          {"lightsource", "0,0,-5,1,0"}};
}

inline std::string param_xml(const parameters& p) {
  std::string xml = "<param>\n";
  for (const auto& [name, value] : p) xml += "  <" + name + ">" + value + "</" + name + ">\n";
  return xml + "</param>\n";
}

// A folder with the kernel sources, in which the renderer runs.
struct render_folder {
  temp_folder folder;
  render_folder() {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/kernels"))
      if (entry.path().extension() == ".cl")
        std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename().string()));
    write_text_file(folder.file("scene.txt"), "");
  }
  std::string file(const std::string& name) const { return folder.file(name); }

  run_result render(const parameters& p, const std::string& banks = "banks.txt",
                    const std::string& out = "out.png", const std::string& frame = "0",
                    const program_limits& limits = {}) {
    write_text_file(file("params.xml"), param_xml(p));
    return run_program(SPHERE_RENDER_PATH, {"params.xml", banks, out, "scene.txt", frame},
                       folder.path(), limits);
  }
};

// A big sphere and a small one in front of it that shadows it when lit from
// beside the camera, one cell each, with colours, radii and reflections.
inline const std::vector<sphere>& lit_scene_spheres() {
  static const std::vector<sphere> spheres = {{0, 0, 0, 1, {0.75, 0.5, 0.25}, 0},
                                              {0.625, 0.625, -1.3125, 0.25, {0.25, 0.75, 0.5}, 0}};
  return spheres;
}

// Writes the lit scene as scene.bank and a bank list naming it.
inline void write_lit_scene_bank(const render_folder& f) {
  std::vector<std::vector<sphere>> cells;
  for (const sphere& s : lit_scene_spheres()) cells.push_back({s});
  write_test_bank(f.file("scene.bank"), cells, bank_has_color | bank_has_radius | bank_has_reflection);
  write_text_file(f.file("banks.txt"), "scene.bank\n");
}

struct picture {
  int width = 0, height = 0;
  std::vector<std::array<int, 4>> pixels;
  const std::array<int, 4>& at(int column, int row) const { return pixels[row * width + column]; }
};

inline std::optional<picture> read_picture(const std::string& path) {
  raster_image image;
  if (!read_png(path, image) || image.channels != 4) return std::nullopt;
  picture p{image.width, image.height, {}};
  for (int row = 0; row < image.height; ++row)
    for (int column = 0; column < image.width; ++column) {
      const uint8_t* b = &image.rows[row][4 * column];
      p.pixels.push_back({b[0], b[1], b[2], b[3]});
    }
  release_raster_image(image);
  return p;
}

// ---- Independent reference: a small ray tracer in double, written from the
// description of the picture (camera, Phong light, shadows, mirrors, background).

struct vec {
  double x, y, z;
};
inline vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec operator*(vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec unit(vec a) { return a * (1 / std::sqrt(dot(a, a))); }

struct reference_light {
  vec position;
  double intensity = 1, falloff = 0;
  std::array<double, 3> color{1, 1, 1};
};

struct reference_scene {
  std::vector<sphere> spheres;
  std::vector<reference_light> lights;
  std::array<double, 4> background{0, 0, 0, 0};
  double diffusion = 1, specular = 0.5, shininess = 20, ambience = 0.2;
  int max_recursion = 1;
  vec camera{0, 0, -5};
  double field_of_view = 0.8;
  int width = 64, height = 64;
  // Rays and segments that pass closer than this to a sphere's surface make the
  // pixel ambiguous (single precision and half floats decide them either way).
  double margin = 0.01;
};

struct reference_pixel {
  std::array<double, 4> rgba{0, 0, 0, 0};
  bool ambiguous = false;
  bool hit = false;
  bool shadowed = false;
};

class reference_tracer {
 public:
  explicit reference_tracer(const reference_scene& s) : s_(s) {}

  // Camera looking along +z with +y up: column i, row j look through
  // (-(i - W/2), -(j - H/2), D), D = min(W, H) / 2 / tan(fov / 2).
  vec primary_direction(int column, int row) const {
    double D = std::min(s_.width, s_.height) / 2.0 / std::tan(s_.field_of_view / 2);
    return unit({-(column - s_.width / 2.0), -(row - s_.height / 2.0), D});
  }

  reference_pixel trace_pixel(int column, int row) const {
    reference_pixel p;
    trace(s_.camera, primary_direction(column, row), 1.0, 0, p);
    for (double& c : p.rgba) c = std::clamp(c, 0.0, 1.0);
    return p;
  }

  std::array<int, 4> expected_bytes(const reference_pixel& p) const {
    std::array<int, 4> b;
    for (int k = 0; k < 4; ++k) b[k] = static_cast<int>(p.rgba[k] * 255);
    return b;
  }

 private:
  // Nearest sphere along the ray; notes rays that only graze a surface.
  const sphere* nearest(vec o, vec d, double& t, reference_pixel& p) const {
    const sphere* best = nullptr;
    t = 1e30;
    for (const sphere& s : s_.spheres) {
      vec oc = vec{s.x, s.y, s.z} - o;
      double b = dot(oc, d);
      double miss = std::sqrt(std::max(dot(oc, oc) - b * b, 0.0));
      if (b > 0 && std::fabs(miss - s.radius) < s_.margin) p.ambiguous = true;
      if (b <= 0 || miss >= s.radius) continue;
      double ti = b - std::sqrt(s.radius * s.radius - miss * miss);
      if (ti > 1e-4 && ti < t) t = ti, best = &s;
    }
    return best;
  }

  // Whether a sphere blocks the way from the hit point `from` on sphere `own`
  // (normal n) to the light. The own sphere blocks exactly when the light is
  // behind its surface.
  bool blocked(vec from, vec to, const sphere* own, vec n, reference_pixel& p) const {
    vec d = to - from;
    double length = std::sqrt(dot(d, d));
    d = d * (1 / length);
    double facing = dot(d, n);
    if (std::fabs(facing) < s_.margin) p.ambiguous = true;
    bool any = facing < 0;
    for (const sphere& s : s_.spheres) {
      if (&s == own) continue;
      vec oc = vec{s.x, s.y, s.z} - from;
      double b = std::clamp(dot(oc, d), 0.0, length);
      vec closest = from + d * b - vec{s.x, s.y, s.z};
      double miss = std::sqrt(dot(closest, closest));
      if (std::fabs(miss - s.radius) < s_.margin) p.ambiguous = true;
      if (miss < s.radius) any = true;
    }
    return any;
  }

  void trace(vec o, vec d, double weight, int pass, reference_pixel& p) const {
    double t;
    const sphere* s = nearest(o, d, t, p);
    if (!s) {
      for (int k = 0; k < 3; ++k) p.rgba[k] += weight * s_.background[k];
      p.rgba[3] += weight * (pass == 0 ? s_.background[3] : 1.0);
      return;
    }
    if (pass == 0) p.hit = true;
    vec x = o + d * (t * 0.99999);
    vec n = unit(x - vec{s->x, s->y, s->z});
    double k = 1 - s->reflection;
    for (const reference_light& light : s_.lights) {
      if (blocked(x, light.position, s, n, p)) {
        p.shadowed = true;
        continue;
      }
      vec to_light = light.position - x;
      double distance = std::sqrt(dot(to_light, to_light));
      vec e = to_light * (1 / distance);
      double cosine = dot(e, n);
      double attenuation =
          light.intensity / (std::pow(distance, light.falloff) * 0.99999 + 0.00001);
      double diffuse = attenuation * k * s_.diffusion * std::max(cosine, 0.0) * weight;
      vec mirrored = e - n * (2 * cosine);
      double shine =
          std::pow(std::max(dot(mirrored, d), 0.0), s_.shininess) * s_.specular * light.intensity;
      for (int c = 0; c < 3; ++c) p.rgba[c] += (diffuse * s->color[c] + shine) * light.color[c];
    }
    for (int c = 0; c < 3; ++c) p.rgba[c] += k * s_.ambience * weight * s->color[c];
    p.rgba[3] += 1;
    if (s->reflection >= 0.05 && pass + 1 < s_.max_recursion)
      trace(x, d - n * (2 * dot(d, n)), weight * s->reflection, pass + 1, p);
  }

  const reference_scene& s_;
};

}  // namespace render_test
