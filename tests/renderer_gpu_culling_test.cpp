// The culling of the distance and shadow kernels (bank bound, work-group and
// sub-block cones, cell lists in nearest-first order, candidate lists in local
// memory and their runs per cell, candidates tested a chunk at a time, reaches that
// shrink) must never change a result: on rays
// built to be hard for it, the culling kernels give exactly the records of
// brute-force builds of the same sources that test every sphere of the range.
#include <gtest/gtest.h>

#include <cstring>

#include "renderer/gpu/opencl_shadow_pass.h"
#include "brute_force_kernels.h"
#include "renderer_gpu_fixture.h"

namespace {

constexpr int width = 64, height = 64;  // 64 tiles of 8 x 8 pixels

// A sphere as the kernels decode it, with the cell it belongs to.
struct placed_sphere {
  double x, y, z, r;
  int cell;
};

// The cells of a test bank and where the renderer puts their spheres once the
// loader has moved the cells by the bank list offset (f32 sum, then binary16).
std::vector<placed_sphere> place(const std::vector<test_cell>& cells, uint32_t flags,
                                 const float offset[3]) {
  std::vector<placed_sphere> out;
  for (size_t c = 0; c < cells.size(); ++c) {
    const test_cell& cell = cells[c];
    const float centre[3] = {cell.cx, cell.cy, cell.cz};
    const bool moves = offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f;
    float moved[3];
    for (int a = 0; a < 3; ++a) {
      float stored = half_to_float(float_to_half(centre[a]));
      moved[a] = moves ? half_to_float(float_to_half(stored + offset[a])) : stored;
    }
    for (const test_sphere& s : cell.spheres) {
      const float p[3] = {s.x, s.y, s.z};
      double at[3];
      for (int a = 0; a < 3; ++a)
        at[a] = moved[a] + half_to_float(float_to_half(p[a] - centre[a]));
      float r = (flags & bank_has_radius) ? half_to_float(float_to_half(s.radius))
                                          : cells[0].spheres[0].radius;
      out.push_back({at[0], at[1], at[2], r, static_cast<int>(c)});
    }
  }
  return out;
}

struct lcg {
  uint32_t s;
  double next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0;
  }
  double between(double a, double b) { return a + (b - a) * next(); }
  size_t below(size_t n) { return static_cast<size_t>(next() * static_cast<double>(n)) % n; }
};

