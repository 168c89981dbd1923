// The OpenCL distance, shadow and background passes, run on the real kernels
// over small banks written with write_bank, checked against a double-precision
// reference computed here.
#include <gtest/gtest.h>

#include <cstring>

#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/opencl_shadow_pass.h"
#include "renderer_gpu_fixture.h"

namespace {

// Each test gets its own kernel_folder member, built before SetUp runs, so "banks.txt", the bank
// files and the kernel sources all resolve inside a fresh temporary folder; the process leaves
// that folder only when the member is destroyed, after TearDown.
class gpu_pass_test : public ::testing::Test {
 protected:
  // The 48 by 40 picture set here matches the test_rays used below, and start hands these
  // parameters to setup_opencl as the picture size.
  void SetUp() override { reset_renderer_state("pic_width 48\npic_height 40\n", folder.file("")); }
  // gtest runs TearDown even after a failed ASSERT in the test body, so buffers, the OpenCL setup
  // and open banks left by one test do not carry over into the next.
  void TearDown() override {
    release_cl_buffers();
    release_opencl();
    banks.reset();
  }

  // Writes the bank list, opens it and sets OpenCL up.
  void start(const std::string& list_text, const std::string& background = "") {
    write_text_file("banks.txt", list_text);
    // An ASSERT inside this void helper returns only from start, not from the calling test, so a
    // failed open is recorded and the caller then goes on.
    ASSERT_EQ(open_banks("banks.txt"), 0);
    // The background kernel file name is passed through as given; most tests leave it empty, and
    // the failure test shows that without one the background kernel cannot be used.
    setup_opencl(0, 0, background, 0, param_int("pic_width"), param_int("pic_height"));
  }

  // One complete distance pass: fresh buffers made from the rays, the pass itself, then release.
  // Results come back into rays.hits, and the return value is 0 on success and -1 on failure. A
  // slice size of 0 is the run the other slicings are compared against, and pass_number selects
  // the banks listed for that pass.
  int distance_pass(test_rays& rays, int32_t slice_size, int32_t pass_number = 0) {
    clear_cl_buffers();
    create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), rays.width,
                         rays.height);
    int result = cl_distmap_pass(rays.hits.data(), slice_size, rays.directions.data(),
                                 rays.origins.data(), rays.width, rays.height, pass_number);
    // Buffers are released after every pass, so each call builds new ones from the rays it is
    // given.
    release_cl_buffers();
    return result;
  }

  // Every pixel against the reference over `spheres`; returns the number of hits.
  int expect_nearest_hits(const test_rays& rays, const std::vector<decoded_sphere>& spheres) {
    // Rays whose double reference is ambiguous are counted but not checked, because float and
    // double may rightly disagree on them.
    int hits = 0, ambiguous = 0;
    for (size_t p = 0; p < rays.hits.size(); ++p) {
      reference_hit ref = nearest_sphere(rays.origins[p], rays.directions[p], spheres);
      const hit_record& h = rays.hits[p];
      if (ref.ambiguous) {
        ++ambiguous;
        continue;
      }
      // A ray that misses must keep ray_to_trace and no_hit_distance, not be marked finished.
      EXPECT_EQ(h.state, ref.hit ? ray_hit : ray_to_trace) << "pixel " << p;
      // Once the state is wrong, the field checks below would only repeat the same failure, so the
      // pixel is skipped.
      if (h.state != (ref.hit ? ray_hit : ray_to_trace)) continue;
      if (!ref.hit) {
        EXPECT_EQ(h.distance, no_hit_distance);
        continue;
      }
      ++hits;
      const decoded_sphere& s = spheres[static_cast<size_t>(ref.sphere)];
      // The tolerance is relative: a hit at distance 3 may differ from the double result by 3e-5.
      EXPECT_NEAR(h.distance, ref.distance, 1e-5 * ref.distance) << "pixel " << p;
      // Centre, colour and reflection must match exactly, so the pass has to report the same
      // floats that write_test_bank decoded from binary16, not nearby values.
      EXPECT_EQ(h.center[0], s.x) << "pixel " << p;
      EXPECT_EQ(h.center[1], s.y);
      EXPECT_EQ(h.center[2], s.z);
      EXPECT_EQ(h.color[0], s.red);
      EXPECT_EQ(h.color[1], s.green);
      EXPECT_EQ(h.color[2], s.blue);
      EXPECT_EQ(h.reflection, s.reflection);
      // A hit must leave weight and primary as restart set them.
      EXPECT_EQ(h.weight, 1.0f);
      EXPECT_EQ(h.primary, 1u);
    }
    // With 1920 rays, fewer than 96 may be ambiguous; more would leave too little of the
    // comparison checked.
    EXPECT_LT(ambiguous, static_cast<int>(rays.hits.size()) / 20);
    return hits;
  }

  kernel_folder folder;
};

