/*
 * Brings the generator's globals back to the state a fresh process starts in.
 */
#include "generator/generator_state.h"

#include "common/common_state.h"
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
  reset_common_globals();  // parameter table and random streams
  // The chaos-game history and the loop options are replaced whole, which also clears ran_inline
  // and blocks_redrawn from the last run.
  chaos_game = chaos_game_state{};
  chaos_loop = chaos_loop_options{};
  reset_sphere_map();
  settings = generator_settings{};
}