struct vec {
  double x, y, z;
};
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator*(vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec unit(vec a) { return a * (1.0 / std::sqrt(dot(a, a))); }
vec centre_of(const placed_sphere& s) { return {s.x, s.y, s.z}; }

vec random_direction(lcg& g) {
  for (;;) {
    vec v{g.between(-1, 1), g.between(-1, 1), g.between(-1, 1)};
    double l = dot(v, v);
    if (l > 0.01 && l <= 1) return unit(v);
  }
}

// Direction from o along a line that passes the sphere's centre at the distance
// r * (1 + slack), turned by angle around the line from o to the centre.
vec grazing_direction(vec o, const placed_sphere& s, double angle, double slack) {
  vec v = centre_of(s) - o;
  double dist = std::sqrt(dot(v, v));
  vec axis = v * (1.0 / dist);
  vec side = unit(cross(axis, std::fabs(axis.x) < 0.9 ? vec{1, 0, 0} : vec{0, 1, 0}));
  vec other = cross(axis, side);
  double sine = std::min(1.0, s.r * (1.0 + slack) / dist);
  vec perp = side * std::cos(angle) + other * std::sin(angle);
  return unit(axis * std::sqrt(1.0 - sine * sine) + perp * sine);
}

// A point on the sphere's surface, pulled towards `from` as the pipeline
// places hit points (just outside the surface).
vec surface_point(const placed_sphere& s, vec from, lcg& g) {
  vec n = random_direction(g);
  if (dot(n, from - centre_of(s)) < 0) n = n * -1.0;
  vec p = centre_of(s) + n * s.r;
  return from + (p - from) * 0.99999;
}

// Rays of one 8 x 8 tile: the pipeline's blocks are tiles, so each tile gives
// its block one hard situation.
struct ray_set {
  std::vector<ray_vector> directions, origins;
  std::vector<hit_record> hits;

  ray_set() : directions(width * height), origins(width * height), hits(width * height) {
    for (hit_record& h : hits) h = hit_record{ray_to_trace, no_hit_distance, 1.0f, 1, {}, 0, {}, 0};
  }
  void set(int tile, int i, vec o, vec d) {
    int row = (tile / (width / 8)) * 8 + i / 8, col = (tile % (width / 8)) * 8 + i % 8;
    size_t p = static_cast<size_t>(row * width + col);
    origins[p] = {float(o.x), float(o.y), float(o.z), 0.0f};
    directions[p] = {float(d.x), float(d.y), float(d.z), 0.0f};
  }
};

ray_set hard_rays(const std::vector<placed_sphere>& spheres, vec camera, uint32_t seed) {
  ray_set rays;
  lcg g{seed};
  for (int tile = 0; tile < 64; ++tile) {
    const placed_sphere& s = spheres[g.below(spheres.size())];
    const placed_sphere& other = spheres[g.below(spheres.size())];
    const int kind = tile % 8;
    for (int i = 0; i < 64; ++i) {
      const double angle = 6.283185307179586 * i / 64;
      const double slack = (i % 9 - 4) * 2e-7;  // a few float steps either side of grazing
      vec o = camera, d{0, 0, 1};
      switch (kind) {
        case 0:  // grazing the sphere from the camera
          d = grazing_direction(camera, s, angle, slack);
          break;
        case 1:  // grazing it from inside the scene, on another sphere's surface
          o = surface_point(other, centre_of(s), g);
          d = grazing_direction(o, s, angle, slack);
          break;
        case 2:  // starting at a sphere's centre
          o = centre_of(s);
          d = random_direction(g);
          break;
        case 3:  // reflected off a sphere: from its surface into the open half
          o = surface_point(s, camera, g);
          d = random_direction(g);
          if (dot(d, o - centre_of(s)) < 0) d = d * -1.0;
          break;
        case 4:  // from inside the sphere's cell, towards other spheres
          o = centre_of(s) + random_direction(g) * (s.r * 1.5);
          d = unit(centre_of(spheres[g.below(spheres.size())]) - o);
          break;
        case 5:  // a tight bundle from the camera at the sphere's edge
          d = grazing_direction(camera, s, angle * 0.02, slack);
          break;
        case 6:  // grazing at the far side of the sphere's cell
          d = grazing_direction(camera, s, 3.14159 + angle * 0.05, slack * 3);
          break;
        default:  // ordinary camera rays towards the sphere's neighbourhood
          d = unit(centre_of(s) + random_direction(g) * 0.2 - camera);
          break;
      }
      rays.set(tile, i, o, d);
    }
  }
  // Rays already finished, or carrying a hit from before, stay as they are or
  // keep the nearer distance.
  rays.hits[5].state = ray_finished;
  rays.hits[70].distance = 0.01f;
  return rays;
}

// Shadow points around the spheres and lights placed to make segments graze.
std::vector<shadow_point> hard_points(const std::vector<placed_sphere>& spheres,
                                      const std::vector<vec>& lights, uint32_t seed) {
  std::vector<shadow_point> points;
  lcg g{seed};
  auto add = [&](vec p) { points.push_back({0, {float(p.x), float(p.y), float(p.z)}}); };
  for (int k = 0; k < 3000; ++k) {
    const placed_sphere& s = spheres[g.below(spheres.size())];
    const vec light = lights[g.below(lights.size())];
    switch (k % 5) {
      case 0: {  // behind the sphere as seen from a light, on a grazing line
        vec d = grazing_direction(light, s, g.between(0, 6.3), (k % 9 - 4) * 2e-7);
        vec to = centre_of(s) - light;
        add(light + d * (std::sqrt(dot(to, to)) + s.r * g.between(1, 20)));
        break;
      }
      case 1:  // on a sphere's surface facing anything
        add(surface_point(s, centre_of(s) + random_direction(g), g));
        break;
      case 2:  // inside a sphere
        add(centre_of(s) + random_direction(g) * (s.r * g.next()));
        break;
      case 3:  // near a light
        add(light + random_direction(g) * g.between(1e-4, 0.05));
        break;
      default:  // anywhere around the spheres
        add(centre_of(s) + random_direction(g) * g.between(0, 0.5));
        break;
    }
  }
  return points;
}

class gpu_culling_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_renderer_state("pic_width " + std::to_string(width) + "\npic_height " +
                             std::to_string(height) + "\n",
                         folder.file(""));
  }
  void TearDown() override {
    opencl_local_memory_limit = 0;
    release_cl_buffers();
    release_opencl();
    banks.reset();
  }

  void distance_pass(ray_set& rays, int32_t slice_size) {
    clear_cl_buffers();
    create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), width,
                         height);
    ASSERT_EQ(cl_distmap_pass(rays.hits.data(), slice_size, rays.directions.data(),
                              rays.origins.data(), width, height, 0),
              0);
    release_cl_buffers();
  }

  void shadow_pass(std::vector<shadow_point>& points, const std::vector<vec>& lights,
                   int32_t slice_size) {
    std::vector<light_sample> samples(lights.size());
    for (size_t l = 0; l < lights.size(); ++l) {
      samples[l].position[0] = float(lights[l].x);
      samples[l].position[1] = float(lights[l].y);
      samples[l].position[2] = float(lights[l].z);
    }
    clear_cl_buffers();
    ASSERT_EQ(cl_shadow_pass(points.data(), slice_size, static_cast<int32_t>(points.size()),
                             samples.data(), static_cast<int32_t>(samples.size()), 0),
              0);
    release_cl_buffers();
  }

  // Culling and brute force on the same bank, rays and points; returns how many
  // rays hit and how many mask bits were set, so callers can see the case bites.
  void expect_culling_changes_nothing(const std::vector<test_cell>& cells, uint32_t flags,
                                      const float offset[3], vec camera, uint32_t seed) {
    write_test_bank("a.bin", cells, flags);
    write_text_file("banks.txt", "a.bin;" + std::to_string(offset[0]) + ";" +
                                     std::to_string(offset[1]) + ";" +
                                     std::to_string(offset[2]) + "\n");
    ASSERT_EQ(open_banks("banks.txt"), 0);
    const std::vector<placed_sphere> spheres = place(cells, flags, offset);
    std::vector<vec> lights = {camera + vec{2, 3, -1},
                               centre_of(spheres[0]) + vec{0.0, 0.0, 0.0},
                               centre_of(spheres[spheres.size() / 2]) + vec{0.3, 0.2, -0.1}};
    {
      lcg g{seed};
      lights.push_back(surface_point(spheres[g.below(spheres.size())], camera, g));
    }
    setup_opencl(0, 0, "", 0, param_int("pic_width"), param_int("pic_height"));

    const ray_set rays = hard_rays(spheres, camera, seed);
    const std::vector<shadow_point> points = hard_points(spheres, lights, seed + 1);
    ray_set culled = rays, culled_sliced = rays, brute = rays;
    std::vector<shadow_point> culled_points = points, culled_sliced_points = points,
                              brute_points = points;
    distance_pass(culled, 0);
    distance_pass(culled_sliced, 7);
    shadow_pass(culled_points, lights, 0);
    shadow_pass(culled_sliced_points, lights, 7);
    ASSERT_TRUE(use_brute_force_kernels(width, height));
    distance_pass(brute, 0);
    shadow_pass(brute_points, lights, 0);
    EXPECT_EQ(std::memcmp(culled.hits.data(), culled_sliced.hits.data(), culled.hits.size() * 48), 0);
    EXPECT_EQ(std::memcmp(culled_points.data(), culled_sliced_points.data(), points.size() * 16), 0);

    int hits = 0, differ = 0;
    for (size_t p = 0; p < brute.hits.size(); ++p) {
      hits += brute.hits[p].state == ray_hit;
      if (std::memcmp(&brute.hits[p], &culled.hits[p], sizeof(hit_record)) != 0) {
        if (++differ <= 5)
          ADD_FAILURE() << "pixel " << p << " (tile " << (p / width / 8) * 8 + p % width / 8
                        << "): brute force state " << brute.hits[p].state << " distance "
                        << brute.hits[p].distance << ", culling state " << culled.hits[p].state
                        << " distance " << culled.hits[p].distance;
      }
    }
    int blocked = 0, masks_differ = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      blocked += __builtin_popcount(brute_points[i].mask);
      if (brute_points[i].mask != culled_points[i].mask && ++masks_differ <= 5)
        ADD_FAILURE() << "shadow point " << i << ": brute force mask " << brute_points[i].mask
                      << ", culling mask " << culled_points[i].mask;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(masks_differ, 0);
    EXPECT_GT(hits, 1000);
    EXPECT_GT(blocked, 1000);
  }

  kernel_folder folder;
};

