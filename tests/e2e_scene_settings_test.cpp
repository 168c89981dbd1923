#include <gtest/gtest.h>

#include "test_support.h"

// Scene settings errors are reported by every process of a sliced scene, and end
// the run with exit code 255 before the script is read.
TEST(SceneSettingsRun, ErrorsEndTheRunInEverySlice) {
  temp_folder folder;
  write_text_file(folder.file("script.ifs"), "this script is never read\n");
  write_text_file(folder.file("scene.txt"), "// settings\nsphere_packing 100\ncamera_distance 3 +* 2\n");
  for (const char* slice : {"0", "1"}) {
    run_result r = run_program(IFS_GENERATE_PATH,
                               {"bankv3", "script.ifs", "out.bank", "scene.txt", "10", slice, "2", "0"}, folder.path());
    EXPECT_EQ(r.exit_code, 255) << slice;
    EXPECT_EQ(r.output, "Error in scene.txt on line 3. Factor expected.\n\n") << slice;
  }
  run_result r = run_program(IFS_GENERATE_PATH,
                             {"bankv3", "script.ifs", "out.bank", "absent.txt", "10", "1", "2", "0"}, folder.path());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output, "Error opening file absent.txt\n\n");
}

// One generator serves the settings file, the script and the chaos game, in that
// order: a draw in the settings file shifts the whole iteration by one step, and
// gives the same bank as the same draw taken at the start of the script.
TEST(SceneSettingsRun, RndInTheSettingsShiftsTheIteration) {
  temp_folder folder;
  const std::string maps = "xform\nscale 0.5\nxform\nscale 0.5\ntranslate 1, 0, 0\nxform\nscale 0.5\ntranslate 0, 1, 0\n";
  write_text_file(folder.file("plain.ifs"), maps);
  write_text_file(folder.file("draws.ifs"), "let r, rnd(1)\n" + maps);
  struct { const char* script; const char* scene; const char* bank; } runs[] = {
      {"plain.ifs", "", "empty.bank"},
      {"plain.ifs", "r 1\n", "constant.bank"},
      {"plain.ifs", "r rnd(1)\n", "settings_draw.bank"},
      {"draws.ifs", "", "script_draw.bank"},
  };
  for (const auto& run : runs) {
    write_text_file(folder.file("scene.txt"), run.scene);
    run_result r = run_program(IFS_GENERATE_PATH, {"bankv3", run.script, run.bank, "scene.txt", "20000", "0", "1", "0"},
                               folder.path());
    ASSERT_EQ(r.exit_code, 0) << run.bank << ": " << r.output;
  }
  const std::string empty = read_file(folder.file("empty.bank"));
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(read_file(folder.file("constant.bank")), empty);
  EXPECT_NE(read_file(folder.file("settings_draw.bank")), empty);
  EXPECT_EQ(read_file(folder.file("settings_draw.bank")), read_file(folder.file("script_draw.bank")));
}
