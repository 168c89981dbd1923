// Speed of the chaos-game loop with its sphere-map insertion, against the loop a
// user would write instead: a std::unordered_map keyed by fine grid point. Two
// scenes at sphere_packing 200: a three-map Sierpinski triangle (scale 0.5 and a
// translation, few spheres) and three maps of scale 0.6, a rotation and a
// translation (about 1.9 million spheres at 10^7 iterations). Each scene runs on
// one core (all threads pinned to the core the run starts on) and on all cores.
// Usage: chaos_game_vs_plain_bench [ITERATIONS [SCENE RUN]]   (default 10,000,000; SCENE 0 or 1
// and RUN plain, one or all run that one case alone, e.g. under perf stat)
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/sphere_map.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/xform.h"

namespace {

constexpr double packing = 200.0;

struct scene {
  const char* name;
  double scale;
  double angle[3];       // degrees about x, y, z for maps 0, 1, 2
  double corner[3][3];   // translation of each map
};

const scene scenes[] = {
    {"Sierpinski triangle, 3 maps of scale 0.5 and a translation", 0.5, {0, 0, 0},
     {{1, 0, 0}, {-0.5, 0.866, 0}, {-0.5, -0.866, 0}}},
    {"3 maps of scale 0.6, a rotation and a translation", 0.6, {40, 75, 110},
     {{1, 0, 0}, {-0.5, 0.866, 0.2}, {-0.5, -0.866, -0.2}}},
};

void build_model(const scene& s) {
  reset_model();
  for (int i = 0; i < 3; ++i) {
    model.xform_list.push_back(std::make_unique<xform>());
    xform& map = *model.xform_list.back();
    add_scale(map, s.scale);
    if (i == 0) add_complex_rotatex(map, s.angle[i]);
    if (i == 1) add_complex_rotatey(map, s.angle[i]);
    if (i == 2) add_complex_rotatez(map, s.angle[i]);
    add_translate(map, s.corner[i][0], s.corner[i][1], s.corner[i][2]);
  }
  std::string error;
  if (!check_transforms(error)) {
    std::printf("scene check failed: %s\n", error.c_str());
    std::exit(1);
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double run_ours(const scene& s, uint64_t iterations, uint32_t threads) {
  build_model(s);
  rng_reset();
  settings.iteration_count = iterations;
  chaos_loop.inserter_threads = threads;
  map_init(packing, 0.077, 0);
  sphere_map.slice_index = 0;
  sphere_map.slice_count = 1;
  const auto start = std::chrono::steady_clock::now();
  run_chaos_game(0.01);
  return seconds_since(start);
}

// The plain loop: xorshift draws, the map picked by cumulative weights, the map
// as a 3x3 matrix and a translation, and one hash-map entry per fine grid point.
struct plain_sphere {
  float count, red, green, blue, radius;
};

double run_plain(const scene& s, uint64_t iterations, size_t& spheres) {
  double m[3][9], t[3][3];
  for (int i = 0; i < 3; ++i) {
    const double a = s.angle[i] * M_PI / 180.0, c = std::cos(a), n = std::sin(a), k = s.scale;
    const double rx[9] = {k, 0, 0, 0, k * c, -k * n, 0, k * n, k * c};
    const double ry[9] = {k * c, 0, k * n, 0, k, 0, -k * n, 0, k * c};
    const double rz[9] = {k * c, -k * n, 0, k * n, k * c, 0, 0, 0, k};
    const double* r = i == 0 ? rx : i == 1 ? ry : rz;
    for (int j = 0; j < 9; ++j) m[i][j] = r[j];
    for (int j = 0; j < 3; ++j) t[i][j] = s.corner[i][j];
  }
  const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::unordered_map<uint64_t, plain_sphere> grid;
  uint64_t state = 88172645463325252ULL;
  double x = 1, y = 1, z = 1;
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < iterations + 1000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double u = static_cast<double>(state) * 5.421010862427522e-20;
    const int k = u < 1.0 / 3 ? 0 : u < 2.0 / 3 ? 1 : 2;
    const double* a = m[k];
    const double nx = a[0] * x + a[1] * y + a[2] * z + t[k][0];
    const double ny = a[3] * x + a[4] * y + a[5] * z + t[k][1];
    const double nz = a[6] * x + a[7] * y + a[8] * z + t[k][2];
    x = nx;
    y = ny;
    z = nz;
    if (i < 1000) continue;
    const uint64_t key = (static_cast<uint64_t>(std::lround(x * packing)) & 0x1FFFFF) |
                         (static_cast<uint64_t>(std::lround(y * packing)) & 0x1FFFFF) << 21 |
                         (static_cast<uint64_t>(std::lround(z * packing)) & 0x1FFFFF) << 42;
    plain_sphere& p = grid[key];
    p.count += 1;
    p.red += colours[k][0];
    p.green += colours[k][1];
    p.blue += colours[k][2];
    p.radius = 0.01f;
  }
  const double seconds = seconds_since(start);
  spheres = grid.size();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t iterations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  define_builtin_parameters(0);
  if (argc > 3) {
    const scene& s = scenes[std::atoi(argv[2]) ? 1 : 0];
    const std::string run = argv[3];
    size_t spheres = 0;
    const double seconds = run == "plain" ? run_plain(s, iterations, spheres)
                                          : run_ours(s, iterations, run == "one" ? 1 : 0);
    std::printf("%s, %s: %.3f s", s.name, run.c_str(), seconds);
    if (run == "all" && chaos_loop.ran_inline)
      std::printf(" (blocks drawn again: %llu)", static_cast<unsigned long long>(chaos_loop.blocks_redrawn));
    std::printf("\n");
    return 0;
  }
  cpu_set_t all_cores, one_core;
  sched_getaffinity(0, sizeof all_cores, &all_cores);
  CPU_ZERO(&one_core);
  CPU_SET(sched_getcpu(), &one_core);
  std::printf("recorded iterations: %llu (+ 1000 warm-up), sphere_packing %g, %d cores\n\n",
              static_cast<unsigned long long>(iterations), packing, CPU_COUNT(&all_cores));
  std::printf("%-34s %10s %10s %8s\n", "", "seconds", "M iter/s", "ratio");
  for (const scene& s : scenes) {
    std::printf("%s\n", s.name);
    sched_setaffinity(0, sizeof one_core, &one_core);
    size_t plain_spheres = 0;
    const double plain = run_plain(s, iterations, plain_spheres);
    const double ours_one = run_ours(s, iterations, 1);
    const uint32_t spheres = sphere_map.sphere_count;
    const uint64_t pool_bytes = sphere_map.nodes.capacity_bytes + sphere_map.leaves.capacity_bytes;
    map_free();
    sched_setaffinity(0, sizeof all_cores, &all_cores);
    const double ours_all = run_ours(s, iterations, 0);
    map_free();
    auto row = [&](const char* label, double seconds, double ratio) {
      std::printf("  %-32s %10.3f %10.1f", label, seconds, iterations / seconds / 1e6);
      if (ratio > 0) std::printf(" %7.2fx", ratio);
      std::printf("\n");
    };
    row("plain unordered_map, one core", plain, 0);
    row("ours, one core", ours_one, plain / ours_one);
    row("ours, all cores", ours_all, plain / ours_all);
    std::printf("  spheres: %u (plain loop: %zu); pools %.1f bytes per sphere\n\n", spheres, plain_spheres,
                pool_bytes / static_cast<double>(spheres));
  }
  return 0;
}
