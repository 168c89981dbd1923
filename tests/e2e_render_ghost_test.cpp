// sphere-render end to end in ghost mode: see-through pictures of tiny banks of
// every record layout, checked pixel by pixel against a computation of what
// each camera ray passes through, done here in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "render_test_scene.h"

using namespace render_test;

namespace {

// Two cells; the first sphere (the bank's defaults) is red beyond 1, so that
// scaled colours go past 1 where it is thickest.
const std::vector<std::vector<sphere>> ghost_cells = {
    {{0, 0, 0, 1, {1.5, 0.5, 0.25}, 0.5}, {0.5, 0.25, -0.5, 0.5, {0.25, 1, 0.75}, 0}},
    {{-1.25, -0.75, 1, 0.75, {0.5, 0.25, 1}, 0.25}}};

struct ghost_settings {
  int width = 32, height = 24;
  double field_of_view = 0.8;
  vec camera{0, 0, -5};
  int samples = 1;
  double gamma = 1;
};

parameters ghost_parameters(const ghost_settings& g) {
  parameters p = base_parameters();
  p["ghost"] = "1";
  p["pic_width"] = std::to_string(g.width);
  p["pic_height"] = std::to_string(g.height);
  p["antialias"] = std::to_string(g.samples);
  p["gamma"] = std::to_string(g.gamma);
  return p;
}

// The offsets of the ghost samples: the centre for one sample, otherwise (for
// counts other than 4) two steps of s -> s x 214013 + 2531011 from 12345 each,
// y from the first.
std::vector<std::array<double, 2>> ghost_offsets(int count) {
  if (count == 1) return {{0, 0}};
  std::vector<std::array<double, 2>> offsets;
  uint32_t s = 12345;
  auto next = [&s] {
    s = s * 214013u + 2531011u;
    return static_cast<double>(static_cast<float>(((s >> 16) & 0x7FFF) / 32767.0 - 0.5));
  };
  for (int i = 0; i < count; ++i) {
    double y = next();
    double x = next();
    offsets.push_back({x, y});
  }
  return offsets;
}

// The expected bytes of the ghost picture of `spheres` (with their colours):
// camera looking along +z with +y up, column i and row j looking through
// (-(i + ox - W/2), -(j + oy - H/2), D), D = min(W, H) / 2 / tan(fov / 2). Every
// sample adds to the ghost image of the samples before; each is scaled by its
// largest alpha, clamped to [0, 1] and averaged; gamma; alpha 255.
std::vector<std::array<double, 4>> expected_ghost(const ghost_settings& g,
                                                  const std::vector<sphere>& spheres) {
  const size_t n = static_cast<size_t>(g.width) * g.height;
  std::vector<std::array<double, 4>> ghost(n, {0, 0, 0, 0}), sum(n, {0, 0, 0, 0});
  const double D = std::min(g.width, g.height) / 2.0 / std::tan(g.field_of_view / 2);
  for (const auto& offset : ghost_offsets(g.samples)) {
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i) {
        const vec d = unit({-(i + offset[0] - g.width / 2.0), -(j + offset[1] - g.height / 2.0), D});
        std::array<double, 4>& px = ghost[static_cast<size_t>(j) * g.width + i];
        for (const sphere& s : spheres) {
          const vec oc = vec{s.x, s.y, s.z} - g.camera;
          const double b = dot(oc, d);
          const double h2 = s.radius * s.radius - (dot(oc, oc) - b * b);
          if (h2 <= 0) continue;
          const double inside = (b + std::sqrt(h2)) - std::max(b - std::sqrt(h2), 0.0);
          if (inside <= 0) continue;
          for (int c = 0; c < 3; ++c) px[c] += s.color[c] * inside;
          px[3] += inside;
        }
      }
    double m = 0;
    for (const auto& px : ghost) m = std::max(m, px[3]);
    if (m > 0.001)
      for (size_t p = 0; p < n; ++p)
        for (int c = 0; c < 4; ++c) sum[p][c] += std::clamp(ghost[p][c] / m, 0.0, 1.0);
  }
  for (auto& px : sum) {
    for (int c = 0; c < 3; ++c) px[c] = std::pow(px[c] / g.samples, 1 / g.gamma);
    px[3] = 1;
  }
  return sum;
}

// Every pixel within one step of the expected byte; returns the pixels that
// show something.
int expect_picture(const picture& got, const ghost_settings& g,
                   const std::vector<std::array<double, 4>>& expected) {
  EXPECT_EQ(got.width, g.width);
  EXPECT_EQ(got.height, g.height);
  int shown = 0;
  for (int row = 0; row < g.height; ++row)
    for (int column = 0; column < g.width; ++column) {
      const auto& want = expected[static_cast<size_t>(row) * g.width + column];
      const auto& have = got.at(column, row);
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(have[c], static_cast<int>(want[c] * 255), 1)
            << column << " " << row << " channel " << c;
      shown += have[0] + have[1] + have[2] > 0;
    }
  return shown;
}

// The test cells as a bank of the given layout holds them: without per-sphere
// radii every sphere has the first one's radius (and the cells enclose them so).
std::vector<std::vector<sphere>> ghost_cells_for(uint32_t flags) {
  std::vector<std::vector<sphere>> cells = ghost_cells;
  if (!(flags & bank_has_radius))
    for (auto& cell : cells)
      for (sphere& s : cell) s.radius = ghost_cells[0][0].radius;
  return cells;
}

