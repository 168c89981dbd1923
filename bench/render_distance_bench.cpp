// Speed of the OpenCL distance and shadow passes on a Sierpinski tetrahedron of
// about 10^5 spheres (about 170 a cell) at 512 x 512: rays per second with the
// culling kernels and with a brute-force variant (every sphere of the range, no
// culling), and, when sphere-render is built, of a whole render. Beside them,
// when the library is installed, the same rays traced by Embree on one thread.
// Run it pinned to one core (taskset -c N) for one-core figures. Prints its
// figures; not a test. More spheres keep the spheres per cell: the packing
// grows with the square root of the count (the fractal has dimension 2).
//
//   [BENCH_KERNELS=folder] render_distance_bench [spheres] [width] [brute force width]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/parameter_table.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/parameter_store.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/opencl_buffers.h"
#include "renderer/gpu/opencl_distance_pass.h"
#include "renderer/gpu/opencl_setup.h"
#include "renderer/gpu/opencl_shadow_pass.h"
#include "renderer/ray_buffers.h"
#include "tests/brute_force_kernels.h"

#ifdef HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Set from the sphere count in main.
double fine_scale = 200.0;            // sphere_packing
// Cells are 1/0.031 times wider than the fine grid. main scales both scales by the same factor.
double coarse_scale = 200.0 * 0.031;  // sphere_packing x bounding_sphere_factor
float sphere_radius = 0.006f;

using key3 = std::tuple<int, int, int>;

// The spheres as the kernels decode them (x, y, z, radius), for the baseline.
std::vector<float> decoded_spheres;

