// sphere-render end to end: how the normal pipeline reads the camera, the picture
// geometry, the ambience and the samples, checked by pictures that must agree.
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_scene.h"

using namespace render_test;

namespace {

parameters lit_parameters() {
  parameters p = base_parameters();
  p["lightsource"] = "2,2,-4,1,0";
  p["background_solid_color"] = "0.25,0.5,0.75,0.5";
  return p;
}

}  // namespace

TEST(RenderPipeline, CameraSettingsThatDescribeTheSameRaysGiveTheSamePicture) {
  render_folder f;
  write_lit_scene_bank(f);
  run_result r = f.render(lit_parameters(), "banks.txt", "whole.png");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> whole = read_picture(f.file("whole.png"));
  ASSERT_TRUE(whole);
  int covered = 0;
  for (const auto& px : whole->pixels) covered += px[3] == 255;
  ASSERT_GT(covered, 300);

  struct row {
    const char* what;
    parameters changes;
    std::string progress;
  } rows[] = {
      // No direction: aim from the camera position at the origin, (0, 0, 5, 0) in all.
      {"aim", {{"camera_direction", "0,0,0,0"}, {"camera_aim_position", "0,0,0,0"}}, "aa 0\n"},
      // A total smaller than the picture is raised to the picture.
      {"small total", {{"pic_width_total", "10"}, {"pic_height_total", "3"}}, "aa 0\n"},
      // Two samples, both at the pixel centre: their average is the single sample.
      {"two samples", {{"antialias", "2"}, {"aa_sharpness", "0"}}, "aa 0\naa 1\n"},
      // Depth of field only moves the camera from the second sample on.
      {"focus", {{"focus_distance", "4"}, {"focus_blur", "0.5"}}, "aa 0\n"},
  };
  for (const row& c : rows) {
    parameters p = lit_parameters();
    for (const auto& [name, value] : c.changes) p[name] = value;
    r = f.render(p);
    ASSERT_EQ(r.exit_code, 0) << c.what << r.output;
    EXPECT_EQ(r.output.substr(0, c.progress.size()), c.progress) << c.what;
    EXPECT_EQ(read_file(f.file("out.png")), read_file(f.file("whole.png"))) << c.what;
  }
  // With a second sample the blur shows.
  parameters p = lit_parameters();
  p["antialias"] = "2";
  p["aa_sharpness"] = "0";
  p["focus_distance"] = "4";
  p["focus_blur"] = "0.5";
  ASSERT_EQ(f.render(p).exit_code, 0);
  EXPECT_NE(read_file(f.file("out.png")), read_file(f.file("whole.png")));
}

TEST(RenderPipeline, TileOfALargerPictureMatchesThatPartOfIt) {
  render_folder f;
  write_lit_scene_bank(f);
  ASSERT_EQ(f.render(lit_parameters(), "banks.txt", "whole.png").exit_code, 0);
  std::optional<picture> whole = read_picture(f.file("whole.png"));
  ASSERT_TRUE(whole);

  // Columns 24..55 and rows 16..31 of the 64 x 64 picture.
  parameters p = lit_parameters();
  p["pic_width"] = "32";
  p["pic_height"] = "16";
  p["pic_width_offset"] = "24";
  p["pic_height_offset"] = "16";
  p["pic_width_total"] = "64";
  p["pic_height_total"] = "64";
  run_result r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> tile = read_picture(f.file("out.png"));
  ASSERT_TRUE(tile);
  ASSERT_EQ(tile->width, 32);
  ASSERT_EQ(tile->height, 16);
  int covered = 0;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 32; ++column) {
      EXPECT_EQ(tile->at(column, row), whole->at(column + 24, row + 16)) << column << " " << row;
      covered += tile->at(column, row)[3] == 255;
    }
  EXPECT_GT(covered, 100);
}

TEST(RenderPipeline, AmbienceByChannelAndGamma) {
  // No light reaches the eye (intensity 0, no specular light): a hit pixel shows
  // only its ambient term, ambience x sphere colour, then the gamma.
  render_folder f;
  write_test_bank(f.file("one.bank"), {{{0, 0, 0, 1, {0.75, 0.5, 0.25}}}}, bank_has_color);
  write_text_file(f.file("banks.txt"), "one.bank\n");
  parameters p = base_parameters();
  p["lightsource"] = "0,0,-5,0,0";
  p["material_specular"] = "0";
  p["material_ambience"] = "0";
  p["material_ambience_red"] = "1";
  p["material_ambience_green"] = "0.5";
  p["material_ambience_blue"] = "0.25";
  p["gamma"] = "2";
  run_result r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  const double expected[3] = {std::sqrt(0.75), std::sqrt(0.25), std::sqrt(0.0625)};
  const std::array<int, 4>& centre = got->at(32, 32);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], expected[k] * 255, 1) << k;
  EXPECT_EQ(centre[3], 255);
  EXPECT_EQ(got->at(0, 0), (std::array<int, 4>{0, 0, 0, 0}));

  // A single ambience value other than 0 is used for all three channels.
  p["material_ambience"] = "0.25";
  ASSERT_EQ(f.render(p).exit_code, 0);
  got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  const double single[3] = {std::sqrt(0.1875), std::sqrt(0.125), std::sqrt(0.0625)};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got->at(32, 32)[k], single[k] * 255, 1) << k;
}
