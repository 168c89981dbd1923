#include <gtest/gtest.h>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/generator_state.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/script/scene_settings.h"
#include "test_support.h"

namespace {

class SceneSettings : public ::testing::Test {
 protected:
  // Owns the scene file; each read call writes scene.txt into it again.
  temp_folder folder;
  // Everything read_scene_settings printed during the last read call; empty means no error was
  // reported.
  std::string output;

  // The 3.0 becomes the value of the built-in anim, as LaterLinesSeeEarlierOnes shows through
  // use_anim, which equals 3.0 plus pi.
  void SetUp() override {
    reset_generator_state();
    define_builtin_parameters(3.0);
  }
  // The parameter table and random state are globals, so they are cleared again to keep them from
  // leaking into the next test.
  void TearDown() override { reset_generator_state(); }

  // settings.scene_file is set first because every error message names that path, and the tests
  // compare whole messages against it.
  bool read(const std::string& contents) {
    settings.scene_file = folder.file("scene.txt");
    write_text_file(settings.scene_file, contents);
    testing::internal::CaptureStdout();
    bool ok = read_scene_settings(settings.scene_file);
    output = testing::internal::GetCapturedStdout();
    return ok;
  }

  // Counts every match so that a key written twice, such as repeat, is caught if it adds a record
  // instead of replacing one; returns nullptr when the name is absent.
  static const parameter_record* find(const std::string& name) {
    const parameter_record* found = nullptr;
    int count = 0;
    for (const parameter_record& r : parameter_table)
      if (r.name == name) {
        found = &r;
        ++count;
      }
    EXPECT_LE(count, 1) << name << " has more than one record";
    return found;
  }
};

}  // namespace

// The case checks that comments are dropped, surrounding blanks are trimmed, tabs and a backspace
// split key from value, and \r before \n is removed. Only the first of several blank-separated
// numbers is kept, while commas give one value each. An undefined name (b) evaluates to 0, and a
// repeated key keeps its last value.
TEST_F(SceneSettings, KeysValuesCommentsAndCase) {
  ASSERT_TRUE(read(
      "Sphere_Packing 150 // denser\n"
      "outputformat XYZ\n"
      "background_skydome  Sky Dome.PNG \n"
      "spaced \t \t 5\n"
      "first 1 2\n"
      "list 1, 2,3\n"
      "bs\b7\n"
      "  A   B*2 // b is not defined yet\n"
      "my-key 4\n"
      "repeat 1\n"
      "repeat 2\r\n"
      "crlf 8\r\n"));
  EXPECT_EQ(output, "");

  // Eight built-ins plus ten new keys; sphere_packing adds nothing because it replaces the
  // built-in record at index 4.
  EXPECT_EQ(parameter_table.size(), 8u + 10u);
  EXPECT_EQ(parameter_table[4].name, "sphere_packing");  // rewritten in the built-in's place
  EXPECT_EQ(parameter_table[4].values, std::vector<double>{150.0});
  EXPECT_EQ(parameter_table[4].text, "150");

  struct { const char* name; std::vector<double> values; const char* text; } expected[] = {
      {"outputformat", {}, "xyz"},
      {"background_skydome", {}, "sky dome.png"},
      {"spaced", {5}, "5"},
      {"first", {1}, "1 2"},
      {"list", {1, 2, 3}, "1, 2,3"},
      {"bs", {7}, "7"},
      {"a", {0}, "b*2"},
      {"my-key", {4}, "4"},
      {"repeat", {2}, "2"},
      {"crlf", {8}, "8"},
  };
  for (const auto& e : expected) {
    const parameter_record* r = find(e.name);
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(r->values, e.values) << e.name;
    EXPECT_EQ(r->text, e.text) << e.name;
  }
  // A value that is only text, like xyz, gives the number 0.
  EXPECT_EQ(get_parameter_number("outputformat"), 0.0);
}

TEST_F(SceneSettings, LaterLinesSeeEarlierOnes) {
  ASSERT_TRUE(read("a 2\nb a*3\nc d\nd 1\nuse_anim anim+pi\n"));
  EXPECT_EQ(get_parameter_number("b"), 6.0);
  // Lines are evaluated in file order, so d is still undefined and counts as 0 when c is read.
  EXPECT_EQ(get_parameter_number("c"), 0.0);  // d was not defined yet
  EXPECT_EQ(get_parameter_number("use_anim"), 3.0 + 3.141592653589793);
}

// rnd advances the shared generator while lines are read, one step for each call: r1 uses the
// first step, r2 the second, and the state is left at the second.
TEST_F(SceneSettings, RndDrawsWhileTheFileIsRead) {
  ASSERT_TRUE(read("r1 rnd(1)\nr2 rnd(10)\n"));
  uint64_t s1 = xorshift_step(rng_start_value);
  uint64_t s2 = xorshift_step(s1);
  EXPECT_EQ(get_parameter_number("r1"), rng_unit(s1));
  EXPECT_EQ(get_parameter_number("r2"), 10.0 * rng_unit(s2));
  EXPECT_EQ(rng_state, s2);
}

TEST_F(SceneSettings, LinesWithoutASettingStillCount) {
  EXPECT_FALSE(read("good 1\nlonely\n// only a comment\n\n   \t\nbad = 5\nafter 2\n"));
  EXPECT_EQ(output, "Error in " + settings.scene_file + " on line 6. Factor expected.\n");
  EXPECT_EQ(get_parameter_number("good"), 1.0);
  EXPECT_EQ(find("lonely"), nullptr);
  EXPECT_EQ(find("bad"), nullptr);
  EXPECT_EQ(find("after"), nullptr);  // reading stops at the failing line
}

// The evaluator's own message is appended after the line number. The second case shows that the
// two leading empty lines are counted, and the last case trips the nesting limit.
TEST_F(SceneSettings, EvaluatorMessagesReachTheReport) {
  struct { const char* contents; const char* message; } cases[] = {
      {"x sin(1, 2)\n", "on line 1. Error, unknown function 'sin' taking 2 arguments.\n"},
      {"\n\nx (1+2\n", "on line 3. Error ')' expected.\n"},
      {"x max(1,2\n", "on line 1. Error in function 'max, ')' expected.\n"},
      {"x ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((\n",
       "on line 1. Error, expression nested too deeply.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read(c.contents));
    EXPECT_EQ(output, "Error in " + settings.scene_file + " " + c.message);
  }
}

// A file that cannot be opened leaves the table holding only its eight built-ins.
TEST_F(SceneSettings, MissingFile) {
  settings.scene_file = folder.file("absent.txt");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_scene_settings(settings.scene_file));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + settings.scene_file + "\n");
  EXPECT_EQ(parameter_table.size(), 8u);

  settings.scene_file = folder.path();  // a folder opens as a stream but cannot be read
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_scene_settings(settings.scene_file));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + settings.scene_file + "\n");
}

// Inside run_bankv3 the same scene message is printed followed by an extra empty line, the run
// fails, and the bank file ends up with no content.
TEST_F(SceneSettings, FailingSettingsEndTheBankRun) {
  reset_parameter_table();
  settings.input_file = folder.file("script.txt");
  settings.bank_file = folder.file("out.bank");
  settings.scene_file = folder.file("scene.txt");
  write_text_file(settings.input_file, "");
  write_text_file(settings.scene_file, "sphere_packing )\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(run_bankv3());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error in " + settings.scene_file + " on line 1. Factor expected.\n\n");
  EXPECT_EQ(read_file(settings.bank_file), "");
}
