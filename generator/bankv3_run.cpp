/*
 * Runs one bank generation. It loads the scene and script when an input file is given, checks the
 * transforms and the warm-up count, sets up the map and runs the chaos game. It then writes the
 * bank and, when a known output format is set, a text export of it.
 */
#include <iostream>
#include <string>

#include "common/parameter_table.h"
#include "generator/bank_export.h"
#include "generator/chaos_game.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/map_scope.h"
#include "generator/script/scene_settings.h"
#include "generator/script/script_file.h"
#include "generator/text_export.h"
#include "generator/transforms/xform.h"

bool run_bankv3() {
  std::string error_text;
  bool loaded = true;
  // With no input file, the parameters and transforms already loaded are used as they stand.
  if (!settings.input_file.empty()) {
    define_builtin_parameters(static_cast<double>(settings.anim_frame));
    loaded = read_scene_settings(settings.scene_file);
    if (loaded) loaded = read_script_file(settings.input_file, settings.slice_index == 0);
  }
  if (loaded) loaded = check_transforms(error_text);
  // A negative warm-up count would wrap to billions of steps.
  if (loaded && get_parameter_number("init_iterations") < 0) {
    error_text = "Error, init_iterations must not be negative.";
    loaded = false;
  }
  if (!loaded) {
    std::cout << error_text << "\n";
    return false;
  }

  const double sphere_packing = get_parameter_number("sphere_packing");
  const double bounding_sphere_factor = get_parameter_number("bounding_sphere_factor");
  const double base_sphere_radius = get_parameter_number("base_sphere_radius");
  const double sphere_distortion = get_parameter_number("sphere_distortion");

  // The scope lasts until return, so the chaos game and the bank build both run inside it.
  const map_scope map(sphere_packing, bounding_sphere_factor, sphere_distortion, settings.slice_index,
                      settings.slice_count);
  run_chaos_game(base_sphere_radius);

  const map_bank bank = build_map_bank();
  if (!write_map_bank(settings.bank_file, bank)) return false;
  const std::string format = get_parameter_text("outputformat");
  // A known format returns its writer's result. An unknown format is reported only by slice 0 and
  // still counts as success.
  if (const text_export_writer export_text = find_text_export(format)) return export_text(bank, settings.bank_file);
  if (!format.empty() && settings.slice_index == 0) std::cout << "Unknown ouputformat " << format << "\n";
  return true;
}