// A Sierpinski tetrahedron drawn by the chaos game and quantized like the
// generator's sphere map: coarse cells of fine grid points, one sphere each.
void write_fractal_bank(const std::string& path, size_t wanted) {
  const double corners[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::map<key3, std::set<key3>> cells;
  size_t count = 0;
  double p[3] = {0, 0, 0};
  uint64_t s = 88172645463325252ull;
  // The step cap ends the loop when the grid cannot supply the wanted count of distinct points.
  for (long step = 0; count < wanted && step < 400000000L; ++step) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top two bits of the xorshift state pick one of the four corners.
    const double* c = corners[s >> 62];
    // Moving halfway toward a random corner is the chaos game for a Sierpinski tetrahedron.
    for (int a = 0; a < 3; ++a) p[a] = (p[a] + c[a]) * 0.5;
    // The first 100 steps are skipped so that the point has converged onto the attractor.
    if (step < 100) continue;
    // The factor 0.9 shrinks the corners to plus or minus 0.9. For example, with coarse_scale 6.2,
    // x = 0.5 gives 0.45 x 6.2 = 2.79, which is key 3, and that cell's centre lies at 3/6.2, about
    // 0.484.
    key3 coarse{static_cast<int>(std::lround(p[0] * 0.9 * coarse_scale)),
                static_cast<int>(std::lround(p[1] * 0.9 * coarse_scale)),
                static_cast<int>(std::lround(p[2] * 0.9 * coarse_scale))};
    key3 fine{static_cast<int>(std::lround(p[0] * 0.9 * fine_scale)),
              static_cast<int>(std::lround(p[1] * 0.9 * fine_scale)),
              static_cast<int>(std::lround(p[2] * 0.9 * fine_scale))};
    // A fine key is counted once per coarse cell. A repeat visit inserts nothing.
    if (cells[coarse].insert(fine).second) ++count;
  }

  std::vector<cell_record> records;
  std::vector<cell_end> ends;
  std::vector<uint16_t> spheres, extras;
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  // std::map and std::set iterate in ascending tuple order, so cells and their spheres are written
  // in key order.
  for (const auto& [coarse, fines] : cells) {
    // The centre comes from the coarse key and each position from its fine key. Only their
    // difference is stored, as halves.
    const float centre[3] = {static_cast<float>(std::get<0>(coarse) / coarse_scale),
                             static_cast<float>(std::get<1>(coarse) / coarse_scale),
                             static_cast<float>(std::get<2>(coarse) / coarse_scale)};
    float reach = 0;
    for (const key3& f : fines) {
      const float pos[3] = {static_cast<float>(std::get<0>(f) / fine_scale),
                            static_cast<float>(std::get<1>(f) / fine_scale),
                            static_cast<float>(std::get<2>(f) / fine_scale)};
      float d2 = 0;
      for (int a = 0; a < 3; ++a) {
        spheres.push_back(float_to_half(pos[a] - centre[a]));
        d2 += (pos[a] - centre[a]) * (pos[a] - centre[a]);
      }
      // Colour maps each coordinate from [-1, 1] to [0, 1]. The result is three extra halves a
      // sphere, which matches bank_has_color.
      extras.insert(extras.end(), {float_to_half(0.5f + pos[0] * 0.5f),
                                   float_to_half(0.5f + pos[1] * 0.5f),
                                   float_to_half(0.5f + pos[2] * 0.5f)});
      // Reach is the farthest sphere centre plus the radius. It is stored with float_to_half_up so
      // that the rounding does not shrink it.
      reach = std::max(reach, std::sqrt(d2) + sphere_radius);
    }
    records.push_back({float_to_half(centre[0]), float_to_half(centre[1]),
                       float_to_half(centre[2]), float_to_half_up(reach)});
    // This walks the spheres just added to this cell, from the previous end to the current count.
    // It adds the rounded half centre and the rounded half offset, not pos.
    for (size_t i = ends.empty() ? 0 : ends.back(); i < spheres.size() / 3; ++i) {
      for (int a = 0; a < 3; ++a)
        decoded_spheres.push_back(half_to_float((&records.back().x)[a]) +
                                  half_to_float(spheres[3 * i + static_cast<size_t>(a)]));
      decoded_spheres.push_back(sphere_radius);
    }
    // The running sphere count after this cell becomes its cell end.
    ends.push_back(static_cast<cell_end>(spheres.size() / 3));
    // The bounding box is taken over the rounded cell centres only; the cell radii enter the bound
    // radius below.
    for (int a = 0; a < 3; ++a) {
      float c = half_to_float((&records.back().x)[a]);
      lo[a] = std::min(lo[a], c);
      hi[a] = std::max(hi[a], c);
    }
  }
  bank_header h{};
  h.cell_count = static_cast<uint32_t>(records.size());
  h.sphere_count = static_cast<uint32_t>(spheres.size() / 3);
  // The bound centre is the middle of that box.
  for (int a = 0; a < 3; ++a) h.bound_center[a] = (hi[a] - lo[a]) * 0.5f + lo[a];
  for (const cell_record& r : records) {
    float dx = half_to_float(r.x) - h.bound_center[0], dy = half_to_float(r.y) - h.bound_center[1],
          dz = half_to_float(r.z) - h.bound_center[2];
    // h is zero-initialised, so the radius starts at 0. It grows to the farthest cell centre plus
    // that cell's radius, so the sphere encloses every cell.
    h.bound_radius = std::max(h.bound_radius, std::sqrt(dx * dx + dy * dy + dz * dz) +
                                                  half_to_float(r.radius));
  }
  // Only the colour flag is set, so sphere records have 3 halves and extra records 3, which
  // matches the lengths 3, 3 given to write_bank.
  h.flags = bank_has_color;
  h.default_radius = sphere_radius;
  h.default_reflection = 0.0f;
  if (!write_bank(path, h, 3, 3, records.data(), ends.data(), spheres.data(), extras.data())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::printf("bank: %u spheres in %u cells (%.0f per cell)\n", h.sphere_count, h.cell_count,
              double(h.sphere_count) / h.cell_count);
}

struct rays {
  int width, height;
  std::vector<ray_vector> directions, origins;
  std::vector<hit_record> hits;
  // Camera at (1.2, 0.95, -1.8) looking at the origin; the fractal fills the frame.
  rays(int w, int h) : width(w), height(h) {
    const float eye[3] = {1.2f, 0.95f, -1.8f};
    float f[3] = {-eye[0], -eye[1], -eye[2]};
    float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) v /= fl;
    // This is the y axis crossed with f, a horizontal right vector; u = f x r below is the image's
    // up.
    float r[3] = {f[2], 0.0f, -f[0]};  // up = y
    float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl;
    r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2],
                        f[0] * r[1] - f[1] * r[0]};
    // The shorter side of the image spans 0.95 at unit distance from the eye. For example, 512
    // pixels give a step of about 0.00186.
    const float scale = 0.95f / static_cast<float>(std::min(w, h));
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // These are pixel centres, with y flipped so that row 0 is the top of the image.
        float x = (i + 0.5f - w * 0.5f) * scale, y = (h * 0.5f - j - 0.5f) * scale;
        float d[3];
        for (int a = 0; a < 3; ++a) d[a] = f[a] + x * r[a] + y * u[a];
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        directions.push_back({d[0] / len, d[1] / len, d[2] / len, 0.0f});
        origins.push_back({eye[0], eye[1], eye[2], 0.0f});
      }
    restart();
  }
  // Every ray starts as a primary with no hit and weight 1, so each timed pass starts from the
  // same state.
  void restart() {
    hit_record start{};
    start.distance = no_hit_distance;
    start.weight = 1.0f;
    start.primary = 1;
    hits.assign(directions.size(), start);
  }
};

