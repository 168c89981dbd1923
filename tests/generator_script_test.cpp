/*
 * Tests for the script reader that builds the model of maps, tags, transforms and xaos rows from a
 * script file. A fixture writes the script into a temporary folder and runs read_script_file with
 * cout redirected. A flag in that call says whether this process is slice 0, and only that process
 * prints row errors and print output. Between cases reset_all clears the global generator state,
 * the model and the parameters. Several tests count steps of the shared xorshift generator to show
 * how often expressions with rnd are evaluated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <typeinfo>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/generator_state.h"
#include "generator/generator_settings.h"
#include "generator/script/command_table.h"
#include "generator/script/script_file.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/transform_factory.h"
#include "script_model_for_tests.h"
#include "test_support.h"

namespace {

struct script_fixture : ::testing::Test {
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  // Both SetUp and individual cases call this; without it the model and the selection carry over
  // from one parse to the next, as MapsSelectionAndPrefixes relies on.
  static void reset_all() {
    reset_generator_state();
    settings.input_file = "s.txt";
    define_builtin_parameters(0);
  }
  // Reads the script from a file, as a run does, capturing what it prints; the
  // process is the one of slice 0 when print_messages.
  bool parse(const std::string& text, bool print_messages = true) {
    // The slice index decides which process is simulated: 0 prints messages, 1 stays quiet but
    // must still fail.
    settings.input_file = temp_script(text);
    settings.slice_index = print_messages ? 0 : 1;
    std::ostringstream out;
    // The old buffer is put back before printed is read, so later output from gtest is not
    // swallowed.
    auto* old = std::cout.rdbuf(out.rdbuf());
    const bool ok = read_script_file(settings.input_file, settings.slice_index == 0);
    std::cout.rdbuf(old);
    printed = out.str();
    return ok;
  }
  std::string temp_script(const std::string& text) {
    // The path is always the same, so each parse overwrites the previous script.
    const std::string path = folder.file("s.txt");
    write_text_file(path, text);
    return path;
  }
  temp_folder folder;
  std::string printed;
};

// The n-th draw of the shared generator from its start state, as a unit number.
double draw(int n) {
  // draw(0) is the unit value of the start state itself, and draw(1) is the first step, which a
  // single rnd uses.
  uint64_t s = rng_start_value;
  for (int i = 0; i < n; ++i) s = xorshift_step(s);
  return rng_unit(s);
}

}  // namespace

// Block and line comments are removed, but the \n and \r inside them are kept so line numbers
// still match. An unclosed block runs to the end of the text, and quotes do not protect their
// contents.
TEST(script_comments, StripKeepsLineEnds) {
  struct { std::string in, out; } cases[] = {
      {"/*/x", "x"},
      {"/*a*//*b*/", "/*b*/"},
      {"scale 2 // two\nscale 3", "scale 2 \nscale 3"},
      {"a/*1\n2\r3*/b", "a\n\rb"},
      {"xform\n/* never closed\nscale 2\n", "xform\n\n\n"},
      {"a/b/", "a/b/"},
      {"//\n", "\n"},
      {"load '/*x*/'", "load ''"},
  };
  for (auto& c : cases) EXPECT_EQ(strip_comments(c.in), c.out) << c.in;
}

