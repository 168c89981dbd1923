// Speed of the chaos-game loop and the sphere map on a three-map scene at
// sphere_packing 200: recorded iterations per second with and without the
// insertion into the sphere map, spheres created, pool bytes per sphere (the
// loop's side by side with a plain hash-map loop: chaos_game_vs_plain_bench).
// Usage: chaos_game_bench [ITERATIONS [SPHERE_PACKING [SCENE]]]   (default
// 10,000,000, 200 and affine; a larger packing gives a larger map). SCENE is
// affine (scale, rotation, translation), variations (the same affine maps
// behind later variations in space, on planes and drawing random numbers) or
// paths (the same affine maps behind two path blocks that read the history).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/sphere_map.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/path_transforms.h"
#include "generator/transforms/transform_factory.h"
#include "generator/transforms/xform.h"

namespace {

// Refuses every point: the loop then runs everything but the insertion.
struct refuse_all : posttransform {
  bool keep(ifs_point&) override { return false; }
};

bool with_variations = false;
bool with_paths = false;

// A transform command as the script gives it; the bench stops on a refused count.
void add(xform& map, uint32_t id, std::vector<double> numbers, uint32_t plane = plane_none) {
  if (!add_transform(map, id, std::move(numbers), plane)) {
    std::printf("command %u refused\n", id);
    std::exit(1);
  }
}

// Before each map's affine part: map 0 julian in space and blob on xy, map 1
// pie on xz and radial_blur on xy (random draws, a ring), map 2 elliptic on yz
// and rings2 on xz.
void add_variations(xform& map, int i) {
  if (i == 0) {
    add(map, id_julian, {2, 1});
    add(map, id_blob, {0.2, 1.1, 5}, plane_xy);
  } else if (i == 1) {
    add(map, id_pie, {5, 0.3, 0.6}, plane_xz);
    add(map, id_radial_blur, {0.3}, plane_xy);
  } else {
    add(map, id_elliptic, {}, plane_yz);
    add(map, id_rings2, {0.4}, plane_xz);
  }
}

// Closes the innermost open block as the script's else or end does.
void close_block(xform& map, bool at_else) {
  const uint32_t n = static_cast<uint32_t>(map.transforms.size());
  if (at_else) add_jump(map);
  for (uint32_t i = n; i-- > 0;)
    if (map.transforms[i]->close_path((at_else ? n + 1 : n) - i)) return;
}

// Before each map's affine part (maps tagged m0, m1, m2 and all): a block with
// two alternatives and an else, and an empty block behind eight positions.
void add_paths(xform& map, int i) {
  map.tags = {"m" + std::to_string(i), "all"};
  add_path(map, "(m0, m1)(m2,[m0, m1], m2)");
  add_translate(map, 0.01, 0, 0);
  close_block(map, true);
  add_translate(map, -0.01, 0, 0);
  close_block(map, false);
  add_path(map, "all, all, all, all, all, all, all, all");
  close_block(map, false);
}

void build_scene() {
  reset_model();
  const double corners[3][3] = {{1, 0, 0}, {-0.5, 0.866, 0.2}, {-0.5, -0.866, -0.2}};
  const double angles[3] = {40, 75, 110};
  for (int i = 0; i < 3; ++i) {
    model.xform_list.push_back(std::make_unique<xform>());
    xform& map = *model.xform_list.back();
    if (with_variations) add_variations(map, i);
    if (with_paths) add_paths(map, i);
    add_scale(map, 0.6);
    if (i == 0) add_complex_rotatex(map, angles[i]);
    if (i == 1) add_complex_rotatey(map, angles[i]);
    if (i == 2) add_complex_rotatez(map, angles[i]);
    add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
  }
}

double run_seconds(uint64_t iterations, double packing, bool insert) {
  build_scene();
  if (!insert) model.post_filter_list.push_back(std::make_unique<refuse_all>());
  std::string error;
  if (!check_transforms(error)) {
    std::printf("scene check failed: %s\n", error.c_str());
    std::exit(1);
  }
  rng_reset();
  settings.iteration_count = iterations;
  map_init(packing, 0.077, 0);
  sphere_map.slice_index = 0;
  sphere_map.slice_count = 1;
  const auto start = std::chrono::steady_clock::now();
  run_chaos_game(0.01);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t iterations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  const double packing = argc > 2 ? std::strtod(argv[2], nullptr) : 200.0;
  with_variations = argc > 3 && std::strcmp(argv[3], "variations") == 0;
  with_paths = argc > 3 && std::strcmp(argv[3], "paths") == 0;
  if (argc > 3 && !with_variations && !with_paths && std::strcmp(argv[3], "affine") != 0) {
    std::printf("SCENE must be affine, variations or paths\n");
    return 1;
  }
  define_builtin_parameters(0);

  const double without_insert = run_seconds(iterations, packing, false);
  map_free();
  const double with_insert = run_seconds(iterations, packing, true);
  const uint64_t pool_bytes = sphere_map.nodes.capacity_bytes + sphere_map.leaves.capacity_bytes;
  const uint64_t used_bytes = (uint64_t{sphere_map.nodes.last} + 1) * sizeof(sphere_map_node) +
                              (uint64_t{sphere_map.leaves.last} + 1) * sizeof(sphere_map_leaf);
  const double spheres = sphere_map.sphere_count;

  std::printf("scene: 3 %s maps (%sscale 0.6, rotation, translation), sphere_packing %g\n",
              with_variations ? "variation" : with_paths ? "path" : "affine",
              with_variations ? "julian, blob xy / pie xz, radial_blur xy / elliptic yz, rings2 xz, then "
              : with_paths    ? "two path blocks, then "
                              : "",
              packing);
  std::printf("recorded iterations:                %llu (+ %g warm-up)\n",
              static_cast<unsigned long long>(iterations), get_parameter_number("init_iterations"));
  std::printf("with insertion:                     %.3f s, %.1f million iterations/s\n", with_insert,
              iterations / with_insert / 1e6);
  std::printf("without insertion (the limit):      %.3f s, %.1f million iterations/s\n", without_insert,
              iterations / without_insert / 1e6);
  std::printf("spheres created:                    %u in %u cells\n", sphere_map.sphere_count, sphere_map.cell_count);
  std::printf("pool memory taken:                  %.1f MiB, %.1f bytes per sphere\n", pool_bytes / 1048576.0,
              pool_bytes / spheres);
  std::printf("pool records in use:                %.1f bytes per sphere (%u nodes, %u leaves)\n",
              used_bytes / spheres, sphere_map.nodes.last + 1, sphere_map.leaves.last + 1);
  map_free();
  return 0;
}
