// sphere-render end to end: rendered pictures against an independent reference.
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_scene.h"

using namespace render_test;

namespace {

// Compares every unambiguous pixel with the reference, within one byte per channel.
// Returns how many pixels were compared.
int compare_with_reference(const picture& got, const reference_scene& scene,
                           int* shadowed = nullptr, int* hits = nullptr) {
  reference_tracer tracer(scene);
  int compared = 0, shown = 0;
  for (int row = 0; row < scene.height; ++row)
    for (int column = 0; column < scene.width; ++column) {
      reference_pixel p = tracer.trace_pixel(column, row);
      if (p.ambiguous) continue;
      ++compared;
      if (shadowed && p.hit && p.shadowed) ++*shadowed;
      if (hits && p.hit) ++*hits;
      std::array<int, 4> want = tracer.expected_bytes(p);
      const std::array<int, 4>& have = got.at(column, row);
      bool close = true;
      for (int k = 0; k < 4; ++k) close = close && std::abs(want[k] - have[k]) <= 1;
      if (!close && shown++ < 5)
        ADD_FAILURE() << "pixel (" << column << ", " << row << "): want " << want[0] << " "
                      << want[1] << " " << want[2] << " " << want[3] << ", have " << have[0] << " "
                      << have[1] << " " << have[2] << " " << have[3];
    }
  return compared;
}

// A big sphere, a small one between it and the light (casting a shadow on it),
// in two cells of one bank with per-sphere colours, radii and reflections.
std::vector<std::vector<sphere>> lit_cells() {
  return {{{0, 0, 0, 1, {0.75, 0.5, 0.25}, 0}},
          {{0.625, 0.625, -1.3125, 0.25, {0.25, 0.75, 0.5}, 0}}};
}

}  // namespace