TEST_F(script_fixture, RowErrorsNameFileLineAndMessage) {
  struct { std::string script, message; } cases[] = {
      {"xform a\nscale 2\nscal 3", "Error in s.txt on line 3. Unknown command scal."},
      {"xform a\r\nscale 2\r\nscal 3\r\n", "Error in s.txt on line 3. Unknown command scal."},
      {"xform a\rscale 2\rscal 3", "Error in s.txt on line 3. Unknown command scal."},
      {"xform a\n\r\nscal 3", "Error in s.txt on line 3. Unknown command scal."},
      {"xform a\n\rscal 3", "Error in s.txt on line 3. Unknown command scal."},
      {"scal\r\n", "Error in s.txt on line 1. Unknown command scal."},
      {"/* one\n two\n three\n four\n five */\nscal", "Error in s.txt on line 6. Unknown command scal."},
      {"scale2", "Error in s.txt on line 1. Unknown command scale2."},
      {"xform\n[a scale 2", "Error in s.txt on line 2. Error, no closing bracket found in rowfilter."},
      {"5 scale 2", "Error in s.txt on line 1. Error parsing row."},
      {"xform\nifs 3", "Error in s.txt on line 2. Error parsing row."},
      {"xform a b", "Error in s.txt on line 1. Error parsing row."},
      {"xform a, b\nscale 1, 2", "Error in s.txt on line 2. scale has incorrect number of arguments."},
      {"xform\nmatrix_mul 1, 2", "Error in s.txt on line 2. matrix_mul has incorrect number of arguments."},
      {"xform\nweight", "Error in s.txt on line 2. weight has incorrect number of arguments."},
      {"xform\nweight 1, 2", "Error in s.txt on line 2. weight has incorrect number of arguments."},
      {"xform\ntranslate 1, 2", "Error in s.txt on line 2. translate has incorrect number of arguments."},
      {"xform\nrotate 1, 90", "Error in s.txt on line 2. rotate has incorrect number of arguments."},
      {"xform\nrotate x, 30, 40", "Error in s.txt on line 2. rotate has incorrect number of arguments."},
      {"xform\nrotate", "Error in s.txt on line 2. Factor expected."},
      {"xform\nscale (1", "Error in s.txt on line 2. Error ')' expected."},
      {"drawsphere 1", "Error in s.txt on line 1. drawsphere is deprecated, use draw."},
      {"sphere_radius_factor",
       "Error in s.txt on line 1. sphere_radius_factor is deprecated, use sphere_radius base_sphere_radius*value "
       "instead."},
      {"final\nfinal", "Error in s.txt on line 2. Error, there can be only one final transform."},
      {"[a] final", "Error in s.txt on line 1. Error, prefixing not supported on final transforms."},
      {"let 5, 1", "Error in s.txt on line 1. let must be followed by an identifier."},
      {"let x 1", "Error in s.txt on line 1. let identifier must be followed by a comma."},
      {"[a] let x, 1", "Error in s.txt on line 1. Error, prefixing not supported for let."},
      {"print", "Error in s.txt on line 1. Factor expected."},
      {"xform\nrotate z, 1/0", "Error in s.txt on line 2. Error, rotation angle must be a finite number."},
      {"xform\nrotate 0, 0, 1, 0/0", "Error in s.txt on line 2. Error, rotation angle must be a finite number."},
      {"xform\nmodel", "Error in s.txt on line 2. model has incorrect number of arguments."},
      {"xform\nmodel m, 1, 2", "Error in s.txt on line 2. model has incorrect number of arguments."},
  };
  for (auto& c : cases) {
    reset_all();
    EXPECT_FALSE(parse(c.script)) << c.script;
    // substr(14) drops the literal "Error in s.txt", since the message really names the temporary
    // path.
    EXPECT_EQ(printed, "Error in " + settings.input_file + c.message.substr(14) + "\n") << c.script;
    // Only the process of slice 0 reports; every process fails the same way.
    reset_all();
    // With slice index 1 the row still fails, but nothing is printed.
    EXPECT_FALSE(parse(c.script, false)) << c.script;
    EXPECT_EQ(printed, "") << c.script;
  }
}

// With no map selected, rotate and model are accepted without checking their arguments; "rotate z,
// 1/0" passes here but fails after xform. A 1e63 angle is finite, so it is allowed.
TEST_F(script_fixture, RowsThatParse) {
  for (const char* script : {"", "\n\n  \n", "// only a comment", "[]", "[a]\n", "xform\n[] scale 2  \n",
                             "Scale 2", "ifs\nscale 1, 2", "xform t\n[u] scale 1, 2", "rotate z, 1/0",
                             "rotate 5, 6", "model", "model missing, 2",
                             "let big, 1000000000000000000000\nxform\nrotate x, big*big*big"}) {
    reset_all();
    EXPECT_TRUE(parse(script)) << script;
    EXPECT_EQ(printed, "") << script;
  }
}

TEST_F(script_fixture, FailingRowKeepsWhatCameBefore) {
  EXPECT_FALSE(parse("xform a, b, c\n[b, c] weight 3\nscale 2, 2\nxform d"));
  ASSERT_EQ(model.xform_list.size(), 3u);
  EXPECT_EQ(map(1).weight, 3.0);
  EXPECT_EQ(map(0).weight, 1.0);
}

