#include "generator/generator_state.h"

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/script/script_file.h"
#include "generator/sphere_map.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/xform.h"

void reset_generator_state() {
  reset_model();
  reset_script_state();
  reset_color_source();
  reset_global_center();
  reset_parameter_table();
  rng_reset();
  chaos_game = chaos_game_state{};
  reset_sphere_map();
  settings = generator_settings{};
}
