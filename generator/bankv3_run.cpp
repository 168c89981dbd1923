#include <iostream>
#include <string>

#include "common/parameter_table.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/script/scene_settings.h"
#include "generator/script/script_file.h"
#include "generator/transforms/xform.h"

bool run_bankv3() {
  std::string error_text;
  bool loaded = true;
  if (!settings.input_file.empty()) {
    define_builtin_parameters(static_cast<double>(settings.anim_frame));
    loaded = read_scene_settings();
    if (loaded) loaded = read_script_file();
  }
  if (loaded) loaded = check_transforms(error_text);
  if (!loaded) {
    std::cout << error_text << "\n";
    return false;
  }
  return false;
}