// Names are lowercased and each name becomes the map's first tag. "xform c, c" makes two maps
// named c. Prefixes filter the current selection by tag, and tags added by one row can be matched
// by a later prefix. After ifs every listed map is selected.
TEST_F(script_fixture, MapsSelectionAndPrefixes) {
  ASSERT_TRUE(parse("XFORM A\nxform b\nscale 2\n"
                    "xform c, c\n"
                    "[x] xform d\n"
                    "ifs\n[A, d] translate 1, 0, 0\n"
                    "[c] ifs\ntag t, u\n"
                    "ifs\n[u] tag v\n"));
  ASSERT_EQ(model.xform_list.size(), 5u);
  EXPECT_EQ(map(0).name, "a");
  EXPECT_EQ(map(0).tags, (std::vector<std::string>{"a"}));
  // scale went to b only; translate to a and d.
  EXPECT_EQ(map(0).transforms.size(), 1u);
  EXPECT_EQ(typeid(*map(0).transforms[0]), typeid(tf_translate));
  ASSERT_EQ(map(1).transforms.size(), 1u);
  EXPECT_EQ(typeid(*map(1).transforms[0]), typeid(tf_scale));
  EXPECT_TRUE(map(2).transforms.empty());
  EXPECT_EQ(map(4).name, "d");
  EXPECT_EQ(map(4).transforms.size(), 1u);
  EXPECT_EQ(map(2).tags, (std::vector<std::string>{"c", "t", "u", "v"}));
  EXPECT_EQ(map(3).tags, (std::vector<std::string>{"c", "t", "u", "v"}));
  EXPECT_EQ(map(1).tags, (std::vector<std::string>{"b"}));
  EXPECT_EQ(names(script_state.selection), (std::vector<std::string>{"a", "b", "c", "c", "d"}));

  reset_all();
  // [q] matches no tag, so the selection is empty. The next parse has no reset, so ifs selects the
  // unnamed map left from this one.
  ASSERT_TRUE(parse("xform\n[q] ifs"));
  EXPECT_TRUE(script_state.selection.empty());
  ASSERT_TRUE(parse("ifs"));
  EXPECT_EQ(script_state.selection.size(), 1u);
  EXPECT_EQ(map(0).name, "");
  EXPECT_TRUE(map(0).tags.empty());
}

TEST_F(script_fixture, FinalMapIsSelectedButNotListed) {
  // scale 3 goes to the final map alone, and ifs afterwards selects only the listed map, which
  // gets scale 2.
  ASSERT_TRUE(parse("xform a\nfinal\nscale 3\nifs\nscale 2"));
  ASSERT_TRUE(model.final_xform);
  EXPECT_EQ(model.xform_list.size(), 1u);
  EXPECT_EQ(model.final_xform->transforms.size(), 1u);
  EXPECT_EQ(map(0).transforms.size(), 1u);
}