TEST(RenderPicture, LitSpheresWithShadowMatchTheReference) {
  render_folder f;
  write_test_bank(f.file("scene.bank"), lit_cells(),
                  bank_has_color | bank_has_radius | bank_has_reflection);
  write_text_file(f.file("banks.txt"), "scene.bank\n");
  reference_scene scene;
  for (const auto& cell : lit_cells()) scene.spheres.push_back(cell.front());
  scene.lights.push_back({{2, 2, -4}});
  scene.diffusion = 0.5;
  scene.specular = 0.25;
  scene.ambience = 0.125;
  scene.background = {0.25, 0.5, 0.75, 0.5};
  // One sample, and 33 samples of a third of the light each in two groups of 32
  // and 1 (radius 0: all at the light), light the spheres alike.
  for (const char* diffusion : {"0,1", "0,33"}) {
    parameters p = base_parameters();
    p["lightsource"] = "2,2,-4,1,0";
    p["light_diffusion"] = diffusion;
    p["material_diffusion"] = "0.5";
    p["material_specular"] = "0.25";
    p["material_ambience"] = "0.125";
    p["background_solid_color"] = "0.25,0.5,0.75,0.5";
    run_result r = f.render(p);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::optional<picture> got = read_picture(f.file("out.png"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, 64);
    ASSERT_EQ(got->height, 64);
    int shadowed = 0, hits = 0;
    int compared = compare_with_reference(*got, scene, &shadowed, &hits);
    EXPECT_GT(compared, 64 * 64 * 9 / 10) << diffusion;
    EXPECT_GT(hits, 300);
    EXPECT_GT(shadowed, 10);  // the shadow of the small sphere was checked too
    // The job ends with the timer report.
    EXPECT_EQ(r.output.substr(0, 5), "aa 0\n") << r.output;
    EXPECT_NE(r.output.find("\nGPU slice:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - 5), " sec\n") << r.output;
  }
}

TEST(RenderPicture, WithoutLightSamplesThePictureStaysEmpty) {
  render_folder f;
  write_test_bank(f.file("scene.bank"), lit_cells(), bank_has_color | bank_has_radius);
  write_text_file(f.file("banks.txt"), "scene.bank\n");
  parameters p = base_parameters();
  p["light_diffusion"] = "0,0";
  p["background_solid_color"] = "1,1,1,1";
  ASSERT_EQ(f.render(p).exit_code, 0);
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  for (const auto& px : got->pixels) EXPECT_EQ(px, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(RenderPicture, MirrorReflectsItsNeighbourAndTheBackground) {
  // A half mirror in the middle and an orange sphere beside the camera that the
  // mirror shows; two banks, the orange one without per-sphere values.
  const std::vector<std::vector<sphere>> mirror = {{{0, 0, 0, 1, {0.5, 0.5, 0.5}, 0.5}}};
  const std::vector<std::vector<sphere>> orange = {{{1.5, 0.5, -2.5, 0.75, {1, 0.5, 0}, 0}}};
  render_folder f;
  write_test_bank(f.file("mirror.bank"), mirror, bank_has_color | bank_has_reflection);
  write_test_bank(f.file("orange.bank"), orange, 0);
  write_text_file(f.file("banks.txt"), "mirror.bank\norange.bank;0;0;0;0,1\n");
  parameters p = base_parameters();
  p["lightsource"] = "-3,3,-6,1,0";
  p["max_recursion"] = "2";
  p["material_specular"] = "0";
  p["background_solid_color"] = "0,0,0.5,1";
  run_result r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);

  reference_scene scene;
  scene.spheres = {mirror[0][0], orange[0][0]};
  scene.lights.push_back({{-3, 3, -6}});
  scene.max_recursion = 2;
  scene.specular = 0;
  scene.background = {0, 0, 0.5, 1};
  EXPECT_GT(compare_with_reference(*got, scene), 64 * 64 * 8 / 10);
}

TEST(RenderPicture, EverySlicingGivesTheSamePicture) {
  // 6 cells of 1 to 6 spheres (21 in all), cut by cl_iter at, across and beyond
  // cell boundaries.
  std::vector<std::vector<sphere>> cells;
  for (int c = 0; c < 6; ++c) {
    std::vector<sphere> cell;
    for (int s = 0; s <= c; ++s)
      cell.push_back({-1.25 + 0.5 * c,
                      -1.25 + 0.5 * s,
                      0.25 * s,
                      0.25 + 0.03125 * s,
                      {0.25 * (s % 4), 0.5, 1 - 0.125 * c},
                      0.0625 * s});
    cells.push_back(cell);
  }
  render_folder f;
  write_test_bank(f.file("grid.bank"), cells,
                  bank_has_color | bank_has_radius | bank_has_reflection);
  write_text_file(f.file("banks.txt"), "grid.bank\n");
  parameters p = base_parameters();
  p["lightsource"] = "-2,3,-5,1,0";
  p["max_recursion"] = "2";
  std::string first;
  for (const char* slice : {"0", "1", "2", "3", "6", "7", "20", "21", "-1"}) {
    p["cl_iter"] = slice;
    run_result r = f.render(p);
    ASSERT_EQ(r.exit_code, 0) << slice << r.output;
    std::string png = read_file(f.file("out.png"));
    if (first.empty()) {
      first = png;
      // Not an empty picture: most spheres are in view.
      std::optional<picture> got = read_picture(f.file("out.png"));
      ASSERT_TRUE(got);
      int covered = 0;
      for (const auto& px : got->pixels) covered += px[3] == 255;
      EXPECT_GT(covered, 500);
    } else {
      EXPECT_EQ(png, first) << "cl_iter " << slice;
    }
  }
}

TEST(RenderPicture, BackgroundKindsAtGivenPixels) {
  // Every ray misses (the bank holds one sphere behind the camera). The camera looks
  // along +x with +z up, so the gradient changes from row to row.
  render_folder f;
  write_test_bank(f.file("behind.bank"), {{{-10, 0, 0, 1}}}, 0);
  write_text_file(f.file("banks.txt"), "behind.bank\n");
  parameters p = base_parameters();
  p["camera_position"] = "0,0,0,0";
  p["camera_direction"] = "1,0,0,0";
  p["camera_up"] = "0,0,1,0";

  // Gradient, chosen in the scene settings file (whose values are lower-cased).
  write_text_file(f.file("scene.txt"), "Background_Type  Gradient\n");
  run_result r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  const double D = 32 / std::tan(0.4);
  for (int row : {0, 5, 20, 32, 50, 63}) {
    for (int column : {0, 31, 63}) {
      // Ray (D, -(column - 32), -(row - 32)): up is +z, right is -y.
      double y = -(column - 32.0), z = -(row - 32.0);
      double t = 2 * z / std::sqrt(D * D + y * y + z * z);
      double rgb[3];
      if (t > 1) {
        double a = t - 1;
        rgb[0] = a * 78 / 255, rgb[1] = a * 49 / 255, rgb[2] = a * 44 / 255;
      } else {
        double q = 1 - t;
        rgb[0] = t * 238 / 255 + q * 44 / 255;
        rgb[1] = t * 238 / 255 + q * 106 / 255;
        rgb[2] = t + q * 194 / 255;
      }
      const std::array<int, 4>& have = got->at(column, row);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(have[k], static_cast<int>(std::clamp(rgb[k], 0.0, 1.0) * 255), 1)
            << row << " " << column << " " << k;
      EXPECT_NEAR(have[3], 255, 1);  // a + q in single precision
    }
  }

  // The GPU background kernel of the same gradient gives the same picture.
  const std::string cpu_gradient = read_file(f.file("out.png"));
  write_text_file(f.file("scene.txt"),
                  "background_type opencl\nbackground_opencl background_gradient.cl\n");
  r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(f.file("out.png")), cpu_gradient);

  // Solid colour from the parameter file; the XML text is not lower-cased, so a
  // capitalised kind there is no kind and gives the solid colour.
  write_text_file(f.file("scene.txt"), "");
  p["background_type"] = "Gradient";
  p["background_solid_color"] = "0.2,0.4,0.6,0.8";
  r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  for (const auto& px : got->pixels) {
    EXPECT_NEAR(px[0], 51, 1);
    EXPECT_NEAR(px[1], 102, 1);
    EXPECT_NEAR(px[2], 153, 1);
    EXPECT_NEAR(px[3], 204, 1);
  }
}

TEST(RenderPicture, GeneratedBankCoverageAndSlicing) {
  render_folder f;
  const std::string examples = std::string(SOURCE_DIR) + "/examples/";
  run_result g = run_program(IFS_GENERATE_PATH,
                             {"bankv3", examples + "sierpinski.ifs", "gen.bank",
                              examples + "scene.txt", "5000", "0", "1", "0"},
                             f.folder.path());
  ASSERT_EQ(g.exit_code, 0) << g.output;
  write_text_file(f.file("banks.txt"), "gen.bank\n");

  // Which pixels the spheres cover: opaque there, transparent background elsewhere.
  reference_scene scene;
  scene.spheres = read_test_bank(f.file("gen.bank"));
  ASSERT_GT(scene.spheres.size(), 1000u);
  scene.margin = 1e-4;
  reference_tracer tracer(scene);
  std::vector<reference_pixel> expected;
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column) expected.push_back(tracer.trace_pixel(column, row));

  parameters p = base_parameters();
  std::string first;
  for (const char* slice : {"0", "1000", "4097", "-5"}) {
    p["cl_iter"] = slice;
    run_result r = f.render(p);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string png = read_file(f.file("out.png"));
    if (!first.empty()) {
      EXPECT_EQ(png, first) << "cl_iter " << slice;
      continue;
    }
    first = png;
    std::optional<picture> got = read_picture(f.file("out.png"));
    ASSERT_TRUE(got);
    int covered = 0, compared = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
      if (expected[k].ambiguous) continue;
      ++compared;
      covered += expected[k].hit;
      EXPECT_EQ(got->pixels[k][3], expected[k].hit ? 255 : 0) << "pixel " << k;
    }
    EXPECT_GT(compared, 64 * 64 * 9 / 10);
    EXPECT_GT(covered, 200);
  }
}