TEST_F(gpu_pass_test, nearest_hits_match_the_reference_for_every_flag_combination) {
  for (uint32_t flags : {0u, 1u, 2u, 4u, 5u, 7u}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    std::vector<decoded_sphere> spheres = write_test_bank("a.bin", four_clusters(7), flags);
    start("a.bin\n");
    test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
    ASSERT_EQ(distance_pass(rays, 0), 0);
    // More than 300 hits shows the clusters are actually in view, so the comparison is not passing
    // on empty pixels.
    EXPECT_GT(expect_nearest_hits(rays, spheres), 300);
    release_opencl();
  }
}

// four_clusters holds 25 + 30 + 20 + 35 = 110 spheres, so slices of 24, 25 and 26 end just before,
// exactly at and just after the first cell. Slices of 109, 110 and 115 cover the end of the bank,
// and -4 is a negative size. Each must give the same records as slice size 0.
TEST_F(gpu_pass_test, every_slicing_gives_identical_records) {
  std::vector<decoded_sphere> spheres = write_test_bank("a.bin", four_clusters(11), 7);
  const int32_t count = static_cast<int32_t>(spheres.size());
  start("a.bin\n");
  test_rays whole(48, 40, 0.05f, -0.02f, -2.5f, 0.007f);
  ASSERT_EQ(distance_pass(whole, 0), 0);
  for (int32_t k : {1, 3, 7, 24, 25, 26, count - 1, count, count + 5, -4}) {
    test_rays sliced(48, 40, 0.05f, -0.02f, -2.5f, 0.007f);
    ASSERT_EQ(distance_pass(sliced, k), 0);
    // The comparison is byte for byte over 48 bytes per record, so not even the last bit of a
    // distance may depend on how the spheres were sliced.
    EXPECT_EQ(std::memcmp(sliced.hits.data(), whole.hits.data(), whole.hits.size() * 48), 0)
        << "cl_iter " << k;
  }
}

// The lattice holds 512 cells and 1024 spheres. The centres are 0.1 apart, while sphere offsets
// reach 0.15 on each axis, so most cells reach well into their neighbours.
TEST_F(gpu_pass_test, rays_crossing_many_cells_find_the_nearest_sphere) {
  // A lattice of 8 x 8 x 8 overlapping cells with two small spheres each: rays
  // cross far more cells than are sorted at a time, most holding nothing on the ray.
  std::vector<test_cell> cells;
  uint32_t seed = 100;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      for (int z = 0; z < 8; ++z) {
        // The seed moves on for each cell, so no two cells hold the same pair of spheres.
        test_cell c = make_cluster(x * 0.1f - 0.35f, y * 0.1f - 0.35f, z * 0.1f - 0.35f, 2, seed++);
        for (test_sphere& s : c.spheres) s.radius *= 0.4f;  // wide, overlapping cells
        cells.push_back(c);
      }
  std::vector<decoded_sphere> spheres = write_test_bank("a.bin", cells, 7);
  start("a.bin\n");
  test_rays whole(48, 40, 0.02f, 0.01f, -2.0f, 0.008f);
  ASSERT_EQ(distance_pass(whole, 0), 0);
  EXPECT_GT(expect_nearest_hits(whole, spheres), 100);
  // Neither 5 nor 333 divides 1024, so the last slice of each walk is a partial one.
  for (int32_t k : {5, 333}) {
    test_rays sliced(48, 40, 0.02f, 0.01f, -2.0f, 0.008f);
    ASSERT_EQ(distance_pass(sliced, k), 0);
    EXPECT_EQ(std::memcmp(sliced.hits.data(), whole.hits.data(), whole.hits.size() * 48), 0)
        << "cl_iter " << k;
  }
}

