// Script commands for blocks, stacks, post filters and the colour source.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <typeinfo>

#include "common/parameter_table.h"
#include "generator/generator_settings.h"
#include "generator/generator_state.h"
#include "generator/script/script_file.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/flame_block.h"
#include "generator/transforms/named_stacks.h"
#include "generator/transforms/path_transforms.h"
#include "generator/transforms/post_filters.h"
#include "script_model_for_tests.h"
#include "test_support.h"

namespace {

// Every test starts and ends with a freshly reset global generator state, so scripts parsed in one
// test leave nothing behind for the next.
struct block_fixture : ::testing::Test {
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    reset_generator_state();
    define_builtin_parameters(0);
  }
  // Parses the script as a run does; what it printed lands in `printed`.
  bool parse(const std::string& text) {
    const std::string path = folder.file("s.txt");
    write_text_file(path, text);
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    const bool ok = read_script_file(path, true);
    std::cout.rdbuf(old);
    printed = out.str();
    return ok;
  }
  // The expected error text: the script path, the 1-based line number and the message, then a
  // newline.
  std::string report(int line, const std::string& message) {
    return "Error in " + folder.file("s.txt") + " on line " + std::to_string(line) + ". " + message + "\n";
  }
  template <typename T>
  static T* at(const xform& map, size_t i) {
    return i < map.transforms.size() ? dynamic_cast<T*>(map.transforms[i].get()) : nullptr;
  }
  temp_folder folder;
  std::string printed;
};

