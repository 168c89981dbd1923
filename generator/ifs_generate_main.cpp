// ifs-generate: MODE ARG...
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "common/text_utils.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"

namespace {

struct mode_usage {
  const char* word;
  int arguments;  // positional arguments after the mode word
  const char* usage;
};

const mode_usage modes[] = {
    {"bankv3", 7, "ifs-generate bankv3 SCRIPT BANK SCENE ITERATIONS SLICE_INDEX SLICE_COUNT FRAME"},
    {"escape", 5, "ifs-generate escape BANK SCENE SLICE_INDEX SLICE_COUNT FRAME"},
    {"test", 1, "ifs-generate test FRAME"},
    {"split", 2, "ifs-generate split BANK PART"},
    {"xyz", 5, "ifs-generate xyz POINTS BANK SCENE SLICE_INDEX SLICE_COUNT"},
};

int run_mode(const std::string& mode, char** argv) {
  if (mode == "bankv3") {
    settings.input_file = argv[2];
    settings.bank_file = argv[3];
    settings.scene_file = argv[4];
    settings.iteration_count = static_cast<uint64_t>(parse_decimal(argv[5]));
    settings.slice_index = parse_decimal32(argv[6]);
    settings.slice_count = parse_decimal32(argv[7]);
    settings.anim_frame = parse_decimal32(argv[8]);
  } else if (mode == "test") {
    settings.anim_frame = parse_decimal32(argv[2]);
  } else {
    std::cout << "The " << mode << " mode is not available in this build.\n";
    return 255;
  }
  if (mode == "bankv3") {
    if (settings.slice_count <= 0 || settings.slice_index < 0 || settings.slice_index >= settings.slice_count) {
      std::cout << "Slice index must lie in 0 to slice count - 1, and slice count must be at least 1.\n";
      return 255;
    }
    return run_bankv3() ? 0 : 255;
  }
  run_test_mode();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cout << "Usage: ifs-generate bankv3|escape|test|split|xyz ARGUMENTS...\n";
    return 255;
  }
  const std::string mode = argv[1];
  const mode_usage* found = nullptr;
  for (const mode_usage& m : modes)
    if (mode == m.word) found = &m;
  if (!found) return 255;
  if (argc < 2 + found->arguments) {
    std::cout << "Usage: " << found->usage << "\n";
    return 255;
  }
  try {
    return run_mode(mode, argv);
  } catch (const std::exception& e) {
    const char* what = e.what();
    std::cout << (what && *what ? what : "Unknown exception");
    return 255;
  } catch (...) {
    std::cout << "Unknown exception";
    return 255;
  }
}
