// Shading of hand-made hit records: one sphere of radius 1 at (0, 0, 5) seen along +z
// from the origin, so a primary ray down the axis hits at distance 4 with normal (0, 0, -1).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/shading.h"

namespace {

// The sphere's centre at z 5 minus its radius 1.
constexpr float hit_distance = 4.0f;

// Holds the shade_pixels buffers: one hit record, direction, origin and shadow point per pixel,
// and four image floats (RGBA) per pixel. The material's ambience of 0.2 per channel is the
// ambient term the tests add.
struct scene {
  std::vector<hit_record> hits;
  std::vector<ray_vector> directions, origins;
  std::vector<shadow_point> points;
  std::vector<float> image;
  std::vector<light_sample> lights;
  material_settings material{1.0f, 0.5f, 20.0f, {0.2f, 0.2f, 0.2f}};

  explicit scene(size_t pixels)
      : hits(pixels), directions(pixels, {0, 0, 1, 0}), origins(pixels, {0, 0, 0, 0}),
        points(pixels), image(4 * pixels, 0.0f) {}

  void set_hit(size_t pixel, float reflection, float weight = 1.0f,
               float r = 1.0f, float g = 0.5f, float b = 0.25f) {
    hits[pixel] = {ray_hit, hit_distance, weight, 1, {0, 0, 5}, 0, {r, g, b}, reflection};
  }
  // For a miss, the colour is the background and the last field carries its alpha; the image is
  // expected to receive both multiplied by weight.
  void set_miss(size_t pixel, float weight, float r, float g, float b, float a) {
    hits[pixel] = {ray_to_trace, no_hit_distance, weight, 1, {0, 0, 0}, 0, {r, g, b}, a};
  }
  void add_light(float x, float y, float z, float intensity, float falloff,
                 float r = 1.0f, float g = 1.0f, float b = 1.0f) {
    lights.push_back({{x, y, z}, 0.0f, intensity, falloff, {r, g, b}});
  }
  void shade(bool first, bool last, size_t first_light = 0, size_t group = ~size_t{0}) {
    // The sentinel group size means every light from first_light to the end.
    if (group == ~size_t{0}) group = lights.size() - first_light;
    shade_pixels(hits.data(), image.data(), directions.data(), origins.data(), points.data(),
                 lights.data() + first_light, static_cast<uint32_t>(group), 1,
                 static_cast<int32_t>(hits.size()), material, first, last);
  }
  float channel(size_t pixel, int c) const { return image[4 * pixel + c]; }
};

// Diffuse + specular of a light straight behind the camera on the axis, for a
// surface facing the camera: t = 1 and the mirrored light vector runs along the ray.
float head_on(float k, float weight, float color, float attenuation, float specular) {
  // For example, red with weight 1, colour 1, attenuation 1 and specular 0.5 gives 1.5, before
  // ambient.
  return attenuation * k * 1.0f * weight * color + specular;
}

}  // namespace

TEST(Shading, HeadOnLitHitGetsDiffuseSpecularAndAmbient) {
  scene s(1);
  s.set_hit(0, 0.0f);
  s.add_light(0, 0, 2, 1.0f, 0.0f);  // falloff 0: attenuation exactly 1
  // Red comes to 1 diffuse + 0.5 specular + 0.2 ambient = 1.7, the value later tests reuse.
  // Reflection 0 finishes the ray.
  s.shade(true, true);
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(s.channel(0, c), head_on(1, 1, colour[c], 1, 0.5f) + 0.2f * colour[c], 1e-5);
  EXPECT_FLOAT_EQ(s.channel(0, 3), 1.0f);
  EXPECT_EQ(s.hits[0].state, ray_finished);
}