// Writes a 1×1, 8-bit image with one row of the given samples. The ASSERT returns early if the
// file cannot be opened.
void write_png(const std::string& path, int color_type, const std::vector<uint8_t>& samples) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 1, 1, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_row(png, samples.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace

TEST_F(block_fixture, StackBlockFillsTheRecordAndPushesFromTheMapsBeforeIt) {
  // runstack puts a run transform in map a. Each transform inside the block goes into record s.
  // endstack then gives map a one push for each of those transforms, at indices 0 and 1.
  ASSERT_TRUE(parse("xform a\nrunstack s\nstack s\nscale 0.5\ntranslate 1, 0, 0\nendstack\n")) << printed;
  ASSERT_EQ(model.stack_list.size(), 1u);
  const xform& s = *model.stack_list[0];
  EXPECT_EQ(s.name, "s");
  ASSERT_EQ(s.transforms.size(), 2u);
  EXPECT_TRUE(at<tf_scale>(s, 0));
  EXPECT_TRUE(at<tf_translate>(s, 1));
  ASSERT_EQ(map(0).transforms.size(), 3u);
  EXPECT_EQ(at<tf_stack_run>(map(0), 0)->stack_index, 0u);
  EXPECT_EQ(at<tf_stack_push>(map(0), 1)->transform_index, 0u);
  EXPECT_EQ(at<tf_stack_push>(map(0), 2)->transform_index, 1u);
  EXPECT_EQ(names(script_state.selection), std::vector<std::string>{"a"});
  EXPECT_TRUE(script_state.saved_selections.empty());
}

TEST_F(block_fixture, StackSelectionsAndOperations) {
  // A stack block naming no existing record drops its transforms.
  ASSERT_TRUE(parse("xform a\nstack t\nscale 2\nendstack\n")) << printed;
  EXPECT_TRUE(model.stack_list.empty());
  EXPECT_TRUE(map(0).transforms.empty());
  EXPECT_EQ(names(script_state.selection), std::vector<std::string>{"a"});
  reset_all();
  // endstack without stack empties the selection.
  ASSERT_TRUE(parse("xform a\nendstack\nscale 2\n")) << printed;
  EXPECT_TRUE(script_state.selection.empty());
  EXPECT_TRUE(map(0).transforms.empty());
  reset_all();
  // clearstack without a name: one unnamed record, a clear in each map.
  ASSERT_TRUE(parse("xform a, b\nclearstack\n")) << printed;
  ASSERT_EQ(model.stack_list.size(), 1u);
  EXPECT_TRUE(model.stack_list[0]->tags.empty());
  EXPECT_TRUE(at<tf_stack_clear>(map(0), 0));
  EXPECT_TRUE(at<tf_stack_clear>(map(1), 0));
  reset_all();
  // Several names; stack without names selects every record.
  ASSERT_TRUE(parse("xform a\nrunstack p, q\nclearstack q\nstack\nscale 2\nendstack\n")) << printed;
  ASSERT_EQ(model.stack_list.size(), 2u);
  EXPECT_EQ(model.stack_list[0]->transforms.size(), 1u);
  EXPECT_EQ(model.stack_list[1]->transforms.size(), 1u);
  // The pushes follow the record order, p then q.
  ASSERT_EQ(map(0).transforms.size(), 5u);  // run p, run q, clear q, push p 0, push q 0
  EXPECT_EQ(at<tf_stack_push>(map(0), 3)->stack_index, 0u);
  EXPECT_EQ(at<tf_stack_push>(map(0), 4)->stack_index, 1u);
}

TEST_F(block_fixture, NestedStackBlocksOnOneRecord) {
  // The inner block gets its start back, so the outer endstack pushes everything
  // both blocks added, once; the record never pushes onto itself.
  ASSERT_TRUE(parse("xform m\nrunstack a\nstack a\nscale 2\nstack a\nscale 3\nendstack\nscale 0.5\nendstack\n"))
      << printed;
  const xform& a = *model.stack_list[0];
  ASSERT_EQ(a.transforms.size(), 3u);
  EXPECT_TRUE(at<tf_scale>(a, 0) && at<tf_scale>(a, 1) && at<tf_scale>(a, 2));
  ASSERT_EQ(map(0).transforms.size(), 4u);
  // The pushes sit after the runstack at position 0, and they push transforms 0, 1 and 2 of the
  // record.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(at<tf_stack_push>(map(0), 1 + i)->transform_index, i);
  EXPECT_EQ(names(script_state.selection), std::vector<std::string>{"m"});
  reset_all();
  // Nested blocks on two records: the inner block's pushes go into the outer record.
  ASSERT_TRUE(parse("xform m\nclearstack a, b\nstack a\nscale 2\nstack b\nscale 3\nendstack\nendstack\n")) << printed;
  const xform& ra = *model.stack_list[0];
  ASSERT_EQ(ra.transforms.size(), 2u);
  // The inner block's endstack put a push of record b into record a, at index 1.
  EXPECT_EQ(at<tf_stack_push>(ra, 1)->stack_index, 1u);
  ASSERT_EQ(map(0).transforms.size(), 4u);  // two clears, then a's two pushes
  EXPECT_EQ(at<tf_stack_push>(map(0), 3)->transform_index, 1u);
}

TEST_F(block_fixture, PathElseEndBuildSkipCounts) {
  // A path's end counts the transforms between it and its closer. Here they are the scale and the
  // else's jump, so the path at 0 has end 2. The jump at 2 skips the one scale after it, so its
  // end is 1. end itself adds no transform.
  ASSERT_TRUE(parse("xform a\npath a, b  \nscale 2\nelse\nscale 3\nend\n")) << printed;
  ASSERT_EQ(map(0).transforms.size(), 4u);
  const tf_path* path = at<tf_path>(map(0), 0);
  ASSERT_TRUE(path);
  // The tag text is kept verbatim, including the trailing blanks.
  EXPECT_EQ(path->pattern_text, "a, b  ");
  EXPECT_EQ(path->end, 2u);
  EXPECT_EQ(at<tf_jump>(map(0), 2)->end, 1u);
  reset_all();
  // path p at 0 spans indices 1 to 4, giving end 4. path q at 2 spans only the scale at 3, giving
  // end 1. path r at 5 is empty, giving end 0.
  ASSERT_TRUE(parse("xform a\npath p\nscale 2\npath q\nscale 3\nend\nscale 4\nend\npath r\nend\n")) << printed;
  EXPECT_EQ(at<tf_path>(map(0), 2)->end, 1u);
  EXPECT_EQ(at<tf_path>(map(0), 0)->end, 4u);
  EXPECT_EQ(at<tf_path>(map(0), 5)->end, 0u);
  reset_all();
  // The prefix picks the maps; a path inside a flame block closes separately.
  ASSERT_TRUE(parse("xform a, b\n[b] flame 0.5\n[b] path a\n[b] scale 2\n[b] end\n[b] endflame\n")) << printed;
  EXPECT_TRUE(map(0).transforms.empty());
  ASSERT_EQ(map(1).transforms.size(), 3u);
  EXPECT_EQ(at<tf_flam3>(map(1), 0)->end, 3u);
  EXPECT_EQ(at<tf_path>(map(1), 1)->end, 1u);
}

TEST_F(block_fixture, FlameBlocksTakeTheirWeights) {
  // For flame blocks, end is an absolute index one past the block. The flame at 0 with three
  // scales ends at 4. The empty sum at 4 has both first and end at 5, and its weight list is the
  // single 1.
  ASSERT_TRUE(parse("xform a\nflame 1, 2\nscale 2\nscale 3\nscale 4\nendflame\nsum\nendsum\n")) << printed;
  const tf_flam3* f = at<tf_flam3>(map(0), 0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->weights, (std::vector<double>{1, 2}));
  EXPECT_EQ(f->end, 4u);
  const tf_flam3* s = at<tf_flam3>(map(0), 4);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->weights, std::vector<double>{1.0});
  EXPECT_EQ(s->first, 5u);
  EXPECT_EQ(s->end, 5u);
}