// The spheres as the renderer places them, with the colours the flags give them.
std::vector<sphere> decoded_ghost_spheres(const std::string& bank, uint32_t flags) {
  std::vector<sphere> decoded = read_test_bank(bank);
  std::vector<sphere> written;
  for (const auto& cell : ghost_cells) written.insert(written.end(), cell.begin(), cell.end());
  for (size_t i = 0; i < decoded.size(); ++i)
    decoded[i].color = (flags & bank_has_color) ? written[i].color : written[0].color;
  return decoded;
}

}  // namespace

TEST(RenderGhost, EveryRecordLayoutMatchesTheReference) {
  render_folder f;
  ghost_settings g;
  for (uint32_t flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE(flags);
    write_test_bank(f.file("ghost.bank"), ghost_cells_for(flags), flags);
    write_text_file(f.file("banks.txt"), "ghost.bank\n");
    const std::vector<sphere> spheres = decoded_ghost_spheres(f.file("ghost.bank"), flags);
    run_result r = f.render(ghost_parameters(g));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // No progress lines in ghost mode; the report follows the picture.
    EXPECT_EQ(r.output.substr(0, 10), "GPU slice:") << r.output;
    std::optional<picture> got = read_picture(f.file("out.png"));
    ASSERT_TRUE(got);
    EXPECT_GT(expect_picture(*got, g, expected_ghost(g, spheres)), 100);
    // With every sphere red beyond 1, the red scaled by the largest alpha goes
    // past 1 where the spheres are thickest: it shows full, not wrapped around.
    if (!(flags & bank_has_color)) {
      int full_red = 0;
      for (const auto& px : got->pixels) full_red += px[0] == 255;
      EXPECT_GT(full_red, 0);
    }
  }
}

TEST(RenderGhost, SamplesCarryTheGhostImageOverAndSlicesDoNotMatter) {
  render_folder f;
  write_test_bank(f.file("ghost.bank"), ghost_cells, 7);
  write_text_file(f.file("banks.txt"), "ghost.bank\n");
  ghost_settings g;
  g.samples = 3;
  g.gamma = 2;
  const std::vector<sphere> spheres = decoded_ghost_spheres(f.file("ghost.bank"), 7);
  parameters p = ghost_parameters(g);
  ASSERT_EQ(f.render(p, "banks.txt", "whole.png").exit_code, 0);
  std::optional<picture> got = read_picture(f.file("whole.png"));
  ASSERT_TRUE(got);
  EXPECT_GT(expect_picture(*got, g, expected_ghost(g, spheres)), 100);
  p["cl_iter"] = "1";
  run_result r = f.render(p);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(f.file("out.png")), read_file(f.file("whole.png")));
}

TEST(RenderGhost, WithoutBanksThePictureIsOpaqueBlack) {
  render_folder f;
  write_text_file(f.file("banks.txt"), "");
  write_text_file(f.file("other.txt"), "missing.bank\n");
  for (const char* list : {"banks.txt", "other.txt"}) {
    ghost_settings g;
    run_result r = f.render(ghost_parameters(g), list);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::optional<picture> got = read_picture(f.file("out.png"));
    ASSERT_TRUE(got);
    for (const auto& px : got->pixels) EXPECT_EQ(px, (std::array<int, 4>{0, 0, 0, 255}));
  }
}

TEST(RenderGhost, PictureThatCannotBeWrittenEndsWith255) {
  render_folder f;
  write_test_bank(f.file("ghost.bank"), ghost_cells_for(0), 0);
  write_text_file(f.file("banks.txt"), "ghost.bank\n");
  run_result r = f.render(ghost_parameters(ghost_settings{}), "banks.txt", "no/such/folder/out.png");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.output.find("Could not open file no/such/folder/out.png for writing\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("GPU slice"), std::string::npos) << r.output;
}

// Ghost pictures are traced at once and hold three full-size images on the host
// and three on the device, beside the OpenCL runtime itself: one that cannot fit
// the run's 2 GiB of address space is refused before anything is set up or
// traced, with what it needs; one that fits still renders there.
TEST(RenderGhost, PicturesAreWeighedByWhatGhostModeHolds) {
  render_folder f;
  write_test_bank(f.file("ghost.bank"), ghost_cells, 7);
  write_text_file(f.file("banks.txt"), "ghost.bank\n");
  const program_limits two_gib{300, 2048ul << 20};
  ghost_settings big;
  big.width = big.height = 4000;
  const run_result refused = f.render(ghost_parameters(big), "banks.txt", "big.png", "0", two_gib);
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output,
            "Error: a picture of 4000 x 4000 pixels is too large: it needs 2489 MiB of memory, "
            "more than the 2048 MiB available.\n");
  EXPECT_FALSE(std::filesystem::exists(f.file("big.png")));

  ghost_settings fits;
  fits.width = 1000;
  fits.height = 750;
  const run_result r = f.render(ghost_parameters(fits), "banks.txt", "out.png", "0", two_gib);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::optional<picture> got = read_picture(f.file("out.png"));
  ASSERT_TRUE(got);
  EXPECT_GT(expect_picture(*got, fits, expected_ghost(fits, decoded_ghost_spheres(f.file("ghost.bank"), 7))),
            100000);
}