TEST(Shading, AttenuationAndLightColour) {
  struct row {
    float light_z, intensity, falloff;
    float expected_attenuation;
  };
  // The hit point sits at 4 * 0.99999 along the axis.
  const float x = hit_distance * 0.99999f;
  // The rows fit attenuation = intensity / (d^falloff * 0.99999 + 0.00001) for a light at distance
  // d from the hit point. For example, d 2 and falloff 2 give 1 / (4 * 0.99999 + 0.00001).
  const row rows[] = {
      {x - 1.0f, 1.0f, 2.0f, 1.0f},  // distance 1, falloff 2: 1 / (0.99999 + 0.00001)
      {x - 2.0f, 1.0f, 2.0f, 1.0f / (4.0f * 0.99999f + 0.00001f)},
      {x - 2.0f, 3.0f, 1.0f, 3.0f / (2.0f * 0.99999f + 0.00001f)},
  };
  for (const row& r : rows) {
    scene s(1);
    s.material.ambience[0] = s.material.ambience[1] = s.material.ambience[2] = 0.0f;
    s.set_hit(0, 0.0f);
    s.add_light(0, 0, r.light_z, r.intensity, r.falloff, 0.5f, 1.0f, 0.0f);
    s.shade(true, true);
    // The specular term is neither attenuated nor coloured by the sphere.
    EXPECT_NEAR(s.channel(0, 0), 0.5f * (r.expected_attenuation * 1.0f + 0.5f * r.intensity), 1e-4)
        << r.light_z;
    EXPECT_NEAR(s.channel(0, 1), 1.0f * (r.expected_attenuation * 0.5f + 0.5f * r.intensity), 1e-4);
    // The light has no blue, so blue stays zero whatever the sphere's colour.
    EXPECT_NEAR(s.channel(0, 2), 0.0f, 1e-7);
  }
}

TEST(Shading, LightBehindTheSurfaceGivesNoDiffuse) {
  scene s(1);
  s.material.ambience[0] = s.material.ambience[1] = s.material.ambience[2] = 0.0f;
  s.material.specular = 0.0f;
  s.set_hit(0, 0.0f);
  s.add_light(0, 0, 10, 1.0f, 0.0f);  // beyond the sphere: t = -1
  s.shade(true, true);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.channel(0, c), 0.0f);
  // Alpha is still written even though the light adds nothing.
  EXPECT_EQ(s.channel(0, 3), 1.0f);
}

TEST(Shading, BlockedSamplesGiveOnlyAmbientAndMasksAreCleared) {
  scene s(1);
  s.set_hit(0, 0.0f);
  s.add_light(0, 0, 2, 1.0f, 0.0f);
  s.add_light(0, 0, 1, 1.0f, 0.0f);
  // Bit n of the mask blocks light sample n. 0x3 blocks both, leaving ambient 0.2 times the colour
  // (1, 0.5, 0.25).
  s.points[0].mask = 0x3;
  s.shade(true, true);
  EXPECT_NEAR(s.channel(0, 0), 0.2f, 1e-6);
  EXPECT_NEAR(s.channel(0, 1), 0.1f, 1e-6);
  EXPECT_NEAR(s.channel(0, 2), 0.05f, 1e-6);
  EXPECT_EQ(s.channel(0, 3), 1.0f);
  // Shading must clear the mask so the next pass starts unblocked.
  EXPECT_EQ(s.points[0].mask, 0u);

  // Only bit 1 set: the first sample still lights the point.
  scene t(1);
  t.set_hit(0, 0.0f);
  t.add_light(0, 0, 2, 1.0f, 0.0f);
  t.add_light(0, 0, 1, 1.0f, 0.0f);
  t.points[0].mask = 0x2;
  t.shade(true, true);
  // Sample 0 at z 2 is unblocked and gives the full 1.7 in red.
  EXPECT_NEAR(t.channel(0, 0), head_on(1, 1, 1.0f, 1, 0.5f) + 0.2f, 1e-5);
}

TEST(Shading, ShadowPointsFollowTheHitPixelsInOrder) {
  // Pixels: hit, miss, hit. The second hit uses shadow point 1, not 2.
  scene s(3);
  s.set_hit(0, 0.0f);
  s.set_miss(1, 1.0f, 0, 0, 0, 0);
  s.set_hit(2, 0.0f);
  s.add_light(0, 0, 2, 1.0f, 0.0f);
  // Shadow point 1 blocks the light, so pixel 2, the second hit, gets ambient 0.2 only, while
  // pixel 0 gets 1.7.
  s.points[1].mask = 1;
  s.shade(true, true);
  EXPECT_NEAR(s.channel(0, 0), 1.7f, 1e-5);
  EXPECT_NEAR(s.channel(2, 0), 0.2f, 1e-6);
}

TEST(Shading, MissesAddWeightedBackgroundInTheFirstGroupOnly) {
  scene s(2);
  s.set_miss(0, 0.5f, 0.2f, 0.4f, 0.6f, 1.0f);
  s.set_miss(1, 0.5f, 0.2f, 0.4f, 0.6f, 1.0f);
  s.add_light(0, 0, 2, 1.0f, 0.0f);
  s.shade(true, false);
  // Weight 0.5 times the background (0.2, 0.4, 0.6) and alpha 1.
  const float expected[4] = {0.1f, 0.2f, 0.3f, 0.5f};
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(s.channel(0, c), expected[c]);
  // A miss is finished even though this call is not the last group.
  EXPECT_EQ(s.hits[0].state, ray_finished);

  s.hits[1].state = ray_to_trace;
  std::fill(s.image.begin(), s.image.end(), 0.0f);
  // A later group adds no background but still finishes the miss.
  s.shade(false, true);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.channel(1, c), 0.0f);
  EXPECT_EQ(s.hits[1].state, ray_finished);
}

