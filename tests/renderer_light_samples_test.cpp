// Lights split into light samples, jittered by their radius.
#include <gtest/gtest.h>

#include "common/parameter_table.h"
#include "renderer/config/parameter_store.h"
#include "renderer/light_samples.h"
#include "renderer/renderer_state.h"
#include "renderer/render_random.h"
#include "test_support.h"

TEST(LightSamples, FirstSampleKeepsOneRecordPerLightAtItsPosition) {
  const std::vector<light_source> lights = {
      {{1, 2, 3}, 3.0f, 2.0f, {1, 0.5f, 0.25f}, 1.0f, 3},
      {{-1, 0, 0}, 1.0f, 0.0f, {0, 1, 0}, 5.0f, 0},   // no samples
      {{0, 0, 9}, 2.0f, 1.0f, {1, 1, 1}, 0.5f, -2},   // no samples
      {{4, 4, 4}, 1.0f, 0.0f, {0, 0, 1}, 0.0f, 1},
  };
  reset_render_random();
  std::vector<light_sample> first = make_light_samples(lights, 0);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].position[0], 1.0f);
  EXPECT_EQ(first[0].position[2], 3.0f);
  EXPECT_FLOAT_EQ(first[0].intensity, 1.0f);  // 3 split over 3 samples
  EXPECT_EQ(first[0].falloff, 2.0f);
  EXPECT_EQ(first[0].color[1], 0.5f);
  EXPECT_EQ(first[3].position[0], 4.0f);

  // The other two samples of the first light moved by gaussian draws x, y, z times the radius.
  reset_render_random();
  for (int j = 1; j <= 2; ++j)
    for (int k = 0; k < 3; ++k) {
      float expected = static_cast<float>(1 + k) + static_cast<float>(gaussian_random()) * 1.0f;
      EXPECT_EQ(first[j].position[k], expected) << j << " " << k;
    }

  // A later sample moves every record (a radius of 0 keeps it in place).
  std::vector<light_sample> later = make_light_samples(lights, 1);
  ASSERT_EQ(later.size(), 4u);
  EXPECT_NE(later[0].position[0], 1.0f);
  EXPECT_EQ(later[3].position[0], 4.0f);
}

TEST(LightSamples, ReadFromTheParameters) {
  temp_folder folder;
  // No lightsource: one white light at the origin, intensity 1, falloff 0.
  reset_renderer_globals();
  define_builtin_parameters(0);
  std::vector<light_source> lights = read_light_sources();
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].position[0], 0.0f);
  EXPECT_EQ(lights[0].intensity, 1.0f);
  EXPECT_EQ(lights[0].color[2], 1.0f);
  EXPECT_EQ(lights[0].sample_count, 1);

  // Two lights, one colour: the second light is black; diffusion 0.5 alone is one sample.
  write_text_file(folder.file("p.xml"),
                  "<param><lightsource>1,2,3,4,5</lightsource><lightsource>6,7,8</lightsource>"
                  "<light_color>0.5,0.25,1</light_color><light_diffusion>0.5</light_diffusion>"
                  "<light_diffusion>2,7</light_diffusion></param>");
  reset_renderer_globals();
  define_builtin_parameters(0);
  ASSERT_TRUE(read_param_xml(folder.file("p.xml")));
  lights = read_light_sources();
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].falloff, 5.0f);
  EXPECT_EQ(lights[0].color[1], 0.25f);
  EXPECT_EQ(lights[0].radius, 0.5f);
  EXPECT_EQ(lights[0].sample_count, 1);
  EXPECT_EQ(lights[1].intensity, 1.0f);  // a three-value light keeps intensity 1
  EXPECT_EQ(lights[1].falloff, 0.0f);
  EXPECT_EQ(lights[1].color[0], 0.0f);
  EXPECT_EQ(lights[1].sample_count, 7);
  reset_renderer_globals();
}