TEST_F(block_fixture, PostFiltersAndCornerColours) {
  // The filters keep their script order, and the [x] prefix is accepted on post_filter. The second
  // color00 overwrites the first.
  ASSERT_TRUE(parse("post_filter radius3d, 0.5, 2\npost_filter stereographic\n[x] post_filter w, -1, 1\n"
                    "color10 1, 0, 0\ncolor00 0.25, 0.5, 1\ncolor00 0.5, 0.5, 0.5\n"))
      << printed;
  ASSERT_EQ(model.post_filter_list.size(), 3u);
  const auto* r = dynamic_cast<pf_filter_radius3d*>(model.post_filter_list[0].get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lo, 0.5);
  EXPECT_EQ(r->hi, 2.0);
  EXPECT_TRUE(dynamic_cast<pf_filter_stereographic*>(model.post_filter_list[1].get()));
  EXPECT_TRUE(dynamic_cast<pf_filter_w*>(model.post_filter_list[2].get()));
  const corner_color_set& c = color_source.corner_colors;
  EXPECT_EQ(c.color10.red, 1.0f);
  EXPECT_EQ(c.color10.green, 0.0f);
  EXPECT_EQ(c.color00.red, 0.5f);
  // color11 is never set by this script and reads 0.945 red.
  EXPECT_EQ(c.color11.red, 0.945f);
}

