// ifs-generate bankv3 on scripts that fail: what is reported, by which slice.
#include <gtest/gtest.h>

#include <sstream>

#include "common/random.h"
#include "test_support.h"

namespace {

// Each run writes the script as s.ifs beside a fixed scene with sphere_packing 50 and runs 1000
// iterations, so only the script and the slice arguments vary between cases.
struct script_run : ::testing::Test {
  temp_folder folder;
  run_result run(const std::string& script, const std::string& slice_index = "0",
                 const std::string& slice_count = "1") {
    write_text_file(folder.file("s.ifs"), script);
    write_text_file(folder.file("scene.txt"), "sphere_packing 50\n");
    return run_program(IFS_GENERATE_PATH,
                       {"bankv3", "s.ifs", "out.bank", "scene.txt", "1000", slice_index, slice_count, "0"},
                       folder.path());
  }
};

}  // namespace

TEST_F(script_run, ParseErrorsNameFileAndLineInSliceZeroOnly) {
  struct { std::string script; std::string report; } cases[] = {
      {"xform a\n\nscal 2", "Error in s.ifs on line 3. Unknown command scal."},
      {"xform a\r\n// note\r\n\r\nscal 2\r\n", "Error in s.ifs on line 4. Unknown command scal."},
      {"xform a\n/* one\ntwo\nthree */ scale 2\n7", "Error in s.ifs on line 5. Error parsing row."},
      {"[a scale 2", "Error in s.ifs on line 1. Error, no closing bracket found in rowfilter."},
      {"xform\nscale 1, 2", "Error in s.ifs on line 2. scale has incorrect number of arguments."},
      {"xform\nrotate x, 30, 40", "Error in s.ifs on line 2. rotate has incorrect number of arguments."},
      {"xform\nrotate z, 1/0", "Error in s.ifs on line 2. Error, rotation angle must be a finite number."},
      {"xform\nscale sin(1", "Error in s.ifs on line 2. Error in function 'sin, ')' expected."},
      {"xform\nscale foo(1)", "Error in s.ifs on line 2. Error, unknown function 'foo' taking 1 arguments."},
      {"drawsphere", "Error in s.ifs on line 1. drawsphere is deprecated, use draw."},
      {"final\nfinal", "Error in s.ifs on line 2. Error, there can be only one final transform."},
      {"[t] let a, 1", "Error in s.ifs on line 1. Error, prefixing not supported for let."},
      {"let a 1", "Error in s.ifs on line 1. let identifier must be followed by a comma."},
      {"print", "Error in s.ifs on line 1. Factor expected."},
  };
  // Every case is run twice: alone, and as slice 1 of 2.
  for (auto& c : cases) {
    // The reader's message, then the empty line of the run's own (empty) error text.
    run_result r = run(c.script);
    // Each parse error ends the run with 255, and the message names the file and the line counted
    // from 1, with comments and Windows line ends counted as lines.
    EXPECT_EQ(r.exit_code, 255) << c.script;
    EXPECT_EQ(r.output, c.report + "\n\n") << c.script;
    r = run(c.script, "1", "2");
    EXPECT_EQ(r.exit_code, 255) << c.script;
    // Slice 1 ends with the same code but prints only the empty line, so a parse error is reported
    // once for all the slices.
    EXPECT_EQ(r.output, "\n") << c.script;
  }
}

// Unlike a parse error, a script that cannot be opened is reported by slice 1 as well.
TEST_F(script_run, MissingScriptIsReportedByEverySlice) {
  // An empty scene, so the scene settings raise no error and only the script fails.
  write_text_file(folder.file("scene.txt"), "");
  for (const char* index : {"0", "1"}) {
    run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", "missing.ifs", "out.bank", "scene.txt", "10", index, "2", "0"},
                    folder.path());
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.output, "Error opening file missing.ifs\n\n");
  }
}

// A script with only a comment parses, then fails the transform check; this message has one line
// end, not the two of a parse error.
TEST_F(script_run, ScriptWithoutMapsFailsTheCheck) {
  run_result r = run("// nothing but a comment\n\n");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "No transforms found!\n");
}

// The axis word of rotate is first read as a variable, so the angle expression
// runs twice: rnd draws twice there, once in print, and print shows the third draw.
TEST_F(script_run, RotateAngleIsEvaluatedTwice) {
  // The expected numbers are replayed from the same generator: four xorshift steps from
  // rng_start_value, each turned into a unit value by rng_unit.
  uint64_t s = rng_start_value;
  double draws[4];
  for (double& d : draws) d = rng_unit(s = xorshift_step(s));
  std::ostringstream expected;
  // draws[0] is shown by the first print, draws[1] and draws[2] go to the angle's two evaluations,
  // and draws[3] is shown by the second print, formatted as an ostream formats a double.
  expected << draws[0] << "\n" << draws[3] << "\nNo transforms found!\n";
  run_result r = run("print rnd(1)\nrotate x, rnd(360)\nprint rnd(1)");
  EXPECT_EQ(r.output, expected.str());
  // Slices other than 0 print nothing but draw the same.
  r = run("print rnd(1)\nrotate x, rnd(360)\nprint rnd(1)", "1", "2");
  // Slice 1 prints no print rows, only the check's message.
  EXPECT_EQ(r.output, "No transforms found!\n");
}