TEST_F(gpu_pass_test, banks_of_a_pass_combine_with_offsets_and_finished_rays_stay) {
  std::vector<decoded_sphere> a = write_test_bank("a.bin", {make_cluster(0, 0, 0, 40, 3)}, 6);
  std::vector<decoded_sphere> b = write_test_bank("b.bin", {make_cluster(0, 0, 0, 40, 4)}, 7);
  write_test_bank("c.bin", {make_cluster(0, 0, -1.0f, 40, 5)}, 0);
  // b is moved by its offset; c takes part in pass 1 only and would hide everything.
  // The offsets are exact in binary16, so the loader's shifted cell centres are too.
  start("a.bin;-0.25;0;0;0\nb.bin;0.25;0.0625;-0.25;0,2\nc.bin;0;0;0;1\n");
  // The decoded copies are moved by the same offsets that the list gives the loader, so the
  // reference sees the spheres where the pass should find them.
  for (decoded_sphere& s : a) s.x = s.x + -0.25f;
  for (decoded_sphere& s : b) {
    s.x = s.x + 0.25f;
    s.y = s.y + 0.0625f;
    s.z = s.z + -0.25f;
  }
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.005f);
  // A finished ray must come out untouched, state and distance alike.
  rays.hits[0].state = ray_finished;
  rays.hits[0].distance = 5.0f;
  // Every sphere here lies about 2.5 or more from the eye at z = -3, so a stored distance of 0.5
  // is nearer than any of them: the ray keeps 0.5 and stays ray_to_trace.
  rays.hits[1].distance = 0.5f;  // something nearer was found before: kept
  ASSERT_EQ(distance_pass(rays, 0), 0);
  EXPECT_EQ(rays.hits[0].state, ray_finished);
  EXPECT_EQ(rays.hits[0].distance, 5.0f);
  EXPECT_EQ(rays.hits[1].state, ray_to_trace);
  EXPECT_EQ(rays.hits[1].distance, 0.5f);
  std::vector<decoded_sphere> both = a;
  both.insert(both.end(), b.begin(), b.end());
  int hits = 0, from_b = 0;
  // Starting at 2 skips the two pixels changed above.
  for (size_t p = 2; p < rays.hits.size(); ++p) {
    reference_hit ref = nearest_sphere(rays.origins[p], rays.directions[p], both);
    if (ref.ambiguous) continue;
    ASSERT_EQ(rays.hits[p].state, ref.hit ? ray_hit : ray_to_trace) << p;
    if (!ref.hit) continue;
    ++hits;
    // b's spheres follow a's in both, so an index at or beyond a.size() means b gave the nearest
    // hit. More than 50 such hits shows the offset bank really takes part.
    if (ref.sphere >= static_cast<int>(a.size())) ++from_b;
    EXPECT_NEAR(rays.hits[p].distance, ref.distance, 1e-5 * ref.distance) << p;
    EXPECT_EQ(rays.hits[p].center[0], both[static_cast<size_t>(ref.sphere)].x) << p;
  }
  EXPECT_GT(hits, 200);
  EXPECT_GT(from_b, 50);
  // After a pass that launched work, the timing report has a "GPU slice:" entry; the empty-bank
  // test expects the report to stay empty.
  EXPECT_NE(timing_report().find("GPU slice:"), std::string::npos);
}

