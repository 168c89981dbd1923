// The OpenCL ghost pass, run on the real ghostmap kernel over small banks of
// every record layout, checked against a double-precision sum computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/camera.h"
#include "renderer/ghost_pipeline.h"
#include "renderer/gpu/opencl_ghost_pass.h"
#include "renderer/render_random.h"
#include "renderer_gpu_fixture.h"

namespace {

// What a ray from `eye` along the unit direction d passes through: every
// sphere adds its colour times the length of the ray inside it (in front of
// the eye) to r, g, b and that length to alpha.
std::array<double, 4> reference_ghost(const float eye[3], const ray_vector& d,
                                      const std::vector<decoded_sphere>& spheres) {
  std::array<double, 4> sum{0, 0, 0, 0};
  for (const decoded_sphere& s : spheres) {
    double ox = s.x - double(eye[0]), oy = s.y - double(eye[1]), oz = s.z - double(eye[2]);
    double b = ox * d.x + oy * d.y + oz * d.z;
    double px = ox - b * d.x, py = oy - b * d.y, pz = oz - b * d.z;
    double h2 = double(s.radius) * s.radius - (px * px + py * py + pz * pz);
    if (!(h2 > 0)) continue;
    double h = std::sqrt(h2);
    double t_near = b - h, t_far = b + h;
    if (!(t_far > 0)) continue;
    double inside = t_far - std::max(t_near, 0.0);
    sum[0] += s.red * inside;
    sum[1] += s.green * inside;
    sum[2] += s.blue * inside;
    sum[3] += inside;
  }
  return sum;
}

class ghost_pass_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_renderer_state("pic_width 48\npic_height 40\n", folder.file("")); }
  void TearDown() override {
    release_cl_buffers();
    release_opencl();
    banks.reset();
  }

  void start(const std::string& list_text) {
    write_text_file("banks.txt", list_text);
    ASSERT_EQ(open_banks("banks.txt"), 0);
    setup_opencl(0, 0, "", 0, param_int("pic_width"), param_int("pic_height"));
  }

  // One ghost pass over `image` (RGBA per pixel) with rays from the eye.
  int ghost_pass(test_rays& rays, std::vector<float>& image, int32_t slice_size,
                 bool release = true) {
    const float camera[4] = {rays.origins[0].x, rays.origins[0].y, rays.origins[0].z, 0.0f};
    clear_cl_buffers();
    create_ghost_buffers(rays.directions.data(), image.data(), camera, rays.width, rays.height);
    int result = cl_ghost_pass(image.data(), slice_size);
    if (release) release_cl_buffers();
    return result;
  }

  // Every pixel: start value plus the reference sum. Returns the pixels that
  // something passed through.
  int expect_ghost(const test_rays& rays, const std::vector<float>& image, float start_value,
                   const std::vector<decoded_sphere>& spheres) {
    const float eye[3] = {rays.origins[0].x, rays.origins[0].y, rays.origins[0].z};
    int touched = 0;
    for (size_t p = 0; p < rays.directions.size(); ++p) {
      const std::array<double, 4> ref = reference_ghost(eye, rays.directions[p], spheres);
      touched += ref[3] > 0;
      // A grazing ray's length inside a sphere is a square root of a small
      // difference: in single precision it may be off by a few 1e-5.
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(image[4 * p + c], start_value + ref[c], 3e-4 + 1e-4 * ref[c])
            << "pixel " << p << " channel " << c;
    }
    return touched;
  }

  kernel_folder folder;
};

TEST_F(ghost_pass_test, every_record_layout_adds_what_the_rays_pass_through) {
  for (uint32_t flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    banks.reset();
    release_opencl();
    std::vector<decoded_sphere> spheres =
        write_test_bank("g" + std::to_string(flags) + ".bin", four_clusters(40 + flags), flags);
    start("g" + std::to_string(flags) + ".bin\n");
    test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
    // The pass adds to what the image holds.
    std::vector<float> image(4 * rays.directions.size(), 0.25f);
    ASSERT_EQ(ghost_pass(rays, image, 0), 0);
    EXPECT_GT(expect_ghost(rays, image, 0.25f, spheres), 300);
  }
}