TEST(Shading, TwoGroupsAddAlphaTwiceAndAmbientOnce) {
  scene s(1);
  s.set_hit(0, 0.0f);
  // Thirty-three samples of intensity 1/33, shaded as a group of 32 and then a group of one.
  for (int k = 0; k < 33; ++k) s.add_light(0, 0, 2, 1.0f / 33, 0.0f);
  s.shade(true, false, 0, 32);
  EXPECT_EQ(s.hits[0].state, ray_hit);  // not last: the ray stays as it is
  s.shade(false, true, 32, 1);
  // All 33 samples together light it like one light of intensity 1.
  EXPECT_NEAR(s.channel(0, 0), 1.7f, 1e-4);
  // Each group adds alpha 1, so two groups give 2, while ambient is added only once.
  EXPECT_EQ(s.channel(0, 3), 2.0f);
  EXPECT_EQ(s.hits[0].state, ray_finished);
}

TEST(Shading, ReflectionThresholdAndReflectedRay) {
  struct row {
    float reflection;
    bool reflects;
  };
  // 0.04 stays below the reflection threshold and 0.05 reaches it. NaN is expected to finish the
  // ray like a surface that does not reflect.
  for (row r : {row{0.04f, false}, row{0.05f, true}, row{1.0f, true}, row{NAN, false}}) {
    scene s(1);
    s.set_hit(0, r.reflection, 0.5f);
    s.directions[0] = {0.6f, 0.0f, 0.8f, 7.0f};
    // The hit point is X * (0.6, 0, 0.8) with X = 4 * 0.99999. A centre at x 0.6X and z 5 makes
    // the normal (0, 0, -1).
    s.hits[0].center[0] = 4.0f * 0.99999f * 0.6f;  // the centre straight behind the hit point
    s.add_light(0, 0, -100, 1.0f, 0.0f);
    s.shade(true, true);
    if (!r.reflects) {
      EXPECT_EQ(s.hits[0].state, ray_finished) << r.reflection;
      continue;
    }
    const hit_record& h = s.hits[0];
    EXPECT_EQ(h.state, ray_to_trace);
    EXPECT_EQ(h.distance, no_hit_distance);
    // The new ray carries weight times reflection; for example, 0.5 * 0.05 = 0.025.
    EXPECT_FLOAT_EQ(h.weight, 0.5f * r.reflection);
    EXPECT_EQ(h.primary, 1u);
    const float X = hit_distance * 0.99999f;
    EXPECT_FLOAT_EQ(s.origins[0].x, X * 0.6f);
    EXPECT_FLOAT_EQ(s.origins[0].z, X * 0.8f);
    // Origin w holds the hit distance. Direction w, 7 on input, must come back 0.
    EXPECT_EQ(s.origins[0].w, hit_distance);
    // Normal (0, 0, -1): the z component flips.
    EXPECT_FLOAT_EQ(s.directions[0].x, 0.6f);
    EXPECT_FLOAT_EQ(s.directions[0].z, -0.8f);
    EXPECT_EQ(s.directions[0].w, 0.0f);
  }
}

TEST(Shading, FullMirrorGetsOnlySpecular) {
  scene s(1);
  s.set_hit(0, 1.0f);
  s.add_light(0, 0, 2, 1.0f, 0.0f);
  s.shade(true, true);
  // Reflection 1 leaves no diffuse or ambient, only 0.5 specular in each channel. The weight stays
  // 1 * 1.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.channel(0, c), 0.5f, 1e-6);
  EXPECT_EQ(s.hits[0].state, ray_to_trace);
  EXPECT_EQ(s.hits[0].weight, 1.0f);
}

TEST(Shading, FinishedPixelsAreLeftAlone) {
  scene s(1);
  s.set_hit(0, 0.0f);
  s.hits[0].state = ray_finished;
  s.add_light(0, 0, 2, 1.0f, 0.0f);
  s.points[0].mask = 5;
  s.shade(true, true);
  // A finished pixel gains nothing, and its mask of 5 is left as it was rather than cleared.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(s.channel(0, c), 0.0f);
  EXPECT_EQ(s.points[0].mask, 5u);
}