TEST_F(gpu_pass_test, a_bank_without_spheres_launches_nothing) {
  bank_header empty{};
  // An all-zero header, three values per sphere record and no extras: a bank with no cells or
  // spheres. missing.bin is listed too, and start still expects open_banks to return 0.
  ASSERT_TRUE(write_bank("empty.bin", empty, 3, 0, nullptr, nullptr, nullptr, nullptr));
  start("empty.bin\nmissing.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  std::vector<hit_record> before = rays.hits;
  ASSERT_EQ(distance_pass(rays, 3), 0);
  shadow_point point{0, {0.0f, 0.0f, 0.0f}};
  light_sample light{};
  clear_cl_buffers();
  // One point and one light over the same empty banks: the shadow pass must succeed and leave the
  // mask at 0.
  EXPECT_EQ(cl_shadow_pass(&point, 0, 1, &light, 1, 0), 0);
  release_cl_buffers();
  EXPECT_EQ(point.mask, 0u);
  EXPECT_EQ(std::memcmp(before.data(), rays.hits.data(), before.size() * 48), 0);
  EXPECT_EQ(timing_report(), "");
}

// The buffers made before pass 0 are kept for pass 1, so the second call must use the origins and
// directions the host rewrote in the same arrays. a.bin is listed without a pass field, and the
// check expects its spheres to be found in pass 1 too.
TEST_F(gpu_pass_test, reflected_rays_reach_the_device_in_the_next_pass) {
  std::vector<decoded_sphere> spheres = write_test_bank("a.bin", four_clusters(21), 7);
  start("a.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  clear_cl_buffers();
  create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), 48, 40);
  ASSERT_EQ(cl_distmap_pass(rays.hits.data(), 0, rays.directions.data(), rays.origins.data(), 48,
                            40, 0),
            0);
  // The host turns the rays around in place (as the shading does between passes):
  // from behind the scene, looking back at it.
  test_rays back(48, 40, 0.0f, 0.0f, 3.0f, 0.006f);
  for (size_t p = 0; p < rays.hits.size(); ++p) {
    rays.origins[p] = back.origins[p];
    // Negating z turns rays of a camera at z = +3 looking along +z into rays looking back along
    // -z, through the clusters near the origin.
    rays.directions[p] = {back.directions[p].x, back.directions[p].y, -back.directions[p].z, 0};
  }
  // Hits are reset so the second pass starts from ray_to_trace and no_hit_distance.
  rays.restart();
  ASSERT_EQ(cl_distmap_pass(rays.hits.data(), 0, rays.directions.data(), rays.origins.data(), 48,
                            40, 1),
            0);
  release_cl_buffers();
  EXPECT_GT(expect_nearest_hits(rays, spheres), 300);
}

TEST_F(gpu_pass_test, shadow_masks_match_the_reference_and_accumulate) {
  std::vector<decoded_sphere> spheres = write_test_bank("a.bin", four_clusters(5), 3);
  start("a.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  ASSERT_EQ(distance_pass(rays, 0), 0);
  std::vector<shadow_point> points;
  for (size_t p = 0; p < rays.hits.size(); ++p) {
    const hit_record& h = rays.hits[p];
    if (h.state != ray_hit) continue;
    shadow_point s{0, {}};
    const float* o = &rays.origins[p].x;
    const float* d = &rays.directions[p].x;
    // Scaling the distance by 0.99999 leaves the point just in front of the surface it hit, about
    // 3e-5 short at distance 3, so the reference does not see that sphere in its way.
    for (int a = 0; a < 3; ++a) s.point[a] = o[a] + (h.distance * d[a]) * 0.99999f;
    points.push_back(s);
  }
  // Free points far from every sphere, one of them inside the group mask already.
  points.push_back({1u << 4, {2.0f, 2.0f, -2.0f}});
  points.push_back({0, {0.0f, 0.0f, -1.5f}});
  // More than 300 points make slices of 1, 13 and 60 split the work into many launches.
  ASSERT_GT(points.size(), 300u);
  const int32_t count = static_cast<int32_t>(points.size());
  light_sample lights[3] = {};
  const float positions[3][3] = {{1.5f, 2.0f, -2.5f}, {-2.0f, 0.3f, -1.0f}, {0.0f, 0.0f, 3.0f}};
  // 12 bytes are three floats: the x, y and z of each light.
  for (int l = 0; l < 3; ++l) std::memcpy(lights[l].position, positions[l], 12);

  clear_cl_buffers();
  std::vector<shadow_point> whole = points;
  // All four runs reuse the buffers cleared once here; each starts from a fresh copy of points, so
  // masks cannot build up from an earlier run.
  ASSERT_EQ(cl_shadow_pass(whole.data(), 0, count, lights, 3, 0), 0);
  for (int32_t k : {1, 13, 60}) {
    std::vector<shadow_point> sliced = points;
    ASSERT_EQ(cl_shadow_pass(sliced.data(), k, count, lights, 3, 0), 0);
    // Each point is compared over 16 bytes.
    EXPECT_EQ(std::memcmp(sliced.data(), whole.data(), whole.size() * 16), 0) << "cl_iter " << k;
  }
  release_cl_buffers();

  int blocked = 0, checked = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    // ~7u masks out bits 0 to 2, one for each light; every other bit must be as it was.
    EXPECT_EQ(whole[i].mask & ~7u, points[i].mask & ~7u);  // other bits are kept
    for (int l = 0; l < 3; ++l) {
      reference_block ref = segment_blocked(points[i].point, positions[l], spheres);
      if (ref.ambiguous) continue;
      ++checked;
      // Bit l of the mask says whether light l is blocked from that point.
      bool bit = (whole[i].mask >> l) & 1u;
      EXPECT_EQ(bit, ref.blocked) << "point " << i << " light " << l;
      blocked += bit;
    }
  }
  // Three lights over more than 300 points give over 900 checks before ambiguous segments are
  // taken out.
  EXPECT_GT(checked, 900);
  EXPECT_GT(blocked, 100);
  // The far point already had bit 4 and no sphere lies in its way, so it must end with bit 4
  // alone.
  EXPECT_EQ(whole[whole.size() - 2].mask, 1u << 4);  // far from every sphere
  // A point count of 0 walks nothing and succeeds.
  EXPECT_EQ(cl_shadow_pass(nullptr, 0, 0, lights, 3, 0), 0);
}