TEST_F(ghost_pass_test, every_slicing_gives_the_same_image) {
  write_test_bank("a.bin", four_clusters(7), 7);
  start("a.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  std::vector<float> whole(4 * rays.directions.size(), 0.0f);
  ASSERT_EQ(ghost_pass(rays, whole, 0), 0);
  for (int32_t slice : {1, 7, 30, 109, 110, -1}) {
    std::vector<float> sliced(whole.size(), 0.0f);
    ASSERT_EQ(ghost_pass(rays, sliced, slice), 0);
    // Every sphere is added once, in the same order, whatever the slices.
    EXPECT_EQ(sliced, whole) << slice;
  }
}

TEST_F(ghost_pass_test, banks_of_pass_0_add_up_and_a_bank_without_extras_gets_none) {
  // a has colours and reflections, b none (its default colour is its first
  // sphere's); c takes part in pass 1 only.
  std::vector<decoded_sphere> a = write_test_bank("a.bin", four_clusters(11), 5);
  std::vector<decoded_sphere> b = write_test_bank("b.bin", four_clusters(12), 0);
  write_test_bank("c.bin", four_clusters(13), 7);
  start("a.bin;-0.25;0;0;0\nc.bin;0;0;0;1\nb.bin;0.25;0.0625;-0.25\n");
  for (decoded_sphere& s : a) s.x = s.x + -0.25f;
  for (decoded_sphere& s : b) {
    s.x = s.x + 0.25f;
    s.y = s.y + 0.0625f;
    s.z = s.z + -0.25f;
  }
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  std::vector<float> image(4 * rays.directions.size(), 0.0f);
  // The first walk goes forward: b is the last bank, and no extras handle of a
  // is left for its launches.
  ASSERT_EQ(ghost_pass(rays, image, 25, false), 0);
  EXPECT_EQ(cl_buffer_set.extras, nullptr);
  EXPECT_NE(cl_buffer_set.positions, nullptr);
  release_cl_buffers();
  std::vector<decoded_sphere> both = a;
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_GT(expect_ghost(rays, image, 0.0f, both), 500);
  EXPECT_NE(timing_report().find("GPU slice:"), std::string::npos);
}

TEST_F(ghost_pass_test, empty_banks_add_nothing_and_failures_print_their_line) {
  bank_header empty{};
  ASSERT_TRUE(write_bank("empty.bin", empty, 3, 0, nullptr, nullptr, nullptr, nullptr));
  write_test_bank("a.bin", four_clusters(3), 2);
  start("empty.bin\nmissing.bin\n");
  test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.006f);
  std::vector<float> image(4 * rays.directions.size(), 0.5f);
  const std::vector<float> before = image;
  ASSERT_EQ(ghost_pass(rays, image, 3), 0);
  EXPECT_EQ(image, before);
  EXPECT_EQ(timing_report(), "");

  banks.reset();
  write_text_file("banks.txt", "a.bin\n");
  ASSERT_EQ(open_banks("banks.txt"), 0);
  cl_kernel kept = opencl_state.ghostmap_kernel;
  opencl_state.ghostmap_kernel = nullptr;
  ::testing::internal::CaptureStdout();
  int result = ghost_pass(rays, image, 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  opencl_state.ghostmap_kernel = kept;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed,
            "CL_INVALID_KERNEL:Error (-48) calling clSetKernelArg(0) from ghostmap_work.\n");
}

TEST(ghost_offsets, one_four_and_the_ghost_generator) {
  reset_render_random();
  std::vector<float> three = ghost_antialias_offsets(3);
  ASSERT_EQ(three.size(), 6u);
  // x from the second step of the generator, y from the first.
  EXPECT_FLOAT_EQ(three[0], 0.0848567f);
  EXPECT_FLOAT_EQ(three[1], -0.2685476f);
  // Steps 3 and 4 of s -> s x 214013 + 2531011 from 12345, (s >> 16) & 0x7FFF.
  uint32_t s = 12345;
  float v[6];
  for (float& value : v) {
    s = s * 214013u + 2531011u;
    value = static_cast<float>(((s >> 16) & 0x7FFFu) / 32767.0 - 0.5);
  }
  EXPECT_EQ(three[2], v[3]);
  EXPECT_EQ(three[3], v[2]);
  EXPECT_EQ(three[4], v[5]);
  EXPECT_EQ(three[5], v[4]);
  EXPECT_EQ(ghost_antialias_offsets(1), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(ghost_antialias_offsets(4), antialias_offsets(4, 0.0f));
  // The generator goes on where it stopped.
  EXPECT_NE(ghost_antialias_offsets(3), three);
}

}  // namespace