TEST_F(script_fixture, XaosRowsCoverEveryMapOfTheScript) {
  // Each xaos row has one entry per map of the whole script, and tags defined later still count.
  // For a, t names c and b names b, giving {0,1,1,0}. For d the two rows add up their tags to a
  // and c.
  ASSERT_TRUE(parse("xform a\nxaos t, b\nxform b\nxform c\ntag t\nxform d\n[d] xaos a\nxaos c"));
  EXPECT_EQ(map(0).xaos, (std::vector<double>{0, 1, 1, 0}));
  EXPECT_TRUE(map(1).xaos.empty());
  EXPECT_TRUE(map(2).xaos.empty());
  EXPECT_EQ(map(3).xaos_tags, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(map(3).xaos, (std::vector<double>{1, 0, 1, 0}));
}

TEST_F(script_fixture, LetAndPrint) {
  // let stores every comma-separated value and the raw text, and it can overwrite a built-in.
  // print writes with six significant digits, so 1/3 becomes 0.333333 and 1000000 becomes 1e+06.
  ASSERT_TRUE(parse("let x, 1+2, 3\nlet base_sphere_radius, x*2\nprint 1/3, 2\nprint x, 1000000, 0.1\n"));
  EXPECT_EQ(printed, "0.333333, 2\n3, 1e+06, 0.1\n");
  EXPECT_EQ(get_parameter_text("x"), "1+2, 3");
  EXPECT_EQ(get_parameter_number("base_sphere_radius"), 6.0);
  for (const parameter_record& r : parameter_table)
    if (r.name == "x") {
      EXPECT_EQ(r.values, (std::vector<double>{3, 3}));
    }
  // Not written elsewhere than slice 0, but still evaluated (rnd draws).
  reset_all();
  ASSERT_TRUE(parse("print rnd(1)", false));
  EXPECT_EQ(printed, "");
  EXPECT_EQ(rng_state, xorshift_step(rng_start_value));
}

TEST_F(script_fixture, NumbersAreEvaluatedOncePerCommand) {
  // The weight is evaluated once and then given to both maps, so both hold draw(1).
  ASSERT_TRUE(parse("xform a, b\nweight rnd(1)"));
  EXPECT_EQ(map(0).weight, draw(1));
  EXPECT_EQ(map(1).weight, draw(1));
}

TEST_F(script_fixture, RotateWordsPickTheCommand) {
  // Axis order does not matter (yx and xy are the same), and w paired with another axis gives that
  // axis's rotation, so wx acts as x. Four numbers give a quaternion rotation.
  struct { std::string row; const std::type_info& type; double degrees; } cases[] = {
      {"rotate x, 30", typeid(tf_complex_rotatex), 30}, {"rotate y, 30", typeid(tf_complex_rotatey), 30},
      {"rotate z, 45", typeid(tf_complex_rotatez), 45}, {"rotate yx, 30", typeid(tf_complex_rotatexy), 30},
      {"rotate xy,30", typeid(tf_complex_rotatexy), 30}, {"rotate zy, 30", typeid(tf_complex_rotateyz), 30},
      {"rotate zx, 30", typeid(tf_complex_rotatexz), 30}, {"rotate wx, 30", typeid(tf_complex_rotatex), 30},
      {"rotate yw, -30", typeid(tf_complex_rotatey), -30}, {"rotate zw, 30", typeid(tf_complex_rotatez), 30},
      {"rotate 0, 0, 1, 90", typeid(tf_quaternion_rotate), 90},
  };
  for (auto& c : cases) {
    reset_all();
    ASSERT_TRUE(parse("xform\n" + c.row)) << c.row << printed;
    ASSERT_EQ(map(0).transforms.size(), 1u) << c.row;
    const transform& t = *map(0).transforms[0];
    EXPECT_EQ(typeid(t), c.type) << c.row;
    if (auto* r = dynamic_cast<const plane_rotation*>(&t)) {
      EXPECT_EQ(r->sin_angle, std::sin(rotation_angle(c.degrees))) << c.row;
    }
  }
}

// The axis word is first read as a variable, so the angle is evaluated twice and
// each rnd in it draws twice; the second value is the one used.
TEST_F(script_fixture, RotateAxisFormDrawsTwice) {
  ASSERT_TRUE(parse("xform\nrotate x, rnd(360)"));
  // Two steps are taken, and the angle used is 360 times the second draw.
  EXPECT_EQ(rng_state, xorshift_step(xorshift_step(rng_start_value)));
  auto* r = dynamic_cast<tf_complex_rotatex*>(map(0).transforms.at(0).get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cos_angle, std::cos(rotation_angle(360 * draw(2))));
  // The four-number form reads once.
  reset_all();
  ASSERT_TRUE(parse("xform\nrotate 1, 0, 0, rnd(360)"));
  EXPECT_EQ(rng_state, xorshift_step(rng_start_value));
}

TEST_F(script_fixture, PlaneWordsAndTheirSecondReading) {
  // Only xy, xz and yz count as plane words, and only in first place. yx and a later xy are read
  // as undefined variables worth 0. A word with no comma stops reading, leaving " 3" after
  // position. In the rnd case each expression is read twice, so the numbers kept are draws 3 and
  // 4.
  struct { std::string args; uint32_t plane; std::vector<double> numbers; std::string rest; int draws; } cases[] = {
      {"xy", plane_xy, {}, "", 0},
      {"xz, 0.2, 0.3", plane_xz, {0.2, 0.3}, "", 0},
      {"yz,2", plane_yz, {2}, "", 0},
      {"0.5", plane_none, {0.5}, "", 0},
      {"yx", plane_none, {0}, "", 0},
      {"", plane_none, {}, "", 0},
      {"xy 3", plane_xy, {}, "3", 0},
      {"xy, rnd(1), 2*rnd(1)", plane_xy, {draw(3), 2 * draw(4)}, "", 4},
      {"rnd(1), xy", plane_none, {draw(1), 0}, "", 1},
  };
  for (auto& c : cases) {
    reset_all();
    const std::string text = c.args + "\n";
    size_t position = 0;
    std::vector<double> numbers;
    // Starts at 99 so that every case must write a plane, even plane_none.
    uint32_t plane = 99;
    std::string error;
    ASSERT_TRUE(read_plane_numbers(text, position, numbers, plane, error)) << c.args << error;
    EXPECT_EQ(plane, c.plane) << c.args;
    EXPECT_EQ(numbers, c.numbers) << c.args;
    EXPECT_EQ(text.substr(position), c.rest + "\n") << c.args;
    uint64_t s = rng_start_value;
    for (int i = 0; i < c.draws; ++i) s = xorshift_step(s);
    EXPECT_EQ(rng_state, s) << c.args;
  }
}

TEST_F(script_fixture, UnreadableScripts) {
  settings.input_file = "/nonexistent/folder/s.ifs";
  std::ostringstream out;
  auto* old = std::cout.rdbuf(out.rdbuf());
  // Open errors are printed even for slice 1, unlike row errors. Both a missing path and a folder
  // fail this way.
  settings.slice_index = 1;  // reported in every process
  EXPECT_FALSE(read_script_file(settings.input_file, settings.slice_index == 0));
  settings.input_file = "/tmp";
  EXPECT_FALSE(read_script_file(settings.input_file, settings.slice_index == 0));
  std::cout.rdbuf(old);
  EXPECT_EQ(out.str(), "Error opening file /nonexistent/folder/s.ifs\nError opening file /tmp\n");
}
