/*
 * Runs the escape mode from start to finish. It defines the built-in parameters for the frame and
 * reads the scene settings. It then takes the three sphere settings and refuses a packing the grid
 * walk cannot use. Finally it sets up the sphere map for this process's slice, samples the escape
 * grid into it, and writes the bank.
 */
#include <iostream>

#include "common/parameter_table.h"
#include "generator/bank_export.h"
#include "generator/escape_sampler.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/map_scope.h"
#include "generator/script/scene_settings.h"

bool run_escape() {
  // The built-in parameters go in first, so they are already in the table when the scene settings
  // are read.
  define_builtin_parameters(static_cast<double>(settings.anim_frame));
  if (!read_scene_settings(settings.scene_file)) return false;
  const double sphere_packing = get_parameter_number("sphere_packing");
  const double bounding_sphere_factor = get_parameter_number("bounding_sphere_factor");
  const double base_sphere_radius = get_parameter_number("base_sphere_radius");
  // The packing is checked before the map is set up: with a step of 1 / 0 or one too small to move
  // -6, the grid walk would never end.
  if (!escape_packing_usable(sphere_packing)) {
    std::cout << "The escape mode needs a sphere_packing above 0 whose grid step 1 / sphere_packing moves "
                 "the grid; it is "
              << sphere_packing << ".\n";
    return false;
  }
  // The export jitters every sphere by up to one fine grid step.
  const map_scope map(sphere_packing, bounding_sphere_factor, 1.0 / sphere_packing, settings.slice_index,
                      settings.slice_count);
  // The map_scope stays alive through write_map_bank, so the bank is written from the filled map
  // before map_free runs.
  sample_escape_grid(sphere_packing, settings.anim_frame, static_cast<float>(base_sphere_radius));
  return write_map_bank(settings.bank_file);
}
