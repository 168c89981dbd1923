// ifs-generate: MODE ARG...
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "common/text_utils.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"

namespace {

// The mode's own arguments are in argv[2] onwards; returns the exit code.
using mode_runner = int (*)(char** argv);

// The slice test keeps points whose sum of coarse magnitudes % slice_count equals slice_index. An
// index of 3 with a count of 3 would match nothing, and a count of 0 would drop every point.
bool slices_valid() {
  if (settings.slice_count <= 0 || settings.slice_index < 0 || settings.slice_index >= settings.slice_count) {
    std::cout << "Slice index must lie in 0 to slice count - 1, and slice count must be at least 1.\n";
    return false;
  }
  return true;
}

// main has already checked that argc is at least 9, so argv[2] to argv[8] all exist.
int bankv3_mode(char** argv) {
  settings.input_file = argv[2];
  settings.bank_file = argv[3];
  settings.scene_file = argv[4];
  // A count that is not a plain number would silently write an empty bank (or,
  // negative, run for ever): refuse it.
  if (!parse_count(argv[5], settings.iteration_count)) {
    std::cout << "The iteration count must be a whole number of at least 0, not " << argv[5] << ".\n";
    return 255;
  }
  settings.slice_index = parse_decimal32(argv[6]);
  settings.slice_count = parse_decimal32(argv[7]);
  settings.anim_frame = parse_decimal32(argv[8]);
  if (!slices_valid()) return 255;
  return run_bankv3() ? 0 : 255;
}

// Reads argv[2] to argv[6], matching the 5 arguments in its table row.
int escape_mode(char** argv) {
  settings.bank_file = argv[2];
  settings.scene_file = argv[3];
  settings.slice_index = parse_decimal32(argv[4]);
  settings.slice_count = parse_decimal32(argv[5]);
  settings.anim_frame = parse_decimal32(argv[6]);
  if (!slices_valid()) return 255;
  return run_escape() ? 0 : 255;
}

// Returns 0 whatever run_test_mode finds, since it reports no failure.
int test_mode(char** argv) {
  settings.anim_frame = parse_decimal32(argv[2]);
  run_test_mode();
  return 0;
}

// Split works on a finished bank, so it takes no slices and no check of them.
int split_mode(char** argv) {
  settings.input_file = argv[2];
  settings.split_part = parse_decimal32(argv[3]);
  return run_split() ? 0 : 255;
}

int xyz_mode(char** argv) {
  settings.input_file = argv[2];
  settings.bank_file = argv[3];
  settings.scene_file = argv[4];
  settings.slice_index = parse_decimal32(argv[5]);
  settings.slice_count = parse_decimal32(argv[6]);
  if (!slices_valid()) return 255;
  return import_xyz() ? 0 : 255;
}

// One row per mode. main matches the word, requires argc to be at least 2 + arguments, and then
// calls run.
struct mode_row {
  const char* word;
  int arguments;  // positional arguments after the mode word
  const char* usage;
  mode_runner run;
};

// Each row's arguments count must reach the highest argv index its runner reads, minus 1. For
// example, bankv3 reads up to argv[8], so it needs 7.
const mode_row modes[] = {
    {"bankv3", 7, "ifs-generate bankv3 SCRIPT BANK SCENE ITERATIONS SLICE_INDEX SLICE_COUNT FRAME", bankv3_mode},
    {"escape", 5, "ifs-generate escape BANK SCENE SLICE_INDEX SLICE_COUNT FRAME", escape_mode},
    {"test", 1, "ifs-generate test FRAME", test_mode},
    {"split", 2, "ifs-generate split BANK PART", split_mode},
    {"xyz", 5, "ifs-generate xyz POINTS BANK SCENE SLICE_INDEX SLICE_COUNT", xyz_mode},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cout << "Usage: ifs-generate bankv3|escape|test|split|xyz ARGUMENTS...\n";
    return 255;
  }
  const std::string mode = argv[1];
  const mode_row* found = nullptr;
  // The words are distinct, so at most one row matches even though the loop does not stop early.
  for (const mode_row& m : modes)
    if (mode == m.word) found = &m;
  // An unknown mode word exits with 255 and prints nothing.
  if (!found) return 255;
  if (argc < 2 + found->arguments) {
    std::cout << "Usage: " << found->usage << "\n";
    return 255;
  }
  // Exceptions from a mode unwind through its map_scope, which frees the sphere map before any
  // handler below runs.
  try {
    return found->run(argv);
  } catch (const std::bad_alloc&) {
    // The standard library's own text says nothing to an artist; the pools
    // report exhausted memory in these words too.
    std::cout << "Out of memory";
    // stdout gets the short text with no newline, and the explanation goes to stderr.
    std::cerr << "\nifs-generate: the script needs more memory than this machine can give.\n";
    return 255;
  } catch (const std::exception& e) {
    // what() may return null or an empty string; both fall back to the fixed text.
    const char* what = e.what();
    std::cout << (what && *what ? what : "Unknown exception");
    return 255;
  } catch (...) {
    std::cout << "Unknown exception";
    return 255;
  }
}