// Clusters of spheres whose radii span three orders of magnitude, a cell whose
// one sphere sits off its centre (touching the cell's enclosing sphere), a far
// cell of tiny spheres and a cell holding one big sphere.
std::vector<test_cell> mixed_cells(float x0) {
  std::vector<test_cell> cells;
  const float radii[] = {0.0002f, 0.003f, 0.02f, 0.08f, 0.25f};
  for (int c = 0; c < 6; ++c) {
    test_cell cell = make_cluster(x0 + (c % 3) * 0.5f - 0.5f, (c / 3) * 0.5f - 0.25f,
                                  (c % 2) * 0.3f, 12, 40u + static_cast<uint32_t>(c));
    for (size_t i = 0; i < cell.spheres.size(); ++i) cell.spheres[i].radius = radii[(i + c) % 5];
    cells.push_back(cell);
  }
  cells.push_back({x0 + 0.1f, -0.6f, 0.0f, {{x0 + 0.28f, -0.45f, 0.05f, 0.03f, 1, 0, 0, 0}}});
  test_cell far = make_cluster(x0 + 3.0f, 1.0f, 12.0f, 10, 77);
  for (test_sphere& s : far.spheres) s.radius = 0.004f;
  cells.push_back(far);
  cells.push_back({x0 - 1.2f, 0.3f, 1.5f, {{x0 - 1.2f, 0.3f, 1.5f, 0.6f, 0, 1, 0, 0.5f}}});
  return cells;
}