TEST_F(gpu_pass_test, shadow_masks_gather_the_blockers_of_every_bank) {
  // Two banks of one pass: a point blocked only by the first bank keeps its
  // bit while the second is processed, and the second adds its own.
  std::vector<decoded_sphere> a = write_test_bank("a.bin", four_clusters(31), 2);
  // Flags 0 give b positions only; its radius and colour are those of its first sphere.
  std::vector<decoded_sphere> b = write_test_bank("b.bin", {make_cluster(0, 0, 0, 40, 8)}, 0);
  start("a.bin\nb.bin;0.5;0.5;-0.75\n");
  for (decoded_sphere& s : b) {
    s.x = s.x + 0.5f;
    s.y = s.y + 0.5f;
    s.z = s.z + -0.75f;
  }
  std::vector<decoded_sphere> both = a;
  both.insert(both.end(), b.begin(), b.end());
  std::vector<shadow_point> points;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j)
      points.push_back({0, {-0.6f + 0.035f * i, -0.6f + 0.035f * j, 0.9f}});
  const float light[3] = {0.4f, 0.4f, -3.0f};
  light_sample sample{};
  std::memcpy(sample.position, light, 12);
  clear_cl_buffers();
  ASSERT_EQ(cl_shadow_pass(points.data(), 0, static_cast<int32_t>(points.size()), &sample, 1, 0), 0);
  release_cl_buffers();
  int only_a = 0, only_b = 0;
  for (const shadow_point& p : points) {
    reference_block by_a = segment_blocked(p.point, light, a), by_b = segment_blocked(p.point, light, b);
    if (by_a.ambiguous || by_b.ambiguous) continue;
    // The mask must be the OR of both banks. If the second bank cleared bits set by the first, the
    // many points blocked only by a would fail here.
    EXPECT_EQ(p.mask, by_a.blocked || by_b.blocked ? 1u : 0u);
    only_a += by_a.blocked && !by_b.blocked;
    only_b += by_b.blocked && !by_a.blocked;
  }
  // Requiring over 50 points blocked by each bank alone makes sure both banks really do some
  // blocking.
  EXPECT_GT(only_a, 50);
  EXPECT_GT(only_b, 50);
}