// Seconds of one distance pass over the bank list (best of `repeats`).
double time_pass(rays& r, int repeats) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    r.restart();
    // Buffers are rebuilt each repeat from the fresh hits, outside the timed span; only the kernel
    // call is timed.
    clear_cl_buffers();
    create_image_buffers(r.directions.data(), r.hits.data(), r.origins.data(), r.width, r.height);
    auto t0 = clock_type::now();
    if (cl_distmap_pass(r.hits.data(), 0, r.directions.data(), r.origins.data(), r.width, r.height,
                        0) != 0)
      std::exit(1);
    best = std::min(best, std::chrono::duration<double>(clock_type::now() - t0).count());
    release_cl_buffers();
  }
  return best;
}

size_t hit_count(const rays& r) {
  size_t n = 0;
  // Only rays whose state is ray_hit are counted.
  for (const hit_record& h : r.hits) n += h.state == ray_hit;
  return n;
}

// Seconds of one shadow pass for the hit points of `r` and one light (best of
// `repeats`); the number of points and how many are in shadow.
std::vector<shadow_point> shadow_points_of(const rays& r) {
  std::vector<shadow_point> points;
  for (size_t p = 0; p < r.hits.size(); ++p) {
    const hit_record& h = r.hits[p];
    if (h.state != ray_hit) continue;
    // The pass writes the mask, which starts at 0.
    shadow_point s{0, {}};
    const float* o = &r.origins[p].x;
    const float* d = &r.directions[p].x;
    // Scaling the hit distance by 0.99999 puts the point just on the camera side of the hit
    // surface.
    for (int a = 0; a < 3; ++a) s.point[a] = o[a] + (h.distance * d[a]) * 0.99999f;
    points.push_back(s);
  }
  return points;
}

const float light_position[3] = {3.0f, 4.0f, -5.0f};

double time_shadow_pass(const rays& r, int repeats, size_t* points_out, size_t* blocked_out) {
  const std::vector<shadow_point> points = shadow_points_of(r);
  light_sample light{};
  for (int a = 0; a < 3; ++a) light.position[a] = light_position[a];
  double best = 1e30;
  std::vector<shadow_point> work;
  for (int i = 0; i < repeats; ++i) {
    // The pass writes masks into the points, so each repeat starts again from an unwritten copy.
    work = points;
    clear_cl_buffers();
    auto t0 = clock_type::now();
    if (cl_shadow_pass(work.data(), 0, static_cast<int32_t>(work.size()), &light, 1, 0) != 0)
      std::exit(1);
    best = std::min(best, std::chrono::duration<double>(clock_type::now() - t0).count());
    release_cl_buffers();
  }
  *points_out = work.size();
  *blocked_out = 0;
  // Bit 0 of the mask belongs to the only light.
  for (const shadow_point& s : work) *blocked_out += s.mask & 1u;
  return best;
}

void write_file(const std::string& path, const std::string& text) {
  // The stream is a temporary, so the file is closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << text;
}

// Runs sphere-render (built next to this benchmark) on the bank with the given
// extra parameters and prints primary rays per second, process start to PNG.
double time_whole_render(const fs::path& folder, int width, const std::string& label,
                         const std::string& bank_list, const std::string& extra_parameters,
                         int samples) {
  // The executable is found from this one's own path: two folders up, then renderer/sphere-render.
  // This path lookup works on Linux only.
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "renderer" /
                 "sphere-render";
  if (!fs::exists(exe)) {
    std::printf("whole render: sphere-render not built yet\n");
    return 0.0;
  }
  const std::string size = std::to_string(width);
  // The camera position, aim and light position match the rays and light_position used by the
  // kernel timings.
  write_file((folder / "params.xml").string(),
             "<param><pic_width>" + size + "</pic_width><pic_height>" + size +
                 "</pic_height><camera_position>1.2,0.95,-1.8,0</camera_position>"
                 "<camera_aim_position>0,0,0,0</camera_aim_position>"
                 "<field_of_view>1.2</field_of_view><lightsource>3,4,-5,30,2</lightsource>" +
                 extra_parameters + "</param>\n");
  write_file((folder / "scene.txt").string(), "\n");
  // The render runs in the temporary folder with its output in render.log, so the timing spans
  // process start to the written PNG.
  std::string command = "cd '" + folder.string() + "' && '" + exe.string() +
                        "' params.xml " + bank_list + " render.png scene.txt 0 > render.log 2>&1";
  auto t0 = clock_type::now();
  int status = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  // A zero return tells the caller to skip the line for the cost of the spheres.
  if (status != 0) {
    std::printf("whole render: sphere-render failed (status %d)\n", status);
    return 0.0;
  }
  std::printf("whole render %dx%d, %s: %.3f s, %.3g primary rays/s\n", width, width,
              label.c_str(), seconds, double(width) * width * samples / seconds);
  // KEEP_RENDER names a path that receives a copy of the picture; the log is also printed.
  if (const char* keep = std::getenv("KEEP_RENDER")) {
    fs::copy_file(folder / "render.png", fs::path(keep), fs::copy_options::overwrite_existing);
    std::system(("cat '" + (folder / "render.log").string() + "'").c_str());
  }
  return seconds;
}

