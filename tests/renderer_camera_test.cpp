// Camera rays, antialias offsets, depth of field, the renderer's random streams and
// the averaging of samples into the final picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/random.h"
#include "renderer/camera.h"
#include "renderer/picture_accumulation.h"
#include "renderer/render_random.h"

namespace {

uint64_t jitter_state_after(int draws) {
  uint64_t s = 88172645463325252ULL;
  for (int k = 0; k < draws; ++k) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
  }
  return s;
}

picture_geometry whole_picture(int w, int h) { return {w, h, 0, 0, w, h}; }

}  // namespace

TEST(RenderRandom, JitterDrawsFollowTheRecurrence) {
  reset_render_random();
  for (int k = 1; k <= 3; ++k) {
    double expected = static_cast<double>(jitter_state_after(k)) / 18446744073709551616.0;
    EXPECT_EQ(jitter_uniform(), static_cast<float>(expected) - 0.5f);
  }
  EXPECT_EQ(render_random.gauss_rng_state, rng_start_value);  // separate streams
}

TEST(RenderRandom, GaussianFollowsThePolarMethodDrawForDraw) {
  // The polar method from the recurrence: pairs until inside the unit circle, then
  // one more step whose bit 0 picks a or b and whose bit 1 the sign.
  uint64_t s = 88172645463325252ULL;
  auto unit = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return std::ldexp(static_cast<double>(s), -64);
  };
  reset_render_random();
  int picked[4] = {0, 0, 0, 0};
  for (int k = 0; k < 200; ++k) {
    double a, b, r;
    do {
      a = 2 * unit() - 1;
      b = 2 * unit() - 1;
      r = a * a + b * b;
    } while (r >= 1);
    const double m = std::sqrt(-2 * std::log(r) / r);
    unit();
    ++picked[s & 3];
    double expected = (s & 1) ? m * a : m * b;
    if (s & 2) expected = -expected;
    ASSERT_EQ(gaussian_random(), expected) << k;
    ASSERT_EQ(render_random.gauss_rng_state, s) << k;
  }
  for (int bits : picked) EXPECT_GT(bits, 0);
  // The first value, computed apart from this code.
  reset_render_random();
  EXPECT_DOUBLE_EQ(gaussian_random(), -1.2565879578320343);
  EXPECT_DOUBLE_EQ(gaussian_random(), 0.9632859846105194);
}

TEST(RenderRandom, GaussianIsRepeatableAndStandardNormal) {
  reset_render_random();
  std::vector<double> first(20000);
  for (double& v : first) v = gaussian_random();
  reset_render_random();
  EXPECT_EQ(gaussian_random(), first[0]);
  double mean = 0, square = 0;
  for (double v : first) mean += v, square += v * v;
  mean /= first.size();
  square /= first.size();
  EXPECT_NEAR(mean, 0.0, 0.03);
  EXPECT_NEAR(square, 1.0, 0.05);
}

TEST(Camera, AntialiasOffsets) {
  reset_render_random();
  EXPECT_EQ(antialias_offsets(1, 5.0f), (std::vector<float>{0, 0}));

  // Four: the square of quarter-pixel corners turned by 0.4642576 radians.
  std::vector<float> four = antialias_offsets(4, 5.0f);
  const double corners[4][2] = {{0.25, 0.25}, {0.25, -0.25}, {-0.25, -0.25}, {-0.25, 0.25}};
  const double c = std::cos(0.4642576), s = std::sin(0.4642576);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(four[2 * k], corners[k][0] * c - corners[k][1] * s, 1e-6);
    EXPECT_NEAR(four[2 * k + 1], corners[k][0] * s + corners[k][1] * c, 1e-6);
  }
  EXPECT_EQ(render_random.jitter_rng_state, rng_start_value);  // no draws for 1 and 4

  // Two with sharpness 0: both at the pixel centre, yet four draws are taken.
  EXPECT_EQ(antialias_offsets(2, 0.0f), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(render_random.jitter_rng_state, jitter_state_after(4));

  // Three: x from the second draw, y from the first, scaled by the sharpness.
  reset_render_random();
  std::vector<float> three = antialias_offsets(3, 2.0f);
  reset_render_random();
  float u1 = jitter_uniform(), u2 = jitter_uniform();
  EXPECT_EQ(three[0], u2 * 2.0f);
  EXPECT_EQ(three[1], u1 * 2.0f);
}

