// sphere-render end to end with colour sources: a picture with a hue,
// saturation or value source differs from the one without it exactly at the
// pixels whose surface can see the source, decided here in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_scene.h"

using namespace render_test;

namespace {

// A big sphere and a small one in front of it that hides part of it from the source.
const std::vector<sphere>& scene_spheres = lit_scene_spheres();
const vec source_at{1.5, 1.5, -2.5};

// No specular light: every colour stays below 1, so a change always shows.
parameters scene_parameters() {
  parameters p = base_parameters();
  p["lightsource"] = "2,2,-4,1,0";
  p["material_specular"] = "0";
  return p;
}

enum class seen { not_hit, hidden, sees, unsure };

// Whether the surface that pixel (column, row) shows can see the source.
seen source_sees_pixel(const reference_scene& scene, int column, int row) {
  const vec d = reference_tracer(scene).primary_direction(column, row);
  const double margin = 0.01;
  double best = 1e30;
  const sphere* hit = nullptr;
  bool unsure = false;
  for (const sphere& s : scene_spheres) {
    const vec oc = vec{s.x, s.y, s.z} - scene.camera;
    const double b = dot(oc, d);
    const double miss = std::sqrt(std::max(dot(oc, oc) - b * b, 0.0));
    if (std::fabs(miss - s.radius) < margin) unsure = true;
    if (miss >= s.radius) continue;
    const double t = b - std::sqrt(s.radius * s.radius - miss * miss);
    if (t > 0 && t < best) best = t, hit = &s;
  }
  if (unsure) return seen::unsure;
  if (!hit) return seen::not_hit;
  const vec x = scene.camera + d * best;
  const vec n = unit(x - vec{hit->x, hit->y, hit->z});
  vec to = source_at - x;
  const double length = std::sqrt(dot(to, to));
  to = to * (1 / length);
  const double facing = dot(to, n);
  if (std::fabs(facing) < margin) return seen::unsure;
  bool hidden = facing < 0;
  for (const sphere& s : scene_spheres) {
    if (&s == hit) continue;
    const vec c{s.x, s.y, s.z};
    const double along = std::clamp(dot(c - x, to), 0.0, length);
    const vec closest = x + to * along - c;
    const double miss = std::sqrt(dot(closest, closest));
    if (std::fabs(miss - s.radius) < margin) return seen::unsure;
    if (miss < s.radius) hidden = true;
  }
  return hidden ? seen::hidden : seen::sees;
}

}  // namespace

TEST(RenderColourSources, EachSourceChangesExactlyWhatItSees) {
  render_folder f;
  write_lit_scene_bank(f);
  run_result r = f.render(scene_parameters(), "banks.txt", "plain.png");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> plain = read_picture(f.file("plain.png"));
  ASSERT_TRUE(plain);

  reference_scene scene;
  const std::string at = "1.5,1.5,-2.5,";
  struct row {
    const char* key;
    std::string value;
  } rows[] = {
      {"huesource", at + "2,0"},          // turn the hue by 2 radians
      {"saturationsource", at + "0,0"},   // remove all colour
      {"valuesource", at + "0.5,0"},      // halve the brightness
  };
  for (const row& c : rows) {
    parameters p = scene_parameters();
    p[c.key] = c.value;
    r = f.render(p);
    ASSERT_EQ(r.exit_code, 0) << c.key << r.output;
    std::optional<picture> got = read_picture(f.file("out.png"));
    ASSERT_TRUE(got);
    int changed = 0, kept = 0;
    for (int row = 0; row < 64; ++row)
      for (int column = 0; column < 64; ++column) {
        const seen s = source_sees_pixel(scene, column, row);
        if (s == seen::unsure) continue;
        const auto& before = plain->at(column, row);
        const auto& after = got->at(column, row);
        EXPECT_EQ(after[3], before[3]) << c.key << " " << column << " " << row;
        if (s == seen::sees) {
          EXPECT_NE(after, before) << c.key << " " << column << " " << row;
          ++changed;
        } else {
          EXPECT_EQ(after, before) << c.key << " " << column << " " << row;
          kept += s == seen::hidden;
        }
      }
    EXPECT_GT(changed, 200) << c.key;
    EXPECT_GT(kept, 200) << c.key;  // hit pixels the source cannot see
  }
}

TEST(RenderColourSources, WithoutARayPassTheSourcesHaveNothingToChange) {
  render_folder f;
  write_lit_scene_bank(f);
  parameters p = scene_parameters();
  p["max_recursion"] = "0";
  run_result r = f.render(p, "banks.txt", "plain.png");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  p["valuesource"] = "1.5,1.5,-2.5,0.5,0";
  p["huesource"] = "0,0,-5,1,1";
  r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(f.file("out.png")), read_file(f.file("plain.png")));
}
