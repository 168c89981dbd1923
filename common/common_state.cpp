/*
 * Puts the parameter table and both random streams back to their start values.
 */
#include "common/common_state.h"

#include "common/expression_evaluator.h"
#include "common/parameter_table.h"
#include "common/random.h"

void reset_common_globals() {
  reset_parameter_table();
  rng_reset();
  reset_renderer_rnd_state();
}