TEST(Camera, PrimaryRaysThroughPixelCorners) {
  // Looking along +z with +y up and a field of view of 90 degrees over 2x2 pixels:
  // the screen is 1 away, and pixel (0, 0) looks at (+1, +1, 1) (the top row looks up,
  // the left column towards +x).
  const float d[4] = {0, 0, 1, 0}, up[4] = {0, 1, 0, 0}, p[4] = {1, 2, 3, 9};
  const double pi = 3.14159265358979;
  camera_basis b = make_camera_basis(d, up, static_cast<float>(pi / 2), 2, 2);
  EXPECT_NEAR(b.screen_distance, 1.0f, 1e-6);
  std::vector<ray_vector> dirs(4), origins(4);
  const float offset[2] = {0, 0};
  reset_render_random();
  make_primary_rays(b, whole_picture(2, 2), offset, p, 0.0f, dirs.data(), origins.data());
  const double r3 = 1 / std::sqrt(3.0);
  const double expected[4][3] = {{r3, r3, r3}, {0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)},
                                 {1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}, {0, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(dirs[k].x, expected[k][0], 1e-6) << k;
    EXPECT_NEAR(dirs[k].y, expected[k][1], 1e-6) << k;
    EXPECT_NEAR(dirs[k].z, expected[k][2], 1e-6) << k;
    EXPECT_EQ(origins[k].x, 1.0f);
    EXPECT_EQ(origins[k].w, 9.0f);
  }
  EXPECT_EQ(dirs[0].w, 0.0f);  // (D * f.w - y) + x = (0 + 1) - 1
  EXPECT_EQ(dirs[3].w, 0.0f);
  // Three shake draws per pixel, also without shake.
  EXPECT_EQ(render_random.jitter_rng_state, jitter_state_after(12));
}

TEST(Camera, ShakeMovesTheOriginsAndTilesMatchTheWholePicture) {
  const float d[4] = {0.3f, -0.2f, 1, 0}, up[4] = {0, 1, 0, 0}, p[4] = {0, 0, -5, 0};
  camera_basis b = make_camera_basis(d, up, 0.8f, 8, 6);
  const float offset[2] = {0.1f, -0.2f};
  // The tile of columns 4..7, rows 3..5 of an 8x6 picture sees what the whole picture sees there.
  std::vector<ray_vector> whole(48), tile(12), origins(48);
  make_primary_rays(b, whole_picture(8, 6), offset, p, 0.0f, whole.data(), origins.data());
  make_primary_rays(b, {4, 3, 4, 3, 8, 6}, offset, p, 0.0f, tile.data(), origins.data());
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      const ray_vector& a = tile[row * 4 + column];
      const ray_vector& w = whole[(row + 3) * 8 + column + 4];
      EXPECT_EQ(a.x, w.x);
      EXPECT_EQ(a.y, w.y);
      EXPECT_EQ(a.w, w.w);
    }
  // Shake: origin = p + 2 * shake * (sx, sy, sz), drawn z, y, x.
  reset_render_random();
  make_primary_rays(b, whole_picture(1, 1), offset, p, 0.5f, whole.data(), origins.data());
  reset_render_random();
  float sz = jitter_uniform(), sy = jitter_uniform(), sx = jitter_uniform();
  EXPECT_EQ(origins[0].x, 0 + 1.0f * sx);
  EXPECT_EQ(origins[0].y, 0 + 1.0f * sy);
  EXPECT_EQ(origins[0].z, -5 + 1.0f * sz);
}

