/*
 * Chooses popcorn's form: plane_none appends the space form, and any other plane word appends the
 * plane formula with the number as both strengths.
 */
#include "generator/transforms/classic_plane_variations.h"

#include "generator/transforms/classic_variations.h"

void add_popcorn(xform& map, uint32_t plane, double strength) {
  if (plane == plane_none) append<tf_popcorn>(map, strength);
  else append_on_plane<popcorn_formula>(map, plane, strength, strength);
}
