// A script read from arbitrary text, then checked and iterated briefly: the
// readers, the commands, the transforms and the sphere map must hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "common/parameter_table.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/generator_state.h"
#include "generator/script/script_file.h"
#include "generator/sphere_map.h"
#include "generator/transforms/xform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    std::cout.setstate(std::ios::failbit);  // print rows would flood the log
    return true;
  }();
  (void)quiet;
  reset_generator_state();
  define_builtin_parameters(0.0);
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    if (!parse_script(text, "fuzz.ifs", true)) return 0;
    std::string error_text;
    if (!check_transforms(error_text)) return 0;
    // A short run: the script may ask for any warm-up.
    const double warm_up = get_parameter_number("init_iterations");
    set_parameter("init_iterations", {std::clamp(warm_up, 0.0, 50.0)}, "");
    settings.iteration_count = 200;
    settings.slice_count = 1;
    map_init(std::clamp(get_parameter_number("sphere_packing"), 1.0, 400.0), 0.077, 0.0);
    sphere_map.slice_count = 1;
    run_chaos_game(0.01);
  } catch (const std::exception&) {
    // Exhausted memory and unloadable models are reported by main as messages.
  }
  reset_generator_state();
  return 0;
}
