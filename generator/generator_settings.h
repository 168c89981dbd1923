// Process-wide settings of ifs-generate, written by main before a mode runs.
#pragma once

#include <cstdint>
#include <string>

struct generator_settings {
  std::string input_file;   // script (bankv3), bank to split (split), point list (xyz)
  std::string bank_file;    // bank to write; text exports are named after it
  std::string scene_file;   // scene settings file
  uint64_t iteration_count = 0;
  int32_t slice_index = 0;
  int32_t slice_count = 0;
  int32_t anim_frame = 0;
  int32_t split_part = 0;
};
extern generator_settings settings;