TEST(Camera, OffsetsAtTheEndOfTheIntegerRangeDoNotWrap) {
  // Looking along +z with +y up, x grows towards -x and y towards -y. A tile far to
  // the right and below of its picture looks almost along -x and -y, never back.
  const float d[4] = {0, 0, 1, 0}, up[4] = {0, 1, 0, 0};
  camera_basis b = make_camera_basis(d, up, 1.0f, 4, 4);
  const picture_geometry far_tile = {2, 2, INT32_MAX, INT32_MAX, 4, 4};
  ray_vector r;
  primary_direction(b, far_tile, 1, 1, 0.0f, 0.0f, r);
  EXPECT_NEAR(r.x, -1 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(r.y, -1 / std::sqrt(2.0), 1e-6);
  EXPECT_GE(r.z, 0.0f);
}

TEST(Camera, UpParallelToTheViewLooksStraightAhead) {
  const float d[4] = {0, 0, 2, 0}, up[4] = {0, 0, 1, 0}, p[4] = {0, 0, 0, 0};
  camera_basis b = make_camera_basis(d, up, 1.0f, 4, 4);
  std::vector<ray_vector> dirs(16), origins(16);
  const float offset[2] = {0, 0};
  make_primary_rays(b, whole_picture(4, 4), offset, p, 0.0f, dirs.data(), origins.data());
  for (const ray_vector& r : dirs) EXPECT_EQ(r.z, 1.0f);
}

TEST(Camera, DepthOfFieldKeepsTheFocalPoint) {
  reset_render_random();
  float p[4] = {1, 2, 3, 7}, d[4] = {0, 0, 4, 5};
  apply_depth_of_field(p, d, 2.0f, 0.0f);  // no blur: nothing moves, nothing drawn
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(render_random.jitter_rng_state, rng_start_value);

  apply_depth_of_field(p, d, 2.0f, 0.5f);
  EXPECT_EQ(render_random.jitter_rng_state, jitter_state_after(12));
  EXPECT_NE(p[0], 1.0f);
  // The new ray still runs through the focal point (1, 2, 5) and is a unit vector.
  EXPECT_NEAR(p[0] + 2 * d[0], 1.0f, 1e-6);
  EXPECT_NEAR(p[1] + 2 * d[1], 2.0f, 1e-6);
  EXPECT_NEAR(p[2] + 2 * d[2], 5.0f, 1e-6);
  EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-6);
  EXPECT_EQ(p[3], 7.0f);
  EXPECT_EQ(d[3], 5.0f);

  // The camera sits on the line from the focal point through the lens point: the old
  // position moved by the blur times the sums of every third draw, z from the first.
  reset_render_random();
  float u[12];
  for (float& v : u) v = jitter_uniform();
  const double lens[3] = {1 + 0.5 * 0.25 * (u[2] + u[5] + u[8] + u[11]),
                          2 + 0.5 * 0.25 * (u[1] + u[4] + u[7] + u[10]),
                          3 + 0.5 * 0.25 * (u[0] + u[3] + u[6] + u[9])};
  reset_render_random();
  float q[4] = {1, 2, 3, 7}, e[4] = {0, 0, 4, 5};
  apply_depth_of_field(q, e, 2.0f, 0.5f);
  const double to_lens[3] = {lens[0] - 1, lens[1] - 2, lens[2] - 5};
  const double to_camera[3] = {q[0] - 1.0, q[1] - 2.0, q[2] - 5.0};
  for (int k = 0; k < 3; ++k) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    EXPECT_NEAR(to_lens[a] * to_camera[b] - to_lens[b] * to_camera[a], 0.0, 1e-6) << k;
  }
}

TEST(PictureAccumulation, ClampsSamplesAndAppliesGamma) {
  std::vector<float> sum(8, 0.0f);
  const std::vector<float> a = {2.0f, -1.0f, NAN, 0.5f, 0.25f, 0.25f, 1.0f, 3.0f};
  const std::vector<float> b = {1.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.75f, 0.0f, 0.0f};
  accumulate_sample(sum.data(), a.data(), 2);
  accumulate_sample(sum.data(), b.data(), 2);
  EXPECT_EQ(sum, (std::vector<float>{2.0f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f}));
  finish_picture(sum.data(), 2, 2, 2.0f);
  EXPECT_FLOAT_EQ(sum[0], 1.0f);
  EXPECT_FLOAT_EQ(sum[2], std::sqrt(0.25f));
  EXPECT_FLOAT_EQ(sum[3], 0.5f);  // alpha only divided
  EXPECT_FLOAT_EQ(sum[4], 0.5f);
  EXPECT_FLOAT_EQ(sum[7], 0.5f);
}
