/*
 * Checks how the renderer's parameter table is filled and read. XML and settings files append
 * records in reading order after the built-in records, and the typed getters find a record by name
 * and index, falling back to a per-name default. Each test starts and ends with the globals reset
 * and the built-ins defined, so the table begins with eight records and appended ones start at
 * index 8. The add helper pushes records straight into the table, so the getters can be tested
 * without parsing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "renderer/config/parameter_store.h"
#include "renderer/renderer_state.h"
#include "test_support.h"

namespace {

// The fixture's helpers write the given text into a temporary folder and return the result of the
// matching reader.
class ParameterStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting first means records from an earlier test never come before the built-ins.
    reset_renderer_globals();
    // The 3.0 passed here is what the tests later read back for anim, both in an XML expression
    // and in a settings list.
    define_builtin_parameters(3.0);
  }
  void TearDown() override { reset_renderer_globals(); }

  bool read_xml(const std::string& body) {
    std::string path = folder.file("param.xml");
    write_text_file(path, body);
    return read_param_xml(path);
  }
  bool read_settings(const std::string& text) {
    std::string path = folder.file("scene.txt");
    write_text_file(path, text);
    return read_settings_file(path);
  }
  const parameter_record& last() { return parameter_table.back(); }

  temp_folder folder;
};

TEST_F(ParameterStore, XmlChildrenAppendInDocumentOrder) {
  ASSERT_TRUE(read_xml(
      "<?xml version=\"1.0\"?>\n<!-- parameters -->\n<param>\n"
      "  <pic_width>64*2</pic_width>\n"
      "  <!-- a comment -->\n"
      "  <background_type>Gradient</background_type>\n"
      "  <ghost> true </ghost>\n"
      "  <empty/>\n"
      "  <camera_up>0, 0, 1</camera_up>\n"
      "  <frame_scaled>anim &amp; 2</frame_scaled>\n"
      "  <lightsource>1, 2, 3, 0.5, 2</lightsource>\n"
      "</param>\n<param><ignored>1</ignored></param>\n"));
  // Eight built-ins plus six children: the comment and the empty element add nothing, and the
  // second param element is never read.
  ASSERT_EQ(parameter_table.size(), 8u + 6u);
  const parameter_record& width = parameter_table[8];
  EXPECT_EQ(width.name, "pic_width");
  EXPECT_EQ(width.text, "64*2");
  // The text keeps the expression as written, while values holds its result, 64*2 = 128.
  EXPECT_EQ(width.values, std::vector<double>{128.0});
  EXPECT_EQ(parameter_table[9].text, "Gradient");  // as written
  EXPECT_EQ(parameter_table[10].text, " true ");
  EXPECT_EQ(parameter_table[11].name, "camera_up");
  EXPECT_EQ(parameter_table[12].text, "anim & 2");  // entities replaced
  EXPECT_EQ(parameter_table[12].values, std::vector<double>{3.0});  // stops at the '&'
  EXPECT_EQ(param_count("ignored"), 0u);
  EXPECT_EQ(param_count("empty"), 0u);

  EXPECT_EQ(param_int("pic_width"), 128);
  EXPECT_EQ(param_string("background_type"), "Gradient");
  // Element text is not trimmed, so " true " does not read as true.
  EXPECT_FALSE(param_bool("ghost"));
  // Three values are padded to four with a zero.
  EXPECT_EQ(param_float4("camera_up"), (std::array<float, 4>{0, 0, 1, 0}));
}

TEST_F(ParameterStore, XmlFailuresAppendNothing) {
  // A missing file and a document that is not well formed both return false and leave only the
  // eight built-ins.
  EXPECT_FALSE(read_param_xml(folder.file("missing.xml")));
  EXPECT_FALSE(read_xml("<param><gamma>2</gamma>"));  // not well formed
  EXPECT_EQ(parameter_table.size(), 8u);
  // A well-formed document without a param element still counts as success, yet adds no record.
  EXPECT_TRUE(read_xml("<other><gamma>2</gamma></other>"));  // no param element
  EXPECT_EQ(parameter_table.size(), 8u);
}

TEST_F(ParameterStore, SettingsLinesAreCutTrimmedAndLowerCased) {
  // The bare gamma line has no value and makes no record, the comment-only and blank lines are
  // skipped, and the CR is stripped. Names and values are lower-cased, while whitespace inside a
  // value stays.
  ASSERT_TRUE(read_settings(
      "gamma\n"
      "gamma   2.2   // a comment\n"
      "Background_Type  Gradient\r\n"
      "   // only a comment\n"
      "\n"
      "\tlight_color\t1,\t0.5 ,anim\n"
      "broken  1+\n"
      "gamma 3\n"
      "twice gamma*2\n"
      "last_line_without_end 7"));
  std::vector<std::pair<std::string, std::string>> records;
  for (size_t i = 8; i < parameter_table.size(); ++i)
    records.emplace_back(parameter_table[i].name, parameter_table[i].text);
  EXPECT_EQ(records, (std::vector<std::pair<std::string, std::string>>{{"gamma", "2.2"},
                                                                        {"background_type", "gradient"},
                                                                        {"light_color", "1,\t0.5 ,anim"},
                                                                        {"broken", "1+"},
                                                                        {"gamma", "3"},
                                                                        {"twice", "gamma*2"},
                                                                        {"last_line_without_end", "7"}}));
  // Index 10 is light_color: the list splits at the commas, and anim evaluates to 3.0.
  EXPECT_EQ(parameter_table[10].values, (std::vector<double>{1.0, 0.5, 3.0}));
  EXPECT_EQ(param_float("broken"), 1.0f);  // the failed expression keeps what was computed
  // The first record wins for the getters, the last for expressions.
  EXPECT_FLOAT_EQ(param_float("gamma"), 2.2f);
  // twice evaluates gamma*2 with the last gamma record, 3, giving 6.
  EXPECT_EQ(param_float("twice"), 6.0f);
  EXPECT_EQ(param_string("background_type"), "gradient");

  testing::internal::CaptureStdout();
  // A missing settings file prints its error to standard output and returns false.
  EXPECT_FALSE(read_settings_file(folder.file("none.txt")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + folder.file("none.txt") + "\n");
}

TEST_F(ParameterStore, XmlRecordsComeBeforeSettings) {
  ASSERT_TRUE(read_xml("<param><gamma>1.8</gamma><ghost>True</ghost></param>"));
  ASSERT_TRUE(read_settings("gamma 2.5\nghost True\nantialias 4\n"));
  EXPECT_EQ(param_float("gamma"), 1.8f);
  // Index 0 is the XML record (1.8) and index 1 is the settings record (2.5).
  EXPECT_EQ(param_float("gamma", 1), 2.5f);
  EXPECT_FALSE(param_bool("ghost"));  // the XML text keeps its capital
  // After the reset, the settings record is the first ghost record the getter finds.
  reset_parameter_table();
  ASSERT_TRUE(read_settings("ghost True\n"));
  EXPECT_TRUE(param_bool("ghost"));  // the settings file lower-cases it
}

// Records for the getter tables: (name, values) appended directly; text "t".
void add(const std::string& name, std::vector<double> values, const std::string& text = "t") {
  // The first field is left empty, and the record lands after whatever SetUp defined.
  parameter_table.push_back({std::string(), name, text, std::move(values)});
}

// A missing record, an index past the records, a negative index or a record with no values all
// take the name's default. Lookups match names exactly, so the capitalised Gamma has no default
// and gives 0.
TEST_F(ParameterStore, ScalarGettersAndDefaults) {
  add("gamma", {});          // no value: default
  add("gamma", {2.0});
  add("pic_width", {2.9});
  add("pic_height", {-2.9});
  add("huge", {1e12});
  add("nan", {std::nan("")});
  add("antialias", {});
  add("light_diffusion", {0.5});
  add("light_diffusion", {0.25, 3.7});
  add("aa", {1.0, -4.2});
  add("ghost", {1.0}, "1");
  add("flag", {0.0}, "true");
  add("off", {1.0}, "false");

  const struct {
    const char* name;
    int32_t n;
    float value;
  } floats[] = {{"gamma", 0, 1.0f},          {"gamma", 1, 2.0f},          {"gamma", 2, 1.0f},
                {"field_of_view", 0, 1.0f},  {"material_ambience", 0, 0.2f}, {"material_diffusion", 0, 1.0f},
                {"material_specular", 0, 0.5f}, {"material_shininess", 0, 20.0f}, {"focus_blur", 0, 0.0f},
                {"Gamma", 0, 0.0f},          {"pic_width", 0, 2.9f},      {"gamma", -1, 1.0f}};
  // gamma index 0 has no values and gives 1, index 1 reads 2, and index 2 has no record. pic_width
  // comes back as 2.9, not rounded.
  for (const auto& c : floats) EXPECT_EQ(param_float(c.name, c.n), c.value) << c.name << " " << c.n;

  const struct {
    const char* name;
    int32_t value;
  } ints[] = {{"pic_width", 2}, {"pic_height", -2}, {"antialias", 1}, {"max_recursion", 1},
              {"cl_iter", 0},   {"huge", INT32_MAX}, {"nan", 0},      {"gamma", 0}};
  // Ints truncate toward zero (2.9 to 2, -2.9 to -2), 1e12 clamps to INT32_MAX and NaN becomes 0.
  for (const auto& c : ints) EXPECT_EQ(param_int(c.name), c.value) << c.name;

  const struct {
    const char* name;
    int32_t n;
    int32_t value;
  } second_ints[] = {{"light_diffusion", 0, 1}, {"light_diffusion", 1, 3}, {"light_diffusion", 2, 1},
                     {"antialias", 0, 1},       {"max_recursion", 0, 1},   {"aa", 0, -4},
                     {"aa", 1, 0},              {"pic_width", 0, 0}};
  // Reads the second value of the n-th record, so light_diffusion 1, holding {0.25, 3.7}, gives 3.
  // A missing second value takes the name's default: 1 for light_diffusion, antialias and
  // max_recursion, and 0 for aa and pic_width.
  for (const auto& c : second_ints) EXPECT_EQ(param_second_int(c.name, c.n), c.value) << c.name << " " << c.n;

  // Booleans come from the text, not the values: flag holds 0.0 but reads true, and off holds 1.0
  // but reads false.
  EXPECT_TRUE(param_bool("ghost"));
  EXPECT_TRUE(param_bool("flag"));
  EXPECT_FALSE(param_bool("off"));
  EXPECT_FALSE(param_bool("absent"));
  EXPECT_EQ(param_string("gamma"), "t");
  EXPECT_EQ(param_string("absent"), "");
  // Only the two added gamma records count; pi is one of the built-ins.
  EXPECT_EQ(param_count("gamma"), 2u);
  EXPECT_EQ(param_count("pi"), 1u);
  EXPECT_EQ(param_count("absent"), 0u);
}

TEST_F(ParameterStore, VectorGettersPadAndDefault) {
  using f3 = std::array<float, 3>;
  using f4 = std::array<float, 4>;
  // With no record, the vector getters return each name's built-in default, and hue, which has
  // none, is all zeros.
  EXPECT_EQ(param_float4("camera_position"), (f4{0, 0, -1, 0}));
  EXPECT_EQ(param_float4("camera_up"), (f4{0, 1, 0, 0}));
  EXPECT_EQ(param_float4("background_solid_color"), (f4{0, 0, 0, 0}));
  EXPECT_EQ(param_float3("light_color", 0), (f3{1, 1, 1}));
  EXPECT_EQ(param_float3("hue", 0), (f3{0, 0, 0}));

  add("camera_position", {});
  add("camera_up", {0, 0, 1});
  add("camera_direction", {1, 2, 3, 4, 5});
  add("light_color", {0.5, 0.25});
  // Once a record exists its values win, even an empty one: missing components are zero and extra
  // ones are dropped.
  EXPECT_EQ(param_float4("camera_position"), (f4{0, 0, 0, 0}));
  EXPECT_EQ(param_float4("camera_up"), (f4{0, 0, 1, 0}));
  EXPECT_EQ(param_float4("camera_direction"), (f4{1, 2, 3, 4}));
  EXPECT_EQ(param_float3("light_color", 0), (f3{0.5f, 0.25f, 0}));
  EXPECT_EQ(param_float3("light_color", 1), (f3{0, 0, 0}));  // the second light is black
}

TEST_F(ParameterStore, ListGetters) {
  // Without records, every entry of a list takes the name's default, here white for both lights.
  EXPECT_EQ(param_float3_list("light_color", 2), (std::vector<float>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(param_float5_list("lightsource", 1), (std::vector<float>{0, 0, 0, 1, 0}));
  EXPECT_EQ(param_float5_list("huesource", 1), (std::vector<float>{0, 0, 0, 0, 0}));

  add("lightsource", {1, 2, 3, 0.5, 2});
  add("lightsource", {4, 5, 6});
  add("lightsource", {7, 8, 9, 0, 1, 99});
  // Short records are padded from the default's tail (1, 0), so {4, 5, 6} becomes 4, 5, 6, 1, 0,
  // and long ones are cut to five values.
  EXPECT_EQ(param_float5_list("lightsource", 3),
            (std::vector<float>{1, 2, 3, 0.5f, 2, 4, 5, 6, 1, 0, 7, 8, 9, 0, 1}));
  add("hue_diffusion", {0.25});
  // A missing second record gives 0 for hue_diffusion, while gamma, with no record, repeats its
  // default 1.
  EXPECT_EQ(param_float_list("hue_diffusion", 2), (std::vector<float>{0.25f, 0}));
  EXPECT_EQ(param_float_list("gamma", 2), (std::vector<float>{1, 1}));

  add("light_diffusion", {0.5});
  add("light_diffusion", {0.1, 8});
  // A single value sets only the radius, and samples default to 1. The third light has no record
  // and gets radius 0 with 1 sample.
  std::vector<diffusion_setting> diffusion = param_diffusion_list("light_diffusion", 3);
  ASSERT_EQ(diffusion.size(), 3u);
  EXPECT_EQ(diffusion[0].radius, 0.5f);
  EXPECT_EQ(diffusion[0].samples, 1);
  EXPECT_EQ(diffusion[1].radius, 0.1f);
  EXPECT_EQ(diffusion[1].samples, 8);
  EXPECT_EQ(diffusion[2].radius, 0.0f);
  EXPECT_EQ(diffusion[2].samples, 1);
}

}  // namespace