TEST_F(gpu_culling_test, per_sphere_radii_from_tiny_to_large) {
  const float no_offset[3] = {0, 0, 0};
  expect_culling_changes_nothing(mixed_cells(0.0f), 7, no_offset, {0.1, 0.05, -2.5}, 1);
}

TEST_F(gpu_culling_test, one_radius_for_every_sphere) {
  const float no_offset[3] = {0, 0, 0};
  std::vector<test_cell> cells = mixed_cells(0.0f);
  cells[0].spheres[0].radius = 0.05f;
  expect_culling_changes_nothing(cells, 0, no_offset, {-0.3, 0.4, -3.0}, 2);
}

TEST_F(gpu_culling_test, rays_among_more_cells_than_one_cell_list_holds) {
  // 512 overlapping cells: the cones of rays starting among them reach more
  // cells than a block's list holds, so the lists are walked in chunks.
  std::vector<test_cell> cells;
  uint32_t seed = 300;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      for (int z = 0; z < 8; ++z)
        cells.push_back(make_cluster(x * 0.1f - 0.35f, y * 0.1f - 0.35f, z * 0.1f - 0.35f, 2, seed++));
  for (test_cell& c : cells)
    for (test_sphere& s : c.spheres) s.radius *= 0.3f;
  const float no_offset[3] = {0, 0, 0};
  expect_culling_changes_nothing(cells, 7, no_offset, {0.05, 0.02, -1.5}, 5);
}

TEST_F(gpu_culling_test, equally_near_spheres_in_cells_taken_in_either_order) {
  // Two cells hold the same 40 spheres (every value exact in binary16, so they
  // decode to the same floats): equal distances, where the lower index must
  // win. The cell of the higher indexes lies nearer the camera and is taken
  // first; each cell's spheres fill several chunks of a candidate list.
  std::vector<test_cell> cells = mixed_cells(0.0f);
  test_cell far_cell{0.0f, 0.0f, 0.5f, {}}, near_cell{0.0f, 0.0f, -0.5f, {}};
  for (int i = 0; i < 40; ++i) {
    const test_sphere s{(i % 8) * 0.0625f - 0.25f, (i / 8) * 0.0625f - 0.125f, 0.0f, 0.03125f,
                        1, 1, 1, 0};
    far_cell.spheres.push_back(s);
    near_cell.spheres.push_back(s);
  }
  cells.push_back(far_cell);
  cells.push_back(near_cell);
  const float no_offset[3] = {0, 0, 0};
  for (uint32_t flags : {7u, 0u}) {
    SCOPED_TRACE(flags);
    expect_culling_changes_nothing(cells, flags, no_offset, {0.05, 0.02, -2.5}, 8);
    TearDown();
    SetUp();
  }
}

TEST_F(gpu_culling_test, local_memory_of_a_small_device_and_overflowing_candidate_lists) {
  // 32 KiB is a GPU's local memory; 21280 bytes leave ten candidate groups a
  // list, fewer than the dense cell's groups, so cells are gathered in pieces
  // and lists are tested again and again before a cell list is done.
  const struct {
    uint64_t local_memory;
    uint32_t flags;
  } cases[] = {{32768, 7}, {21280, 7}, {21280, 0}};
  const float no_offset[3] = {0, 0, 0};
  std::vector<test_cell> cells = mixed_cells(0.0f);
  test_cell dense = make_cluster(0.05f, 0.1f, -0.2f, 300, 91);
  for (test_sphere& s : dense.spheres) s.radius *= 0.5f;
  cells.push_back(dense);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local_memory);
    opencl_local_memory_limit = c.local_memory;
    expect_culling_changes_nothing(cells, c.flags, no_offset, {0.1, 0.05, -2.5}, 6);
    TearDown();
    SetUp();
  }
}

