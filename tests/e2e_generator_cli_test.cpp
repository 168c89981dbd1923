/*
 * Runs ifs-generate with unknown or malformed command lines and checks the exit code and output of
 * each. Mode names must match exactly, and each mode prints its own usage line when arguments are
 * short. Slice numbers and iteration counts are checked before any bank is written, and a negative
 * init_iterations in the scene is refused the same way.
 */
#include <gtest/gtest.h>

#include "test_support.h"

TEST(GeneratorCommandLine, ModesAndUsage) {
  // Each case gives the arguments, the exit code and the exact output. Unknown or miscased mode
  // names such as bogus, bankv3x or Test end with 255 and print nothing.
  struct { std::vector<std::string> args; int exit_code; std::string output; } cases[] = {
      {{"test", "0"}, 0, "No transforms found!\n"},
      {{"bogus"}, 255, ""},
      {{"bankv3x"}, 255, ""},
      {{"Test", "0"}, 255, ""},
      {{}, 255, "Usage: ifs-generate bankv3|escape|test|split|xyz ARGUMENTS...\n"},
      {{"test"}, 255, "Usage: ifs-generate test FRAME\n"},
      {{"bankv3", "a", "b"}, 255,
       "Usage: ifs-generate bankv3 SCRIPT BANK SCENE ITERATIONS SLICE_INDEX SLICE_COUNT FRAME\n"},
      // An empty script name loads nothing: the check fails before anything is read.
      {{"bankv3", "", "out.bank", "missing.txt", "10", "0", "1", "0"}, 255, "No transforms found!\n"},
  };
  temp_folder folder;
  for (auto& c : cases) {
    run_result r = run_program(IFS_GENERATE_PATH, c.args, folder.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << testing::PrintToString(c.args);
    EXPECT_EQ(r.output, c.output) << testing::PrintToString(c.args);
  }
}

TEST(GeneratorCommandLine, RefusesBadSlices) {
  temp_folder folder;
  // Each pair breaks the rule that the index lies in 0 to count - 1: a zero count, an index equal
  // to the count, a negative index and a negative count.
  for (auto [index, count] : {std::pair{"0", "0"}, {"1", "1"}, {"-1", "2"}, {"0", "-3"}}) {
    // No script or scene exists in this folder, yet the slice message is what the run reports.
    run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", "o.bank", "scene.txt", "10", index, count, "0"},
                               folder.path());
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.output.find("Slice"), std::string::npos) << r.output;
  }
}

// A count that is not a plain number, or a negative warm-up, is refused before
// any bank is written.
TEST(GeneratorCommandLine, RefusesBadIterationCounts) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), "xform\nscale 0.5\n");
  write_text_file(folder.file("scene.txt"), "");
  // Refused inputs are letters, a sign, an empty string, exponent form, a leading blank and a
  // value wider than any integer. The message echoes the text as given, so " 5" keeps its blank.
  for (const char* count : {"abc", "-1", "", "1e3", " 5", "99999999999999999999999"}) {
    run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", "o.bank", "scene.txt", count, "0", "1", "0"},
                               folder.path());
    EXPECT_EQ(r.exit_code, 255) << count;
    EXPECT_EQ(r.output, "The iteration count must be a whole number of at least 0, not " + std::string(count) + ".\n");
  }
  // The command-line count is valid here, so only the scene's negative warm-up can cause the
  // refusal.
  write_text_file(folder.file("scene.txt"), "init_iterations -5\n");
  run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", "o.bank", "scene.txt", "10", "0", "1", "0"},
                             folder.path());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error, init_iterations must not be negative.\n");
  EXPECT_EQ(read_file(folder.file("o.bank")), "");
}
