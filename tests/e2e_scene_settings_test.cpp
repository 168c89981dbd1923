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