TEST_F(gpu_culling_test, spheres_of_negative_radius_are_left_out) {
  // The writer's cell bounds add a negative radius, so they do not enclose the
  // sphere of the absolute radius: only leaving such spheres out is independent
  // of the culling and of the slicing.
  const float no_offset[3] = {0, 0, 0};
  std::vector<test_cell> cells = mixed_cells(0.0f);
  for (test_cell& c : cells)
    for (size_t i = 1; i < c.spheres.size(); i += 2) c.spheres[i].radius = -c.spheres[i].radius;
  expect_culling_changes_nothing(cells, 2, no_offset, {0.1, 0.05, -2.5}, 4);
}

TEST_F(gpu_culling_test, bank_moved_far_by_its_list_offset) {
  // At x = 600 binary16 cell centres are 0.5 apart: the loader moves every cell
  // by up to a quarter unit against the bounding sphere.
  const float offset[3] = {600.3f, -0.15f, 0.35f};
  expect_culling_changes_nothing(mixed_cells(0.0f), 2, offset, {600.4, 0.1, -2.0}, 3);
}

}  // namespace

namespace {

TEST_F(gpu_culling_test, tiny_sphere_sticking_out_of_its_rounded_cell_record) {
  // The writer bounds a cell from the values before binary16 rounding; a
  // sphere of subnormal size decodes a few 1e-8 beyond that bound. Rays and
  // segments through that sliver, from close by so that float rounding is far
  // smaller than the sliver, hit it in the brute-force kernels.
  const float off[3] = {2.25e-6f, 2.25e-6f, 0.0f}, radius = 2e-6f;
  const float reach = std::sqrt((off[0] * off[0] + off[1] * off[1]) + off[2] * off[2]) + radius;
  const cell_record cell{0, 0, 0, float_to_half_up(reach)};
  const cell_end end = 1;
  const uint16_t sphere[4] = {float_to_half(off[0]), float_to_half(off[1]), float_to_half(off[2]),
                              float_to_half(radius)};
  bank_header h{};
  h.cell_count = 1;
  h.sphere_count = 1;
  h.bound_radius = half_to_float(cell.radius);
  h.flags = bank_has_radius;
  h.default_radius = radius;
  ASSERT_TRUE(write_bank("tiny.bin", h, 4, 0, &cell, &end, sphere, nullptr));
  write_text_file("banks.txt", "tiny.bin\n");
  ASSERT_EQ(open_banks("banks.txt"), 0);
  setup_opencl(0, 0, "", 0, param_int("pic_width"), param_int("pic_height"));

  const vec centre{half_to_float(sphere[0]), half_to_float(sphere[1]), half_to_float(sphere[2])};
  const vec u = unit(centre);
  const double r = half_to_float(sphere[3]);
  const double sliver = std::sqrt(dot(centre, centre)) + r - half_to_float(cell.radius) * 1.001953125;
  ASSERT_GT(sliver, 1e-8);
  const vec side = unit(cross(u, {0, 0, 1})), other = cross(u, side);
  ray_set rays;
  for (hit_record& hit : rays.hits) hit.state = ray_finished;
  std::vector<shadow_point> points;
  const vec light = centre + u * (r - sliver * 0.5) + side * 1e-4;
  for (int i = 0; i < 64; ++i) {
    const double depth = sliver * (1 + i % 7) / 8.0;  // inside the sphere, outside the cell bound
    const double angle = 6.283185307179586 * (i / 7) / 10.0;
    const vec w = side * std::cos(angle) + other * std::sin(angle);
    const vec through = centre + u * (r - depth);
    rays.set(0, i, through - w * 1e-4, w);
    rays.hits[static_cast<size_t>((i / 8) * width + i % 8)].state = ray_to_trace;
    const vec p = centre + u * (r - depth) - side * 1e-4;
    points.push_back({0, {float(p.x), float(p.y), float(p.z)}});
  }
  ray_set culled = rays, brute = rays;
  std::vector<shadow_point> culled_points = points, brute_points = points;
  distance_pass(culled, 0);
  shadow_pass(culled_points, {light}, 0);
  ASSERT_TRUE(use_brute_force_kernels(width, height));
  distance_pass(brute, 0);
  shadow_pass(brute_points, {light}, 0);
  int hits = 0, blocked = 0;
  for (const hit_record& hit : brute.hits) hits += hit.state == ray_hit;
  for (const shadow_point& s : brute_points) blocked += s.mask == 1;
  EXPECT_GT(hits, 32);
  EXPECT_GT(blocked, 32);
  EXPECT_EQ(std::memcmp(culled.hits.data(), brute.hits.data(), rays.hits.size() * 48), 0);
  EXPECT_EQ(std::memcmp(culled_points.data(), brute_points.data(), points.size() * 16), 0);
}

}  // namespace