TEST_F(gpu_pass_test, background_kernel_colours_the_missed_rays) {
  write_test_bank("a.bin", four_clusters(9), 0);
  start("a.bin\n", "background_gradient.cl");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.02f);
  // Tilt the rays so that the gradient varies over the picture.
  for (ray_vector& d : rays.directions) std::swap(d.y, d.z);
  // A ray already marked as hit must keep its colour.
  rays.hits[5].state = ray_hit;
  rays.hits[5].color[0] = 0.25f;
  // A ray of weight 0 must come out with colour 0.
  rays.hits[6].weight = 0.0f;
  clear_cl_buffers();
  create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), 48, 40);
  run_cl_background(rays.hits.data(), rays.directions.data(), 0);
  release_cl_buffers();
  EXPECT_EQ(rays.hits[5].color[0], 0.25f);
  EXPECT_EQ(rays.hits[6].color[0], 0.0f);
  for (size_t p = 0; p < rays.hits.size(); ++p) {
    if (p == 5 || p == 6) continue;
    const ray_vector& d = rays.directions[p];
    // t is twice the z component of the direction, normalised again in double.
    double t = 2.0 * d.z / std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    double r, g, b, a;
    // Above 1 the colour rises from black with t - 1; otherwise it blends two colours with weights
    // t and 1 - t.
    if (t > 1) {
      double u = t - 1;
      r = u * 78 / 255;
      g = u * 49 / 255;
      b = u * 44 / 255;
      a = 1;
    } else {
      double q = 1 - t;
      r = t * 238 / 255 + q * 44 / 255;
      g = t * 238 / 255 + q * 106 / 255;
      b = t + q * 194 / 255;
      a = 1;
    }
    EXPECT_NEAR(rays.hits[p].color[0], r, 1e-5) << p;
    EXPECT_NEAR(rays.hits[p].color[1], g, 1e-5);
    EXPECT_NEAR(rays.hits[p].color[2], b, 1e-5);
    // The fourth channel is read from the reflection field and must be 1.
    EXPECT_NEAR(rays.hits[p].reflection, a, 1e-5);
  }
}

TEST_F(gpu_pass_test, failing_calls_print_their_error_lines) {
  write_test_bank("a.bin", four_clusters(9), 0);
  start("a.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);

  // No background kernel file: setting its first argument fails, and nothing catches it.
  clear_cl_buffers();
  create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), 48, 40);
  try {
    // Without a background kernel the error escapes as a gpu_error; returning normally counts as a
    // failure.
    run_cl_background(rays.hits.data(), rays.directions.data(), 0);
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    // The thrown text has no newline, while the lines the passes print end with one.
    EXPECT_EQ(e.text(), "CL_INVALID_KERNEL:Error (-48) calling clSetKernelArg(0) from background_work.");
  }
  release_cl_buffers();

  // A distance pass that fails prints its line and returns -1.
  cl_kernel kept = opencl_state.distmap_kernels[0];
  // Nulling the kernel handle makes its first clSetKernelArg fail; the real handle is put back
  // before release, so TearDown's release_opencl still finds it.
  opencl_state.distmap_kernels[0] = nullptr;
  clear_cl_buffers();
  create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), 48, 40);
  ::testing::internal::CaptureStdout();
  int result = cl_distmap_pass(rays.hits.data(), 0, rays.directions.data(), rays.origins.data(),
                               48, 40, 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  opencl_state.distmap_kernels[0] = kept;
  release_cl_buffers();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed, "CL_INVALID_KERNEL:Error (-48) calling clSetKernelArg(0) from distmap_work.\n");

  // Buffers of no pixels cannot be made: the pass reports the buffer creation.
  clear_cl_buffers();
  // With no buffers made and a size of 0 by 0, the pass has to create buffers of zero bytes, which
  // OpenCL rejects with CL_INVALID_BUFFER_SIZE.
  cl_buffer_set.width = 0;
  cl_buffer_set.height = 0;
  ::testing::internal::CaptureStdout();
  result = cl_distmap_pass(rays.hits.data(), 0, rays.directions.data(), rays.origins.data(), 0, 0, 0);
  printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed, "CL_INVALID_BUFFER_SIZE:Error (-61) calling clCreateBuffer from create_buffer.\n");

  // A replacement that cannot be made after its old buffer was released leaves
  // no released handle behind: the end of the sample releases the rest cleanly.
  clear_cl_buffers();
  create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), 48, 40);
  // Here buffers for 48 by 40 rays already exist and only the width is zeroed, so the pass gives
  // up an old buffer before its replacement fails.
  cl_buffer_set.width = 0;
  ::testing::internal::CaptureStdout();
  result = cl_distmap_pass(rays.hits.data(), 0, rays.directions.data(), rays.origins.data(), 0, 0, 0);
  printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  // Only the direction handle that could not be replaced is cleared; the hit buffer from the
  // earlier creation is still held.
  EXPECT_EQ(cl_buffer_set.directions, nullptr);
  EXPECT_NE(cl_buffer_set.hits, nullptr);
  EXPECT_NO_THROW(release_cl_buffers());
}

}  // namespace
