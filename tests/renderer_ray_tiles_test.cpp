// Tracing a picture in bands of rows: the bands' sizes, and pictures traced in
// small bands byte for byte equal to the same picture traced at once.
#include <gtest/gtest.h>

#include "render_test_scene.h"
#include "renderer/ray_tiles.h"
#include "renderer/render_job.h"
#include "renderer_gpu_fixture.h"

namespace {

TEST(RayTiles, BandsHoldWholeRowsInGroupsOfEight) {
  struct { int32_t width, height; size_t limit; int32_t rows; } cases[] = {
      {37, 23, 1, 1},          // a row wider than the limit is still one band row
      {37, 23, 111, 3},        // fewer than 8 rows: as many as fit
      {37, 23, 37 * 9 + 5, 8}, // 9 rows fit: whole groups of 8
      {37, 23, 37 * 17, 16},
      {37, 23, 1u << 22, 23},  // never more than the picture
      {16384, 16384, size_t{1} << 22, 256},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tile_rows(c.width, c.height, c.limit), c.rows) << c.width << " " << c.limit;
  // The picture plus the largest band: 16 bytes a pixel, 192 a ray of the band.
  EXPECT_EQ(picture_memory_bytes(37, 23, 111), 37u * 23 * 16 + 111u * 192);
  EXPECT_EQ(picture_memory_bytes(16384, 16384, size_t{1} << 22),
            16384ull * 16384 * 16 + (1ull << 22) * 192);
}

// Bands of 1, 3, 8 and 16 rows against the whole picture at once, for every
// slicing of the bank: random offsets, camera shake, depth of field, jittered
// lights in two groups, mirrors over two passes, a tile of a larger picture, and
// colour sources (whose rays are made anew with draws of their own).
TEST(RayTiles, BandedPicturesEqualTheWholePicture) {
  using namespace render_test;
  kernel_folder folder;
  std::vector<std::vector<sphere>> cells;
  for (int c = 0; c < 5; ++c) {
    std::vector<sphere> cell;
    for (int s = 0; s <= c; ++s)
      cell.push_back({-1.0 + 0.5 * c, -1.0 + 0.5 * s, 0.25 * s, 0.25 + 0.03125 * s,
                      {0.25 * (s % 4), 0.5, 1 - 0.125 * c}, 0.1875 * s});
    cells.push_back(cell);
  }
  write_test_bank(folder.file("grid.bank"), cells,
                  bank_has_color | bank_has_radius | bank_has_reflection);
  write_text_file(folder.file("banks.txt"), "grid.bank\n");
  const std::string settings =
      "pic_width 37\npic_height 23\npic_height_total 40\npic_height_offset 9\n"
      "camera_position 0,0,-5,0\ncamera_direction 0,0,1,0\ncamera_up 0,1,0,0\n"
      "field_of_view 0.8\nantialias 2\naa_sharpness 1\ncamera_shake 0.01\n"
      "focus_distance 5\nfocus_blur 0.05\nmax_recursion 2\nbackground_type gradient\n"
      "lightsource -2,3,-5,1,0\nlight_diffusion 0.25,30\n"
      "lightsource 2,1,-4,0.5,0\nlight_diffusion 0.5,3\n"
      "huesource 1,2,-3,0.5,0\nhue_diffusion 0.1\nvaluesource -1,-1,-3,0.5,1\n";
  // cl_iter: the bank at once, slices that cut cells, -1, and one slice of all 15.
  for (const char* cl_iter : {"0", "4", "7", "-1", "15"}) {
    std::string whole;
    for (size_t limit : {default_tile_pixel_limit, size_t{1}, size_t{37 * 3}, size_t{37 * 8},
                         size_t{37 * 16}}) {
      reset_renderer_state(settings + "cl_iter " + cl_iter + "\n", folder.file(""));
      tile_pixel_limit = limit;
      testing::internal::CaptureStdout();
      const int result = run_render_job(folder.file("banks.txt"), folder.file("out.png"), 0);
      testing::internal::GetCapturedStdout();
      ASSERT_EQ(result, 0) << cl_iter << " " << limit;
      const std::string png = read_file(folder.file("out.png"));
      if (whole.empty()) {
        whole = png;
        std::optional<picture> got = read_picture(folder.file("out.png"));
        ASSERT_TRUE(got);
        int covered = 0;
        for (const auto& px : got->pixels) covered += px[3] == 255;
        EXPECT_GT(covered, 200);  // not an empty picture
      } else {
        EXPECT_EQ(png, whole) << "cl_iter " << cl_iter << ", bands of " << limit << " pixels";
      }
    }
  }
  reset_renderer_globals();
}

}  // namespace