TEST_F(block_fixture, RowErrors) {
  const struct {
    std::string script;
    int line;
    std::string message;
  } cases[] = {
      {"xform a\npath\n", 2, "path must be followed by a list of tags"},
      {"xform a\npath   \n", 2, "path must be followed by a list of tags"},
      {"xform a\nflame\nelse\n", 3, "Missing path command before else."},
      {"xform a\nelse\n", 2, "Missing path command before else."},
      {"xform a\nend\n", 2, "Missing path command before end."},
      {"xform a\npath a\nendflame\n", 3, "Missing flam3 command before endflam3."},
      {"xform a\nendsum\n", 2, "Missing flam3 command before endflam3."},
      {"xform a\nflame 1, (\n", 2, ""},
      {"[a] stack s\n", 1, "Error, prefixing not supported for stacks."},
      {"[a] endstack\n", 1, "Error, prefixing not supported for stacks."},
      {"[a] runstack s\n", 1, "Error, prefixing not supported for stacks."},
      {"\n[a] clearstack\n", 2, "Error, prefixing not supported for stacks."},
      {"post_filter x, 1\n", 1, "post_filter x,... must be followed by 2 arguments."},
      {"post_filter x 1, 2\n", 1, "post_filter x,... must be followed by 2 arguments."},
      {"post_filter stereographic, 1\n", 1, "post_filter stereographic cannot have any more arguments."},
      {"post_filter\n", 1,
       "post_filter's first argument must be one of: x,y,z,w,plane,radius3d,radius4d,stereographic."},
      {"color10 1, 0\n", 1, "color10 has incorrect number of arguments."},
      {"color11 1, 0, 0, 0\n", 1, "color11 has incorrect number of arguments."},
      {"color_png\n", 1, "color_png must be followed by a filename."},
      {"color_png   \n", 1, "color_png must be followed by a filename."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    reset_all();
    EXPECT_FALSE(parse(c.script));
    // An empty message means the case checks only that parsing fails, not the printed text.
    if (!c.message.empty()) {
      EXPECT_EQ(printed, report(c.line, c.message));
    }
  }
  // The map before the failing one keeps its jump.
  reset_all();
  EXPECT_FALSE(parse("xform a, b\n[a] path x\nelse\n"));
  EXPECT_EQ(map(0).transforms.size(), 2u);
  EXPECT_EQ(map(1).transforms.size(), 1u);
}

TEST_F(block_fixture, ColourImages) {
  // Script text is lower-cased: the images are named relative to a working folder.
  const std::filesystem::path old_folder = std::filesystem::current_path();
  // Switches into the temp folder so that relative image names resolve there. The old folder is
  // restored before the first ASSERT, which could otherwise return early.
  std::filesystem::current_path(folder.path());
  write_png("grey.png", PNG_COLOR_TYPE_GRAY, {7});
  write_png("red.png", PNG_COLOR_TYPE_RGB, {255, 0, 0});
  EXPECT_FALSE(parse("color_png missing.png\n"));
  EXPECT_EQ(printed, report(1, "error reading png. missing.png"));
  reset_all();
  // A one-channel grey image is refused and leaves no colour image set.
  EXPECT_FALSE(parse("color_png grey.png\n"));
  EXPECT_EQ(printed, report(1, "unsupported image type, only png files with RGB and RGBA supported. grey.png"));
  EXPECT_FALSE(color_source.color_image);
  // Blanks after the name end the row, they are not part of the name.
  reset_all();
  EXPECT_TRUE(parse("color_png red.png  \t\nxform a\n")) << printed;
  std::filesystem::current_path(old_folder);
  ASSERT_TRUE(color_source.color_image);
  // Once the red image has loaded, the palette colour comes from it: full red, no green.
  const rgb_color colour = palette_color();
  EXPECT_EQ(colour.red, 1.0f);
  EXPECT_EQ(colour.green, 0.0f);
}

TEST_F(block_fixture, ChecksAfterParsing) {
  // Each of these scripts parses, but check_transforms rejects it. The reasons are unclosed path
  // or flame blocks in a map, the final map or a stack; a stack running itself, directly or
  // through another stack; and a malformed path pattern, which is found only at this check.
  const struct {
    std::string script, message;
  } cases[] = {
      {"xform a\npath a\nscale 2\n", "Path command is missing end."},
      {"xform a\nflame\n", "flame command is missing endflame."},
      {"xform a\nfinal\npath a\nscale 2\n", "Path command is missing end."},
      {"xform a\nfinal\nflame\nscale 2\n", "flame command is missing endflame."},
      {"xform a\nclearstack s\nstack s\npath a\nendstack\n", "Path command is missing end."},
      {"xform a\nclearstack s\nstack s\nsum\nendstack\n", "flame command is missing endflame."},
      {"xform a\nrunstack s\nstack s\nrunstack s\nendstack\n",
       "Error, stack s runs itself, directly or through other stacks."},
      {"xform a\nrunstack s, t\nstack s\nrunstack t\nendstack\nstack t\nrunstack s\nendstack\n",
       "Error, stack s runs itself, directly or through other stacks."},
      {"xform a\npath (a\nend\n", "Error ')' expected."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    reset_all();
    ASSERT_TRUE(parse(c.script)) << printed;
    std::string error;
    EXPECT_FALSE(check_transforms(error));
    EXPECT_EQ(error, c.message);
  }
}