#ifdef HAVE_EMBREE
// The same spheres in Embree, one thread: seconds for one intersection query a
// primary ray and for one occlusion query a shadow point (best of three).
struct embree_times {
  double distance = 0, shadow = 0;
  size_t hits = 0, blocked = 0;
};

embree_times time_embree(const rays& r, const std::vector<shadow_point>& points) {
  embree_times out;
  // The device is limited to one worker thread, for the one-thread baseline.
  RTCDevice device = rtcNewDevice("threads=1");
  RTCScene scene = rtcNewScene(device);
  // Sphere points take x, y, z and radius as a float4 each, which is exactly the layout of
  // decoded_spheres: 4 floats, or 16 bytes, a sphere.
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
  const size_t n = decoded_spheres.size() / 4;
  float* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                         RTC_FORMAT_FLOAT4, 16, n));
  std::memcpy(v, decoded_spheres.data(), n * 16);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  // The scene keeps its own reference after attaching, so the geometry handle can be released
  // here.
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  RTCIntersectContext context;
  out.distance = out.shadow = 1e30;
  for (int repeat = 0; repeat < 3; ++repeat) {
    auto t0 = clock_type::now();
    size_t hits = 0;
    for (size_t p = 0; p < r.directions.size(); ++p) {
      rtcInitIntersectContext(&context);
      RTCRayHit q{};
      q.ray.org_x = r.origins[p].x;
      q.ray.org_y = r.origins[p].y;
      q.ray.org_z = r.origins[p].z;
      q.ray.dir_x = r.directions[p].x;
      q.ray.dir_y = r.directions[p].y;
      q.ray.dir_z = r.directions[p].z;
      q.ray.tnear = 0.0f;
      q.ray.tfar = 1e30f;
      q.ray.mask = 0xffffffffu;
      // Embree writes a valid geomID only on a hit, so this initial value marks a miss.
      q.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &q);
      hits += q.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    out.distance = std::min(out.distance,
                            std::chrono::duration<double>(clock_type::now() - t0).count());
    out.hits = hits;
    t0 = clock_type::now();
    size_t blocked = 0;
    for (const shadow_point& s : points) {
      rtcInitIntersectContext(&context);
      RTCRay q{};
      float d[3], len = 0.0f;
      for (int a = 0; a < 3; ++a) {
        d[a] = light_position[a] - s.point[a];
        len += d[a] * d[a];
      }
      len = std::sqrt(len);
      q.org_x = s.point[0];
      q.org_y = s.point[1];
      q.org_z = s.point[2];
      q.dir_x = d[0] / len;
      q.dir_y = d[1] / len;
      q.dir_z = d[2] / len;
      q.tnear = 0.0f;
      // tfar at the light's distance limits the occlusion test to the span between the point and
      // the light.
      q.tfar = len;
      q.mask = 0xffffffffu;
      rtcOccluded1(scene, &context, &q);
      // rtcOccluded1 sets tfar to negative infinity when anything blocks the ray.
      blocked += q.tfar < 0.0f;
    }
    out.shadow = std::min(out.shadow,
                          std::chrono::duration<double>(clock_type::now() - t0).count());
    out.blocked = blocked;
  }
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
  return out;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const int width = argc > 2 ? std::atoi(argv[2]) : 512;
  const int brute_width = argc > 3 ? std::atoi(argv[3]) : 64;
  // The packing grows with the square root of the count, and the radius shrinks by the same
  // factor. For example, 400000 spheres give k = 2, so fine_scale is 400, coarse_scale 12.4 and
  // the radius 0.003.
  const double k = std::sqrt(static_cast<double>(wanted) / 100000.0);
  fine_scale *= k;
  coarse_scale *= k;
  sphere_radius = static_cast<float>(sphere_radius / k);

  char pattern[] = "/tmp/render-distance-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place and creates the folder.
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  // BENCH_KERNELS names another kernel folder, to compare kernels in one session.
  const char* kernel_folder = std::getenv("BENCH_KERNELS");
  // The .cl kernel files are copied into the temporary folder, which then becomes the working
  // folder, so the relative names below resolve there.
  for (const auto& entry : fs::directory_iterator(
           kernel_folder ? fs::path(kernel_folder) : fs::path(SOURCE_DIR) / "kernels"))
    if (entry.path().extension() == ".cl")
      fs::copy_file(entry.path(), folder / entry.path().filename());
  fs::current_path(folder);
  write_fractal_bank("bank.bin", wanted);
  // banks.txt lists the one bank; none.txt lists none, for the render without spheres.
  write_file("banks.txt", "bank.bin\n");
  write_file("none.txt", "\n");

  const double rays_n = double(width) * width;
  double t = 0, ts = 0;
  size_t points = 0, blocked = 0;
  std::vector<shadow_point> shadow_points;
  rays culled(width, width);
  try {
    define_builtin_parameters(0.0);
    // The picture size of the build options, as a render of this size has it.
    write_file("size.txt", "pic_width " + std::to_string(width) + "\npic_height " +
                               std::to_string(width) + "\n");
    // pic_width and pic_height are read from the written size file before the OpenCL setup, which
    // uses them.
    read_settings_file("size.txt");
    if (open_banks("banks.txt") != 0) return 1;
    setup_opencl(0, 0, "", 0, param_int("pic_width"), param_int("pic_height"));

    // This untimed pass covers the first launch and the bank load.
    time_pass(culled, 1);  // warm-up: first launch, bank load
    t = time_pass(culled, 3);
    std::printf("distance pass, culling kernel, %dx%d: %.3f s, %.3g rays/s, %zu hits\n", width,
                width, t, rays_n / t, hit_count(culled));
    // The hits of the last timed pass give the shadow points, which the Embree baseline also
    // traces.
    shadow_points = shadow_points_of(culled);
    ts = time_shadow_pass(culled, 3, &points, &blocked);
    std::printf("shadow pass, one light: %.3f s for %zu points (%zu in shadow), %.3g rays/s\n",
                ts, points, blocked, double(points) / ts);

    if (brute_width > 0) {
      // This switches the distance pass to the brute-force kernels. Their pass below is timed
      // once, at brute_width.
      if (!use_brute_force_kernels(0, 0)) {
        std::fprintf(stderr, "brute-force build failed\n");
        return 1;
      }
      rays brute(brute_width, brute_width);
      double tb = time_pass(brute, 1);
      std::printf("distance pass, brute-force kernel, %dx%d: %.3f s, %.3g rays/s, %zu hits\n",
                  brute_width, brute_width, tb, double(brute_width) * brute_width / tb,
                  hit_count(brute));
    }
    release_opencl();
  } catch (const gpu_error& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  join_bank_loaders();
  // The render's cost for the spheres: the same render with no bank taken away.
  const double whole = time_whole_render(folder, width, "1 sample, 1 light", "banks.txt", "", 1);
  const double empty =
      time_whole_render(folder, width, "1 sample, 1 light, no bank", "none.txt", "", 1);
  // This difference is the render's cost for the spheres. It is printed only when both renders
  // succeeded.
  const double spheres_cost = whole - empty;
  if (whole > 0 && empty > 0)
    std::printf("whole render, cost of the spheres: %.3f s, %.3g primary rays/s\n", spheres_cost,
                rays_n / spheres_cost);

#ifdef HAVE_EMBREE
  const embree_times e = time_embree(culled, shadow_points);
  std::printf("baseline, Embree, 1 thread: intersect %.3f s, %.3g rays/s, %zu hits; occluded "
              "%.3f s, %.3g rays/s, %zu in shadow\n",
              e.distance, rays_n / e.distance, e.hits, e.shadow, double(points) / e.shadow,
              e.blocked);
  // Each ratio is Embree's time over the kernels' time, so a value above 1 means the kernels were
  // faster.
  std::printf("ratio to baseline: distance pass %.3f, shadow pass %.3f, kernels %.3f, whole "
              "render %.3f\n",
              e.distance / t, e.shadow / ts, (e.distance + e.shadow) / (t + ts),
              spheres_cost > 0 ? (e.distance + e.shadow) / spheres_cost : 0.0);
#else
  std::printf("baseline not available\n");
#endif
  // The process leaves the folder before removing it and everything in it.
  fs::current_path("/");
  fs::remove_all(folder);
  return 0;
}
