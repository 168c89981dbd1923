/*
 * Maps a script command id and its count of numbers to the adder that appends that transform to a
 * map. Each row of a fixed table pairs an id with one accepted count, or with any count, and a
 * function that takes the map, the plane and the numbers. add_transform scans the rows in order
 * and runs the first whose id and count both match. Model commands go through a second table keyed
 * by count alone, which takes the file name from the strings. When no row matches, either door
 * returns false and the map is left as it was.
 */
#include "generator/transforms/transform_factory.h"

#include <limits>
#include <memory>

#include "common/function_library.h"
#include "generator/transforms/adder_support.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/classic_plane_variations.h"
#include "generator/transforms/classic_variations.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/flame_block.h"
#include "generator/transforms/later_plane_variations.h"
#include "generator/transforms/later_variations.h"
#include "generator/transforms/model_transform.h"
#include "generator/transforms/more_plane_variations.h"
#include "generator/transforms/random_plane_variations.h"
#include "generator/transforms/shape_transforms.h"

namespace {

// Bundles everything an adder may need, so every row can share one function type; rows that need
// no plane or no numbers simply ignore those members.
struct adder_args {
  // Bound to add_transform's own map and numbers, so the bundle is valid only for the duration of
  // that one call.
  xform& map;
  uint32_t plane;
  // Adders index n directly without checking bounds: the row's number_count is what guarantees
  // that n[0] up to n[count-1] exist. The only exception is the any_count row, which passes the
  // whole vector on.
  const std::vector<double>& n;  // the numbers, in script order
};
using adder_fn = void (*)(const adder_args&);

// Narrows a script number to float for the transforms whose constructors take floats (sphere size,
// growth, reflection).
float f32(double value) { return static_cast<float>(value); }

// The marker that add_transform tests before it compares counts, so a row carrying it matches
// however many numbers arrive, zero included.
constexpr uint32_t any_count = std::numeric_limits<uint32_t>::max();

// The adder of a family without numbers that has a space form and plane forms.
template <typename Space, typename Formula>
void space_or_plane(const adder_args& a) {
  // The plane value alone decides between the Space transform and a plane form built from Formula;
  // no numbers are read.
  add_space_or_plane<Space, Formula>(a.map, a.plane);
}

// The table is searched linearly. Two rows with the same id and count would leave the later one
// unreachable, so each id and count pair should appear once.
struct factory_row {
  uint32_t command_id;
  uint32_t number_count;  // any_count: every count is accepted
  // Captureless lambdas convert to this plain function pointer, which is what lets the table be a
  // constant array.
  adder_fn adder;
};

// One row per command id and accepted count. A family is wired in by adding its
// rows here (and its keywords to the script's command table); a family with
// plane forms passes a.plane to add_space_or_plane or add_plane_only.
const factory_row factory_table[] = {
    // Affine maps and rotations.
    {id_scale, 1, [](const adder_args& a) { add_scale(a.map, a.n[0]); }},
    {id_scale, 3, [](const adder_args& a) { add_scale(a.map, a.n[0], a.n[1], a.n[2]); }},
    {id_scale, 4, [](const adder_args& a) { add_scale4d(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {id_translate, 3, [](const adder_args& a) { add_translate(a.map, a.n[0], a.n[1], a.n[2]); }},
    {id_translate, 4, [](const adder_args& a) { add_translate4d(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {id_rotate, 4, [](const adder_args& a) { add_quaternion_rotate(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {id_rotate_x, 1, [](const adder_args& a) { add_complex_rotatex(a.map, a.n[0]); }},
    {id_rotate_y, 1, [](const adder_args& a) { add_complex_rotatey(a.map, a.n[0]); }},
    {id_rotate_z, 1, [](const adder_args& a) { add_complex_rotatez(a.map, a.n[0]); }},
    {id_matrixmul, 9, [](const adder_args& a) {
       // The nine numbers are passed in script order as one braced list.
       add_matrixmul(a.map, {a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5], a.n[6], a.n[7], a.n[8]});
     }},
    {id_center, 0, [](const adder_args& a) { add_center(a.map); }},
    {id_decenter, 0, [](const adder_args& a) { add_decenter(a.map); }},
    {id_rotate_xy, 1, [](const adder_args& a) { add_complex_rotatexy(a.map, a.n[0]); }},
    {id_rotate_yz, 1, [](const adder_args& a) { add_complex_rotateyz(a.map, a.n[0]); }},
    {id_rotate_xz, 1, [](const adder_args& a) { add_complex_rotatexz(a.map, a.n[0]); }},
    {id_rotate_xw, 1, [](const adder_args& a) { add_complex_rotatex(a.map, a.n[0]); }},
    {id_rotate_yw, 1, [](const adder_args& a) { add_complex_rotatey(a.map, a.n[0]); }},
    {id_rotate_zw, 1, [](const adder_args& a) { add_complex_rotatez(a.map, a.n[0]); }},
    {id_power4d, 1, [](const adder_args& a) { add_power4d(a.map, a.n[0]); }},
    {id_linear, 6, [](const adder_args& a) { add_linear(a.map, a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5]); }},

    // Colour, sphere size, reflection and drawing.
    {id_color, 0, [](const adder_args& a) { append<tf_color_palette2>(a.map); }},
    {id_color, 2, [](const adder_args& a) { append<tf_color_palette>(a.map, a.n[0], a.n[1]); }},
    {id_color, 3, [](const adder_args& a) { append<tf_color_rgb>(a.map, a.n[0], a.n[1], a.n[2]); }},
    {id_sphere_radius, 1, [](const adder_args& a) { append<tf_sphere_size>(a.map, f32(a.n[0])); }},
    {id_sphere_grow, 1, [](const adder_args& a) {
       // With one number the sphere grows without a maximum, and grow_mode 1 records this on the
       // map itself.
       append<tf_sphere_grow>(a.map, f32(a.n[0]));
       // Set after the append. A later sphere_grow command on the same map overwrites the mode, so
       // the most recent count decides it.
       a.map.grow_mode = 1;
     }},
    {id_sphere_grow, 2, [](const adder_args& a) {
       // With two numbers the transform also gets a maximum, and grow_mode 2 records that form.
       append<tf_sphere_grow_max>(a.map, f32(a.n[0]), f32(a.n[1]));
       a.map.grow_mode = 2;
     }},
    {id_reflection, 1, [](const adder_args& a) { append<tf_reflection>(a.map, f32(a.n[0])); }},
    {id_draw, 1, [](const adder_args& a) { append<tf_drawsphere>(a.map, a.n[0]); }},

    // Flame blocks: every count of numbers is a list of weights.
    {id_flame, any_count, [](const adder_args& a) { add_flame(a.map, a.n); }},

    // Classic variations: the space form without a plane word, else the plane form.
    {id_power, 0, [](const adder_args& a) { add_plane_only<power_formula>(a.map, a.plane); }},
    {id_power, 1, [](const adder_args& a) { add_power(a.map, a.n[0]); }},
    {id_asinusoidal, 0, [](const adder_args& a) { append<tf_asinusoidal>(a.map); }},
    {id_sinusoidal, 0, space_or_plane<tf_sinusoidal, sinusoidal_formula>},
    {id_spherical, 0, space_or_plane<tf_spherical, spherical_formula>},
    {id_swirl, 0, space_or_plane<tf_swirl, swirl_formula>},
    {id_horseshoe, 0, space_or_plane<tf_horseshoe, horseshoe_formula>},
    {id_polar, 0, space_or_plane<tf_polar, polar_formula>},
    {id_handkerchief, 0, space_or_plane<tf_handkerchief, handkerchief_formula>},
    {id_heart, 0, space_or_plane<tf_heart, heart_formula>},
    {id_disc, 0, space_or_plane<tf_disc, disc_formula>},
    {id_spiral, 0, space_or_plane<tf_spiral, spiral_formula>},
    {id_hyperbolic, 0, space_or_plane<tf_hyperbolic, hyperbolic_formula>},
    {id_diamond, 0, space_or_plane<tf_diamond, diamond_formula>},
    {id_ex, 0, space_or_plane<tf_ex, ex_formula>},
    {id_julia, 0, space_or_plane<tf_julia, julia_formula>},
    {id_bent, 0, space_or_plane<tf_bent, bent_formula>},
    {id_fisheye, 0, space_or_plane<tf_fisheye, fisheye_formula>},
    {id_exponential, 0, space_or_plane<tf_exponential, exponential_formula>},
    {id_cosine, 0, space_or_plane<tf_cosine, cosine_formula>},
    {id_waves, 2, [](const adder_args& a) { add_waves(a.map, a.n[0], a.n[1]); }},
    {id_waves, 4, [](const adder_args& a) {
       // Four numbers select the plane-only form; two numbers go through add_waves instead.
       add_plane_only<waves_formula>(a.map, a.plane, a.n[0], a.n[1], a.n[2], a.n[3]);
     }},
    {id_popcorn, 1, [](const adder_args& a) { add_popcorn(a.map, a.plane, a.n[0]); }},
    {id_popcorn, 2, [](const adder_args& a) { add_plane_only<popcorn_formula>(a.map, a.plane, a.n[0], a.n[1]); }},

    // Shape transforms.
    {id_foci, 0, [](const adder_args& a) { append<tf_foci>(a.map); }},
    {id_gnarl, 5, [](const adder_args& a) { append<tf_gnarl>(a.map, a.n[0], a.n[1], a.n[2], a.n[3], a.n[4]); }},
    {id_waves2, 6, [](const adder_args& a) {
       // All six numbers are passed on in script order.
       append<tf_waves2>(a.map, a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5]);
     }},
    {id_cube, 3, [](const adder_args& a) { append<tf_cube>(a.map, a.n[0], a.n[1], a.n[2]); }},

    // Later variations: space forms, plane forms, and those that draw random numbers.
    {id_julian, 2, [](const adder_args& a) { add_julian(a.map, a.plane, truncate_to_int32(a.n[0]), a.n[1]); }},
    {id_juliascope, 2,
     [](const adder_args& a) { add_juliascope(a.map, a.plane, truncate_to_int32(a.n[0]), a.n[1]); }},
    {id_blur, 0, [](const adder_args& a) { add_blur(a.map, a.plane); }},
    {id_preblur, 0, [](const adder_args& a) { add_preblur(a.map, a.plane); }},
    {id_gaussian, 0, [](const adder_args& a) { add_gaussian(a.map, a.plane); }},
    {id_arch, 0, [](const adder_args& a) { add_arch(a.map, a.plane); }},
    {id_blade, 0, [](const adder_args& a) { add_blade(a.map, a.plane); }},
    {id_noise, 0, [](const adder_args& a) { add_noise(a.map, a.plane); }},
    {id_pie, 3, [](const adder_args& a) { add_pie(a.map, a.plane, a.n[0], a.n[1], a.n[2]); }},
    {id_radial_blur, 1, [](const adder_args& a) { add_radial_blur(a.map, a.plane, a.n[0]); }},
    {id_rays, 0, [](const adder_args& a) { add_rays(a.map, a.plane); }},
    {id_square, 0, [](const adder_args& a) { add_square(a.map, a.plane); }},
    {id_twintrian, 0, [](const adder_args& a) { add_twintrian(a.map, a.plane); }},
    {id_splits, 3, [](const adder_args& a) { add_splits(a.map, a.n[0], a.n[1], a.n[2]); }},
    {id_blob, 3, [](const adder_args& a) { add_blob(a.map, a.plane, a.n[0], a.n[1], a.n[2]); }},
    {id_bubble, 0, [](const adder_args& a) { add_bubble(a.map, a.plane); }},
    {id_cross, 0, [](const adder_args& a) { add_cross(a.map, a.plane); }},
    {id_curl, 2, [](const adder_args& a) { add_curl(a.map, a.plane, a.n[0], a.n[1]); }},
    {id_cylinder, 0, [](const adder_args& a) { add_cylinder(a.map, a.plane); }},
    {id_eyefish, 0, [](const adder_args& a) { add_eyefish(a.map, a.plane); }},
    {id_fan, 2, [](const adder_args& a) { add_fan(a.map, a.plane, a.n[0], a.n[1]); }},
    {id_fan2, 2, [](const adder_args& a) { add_fan2(a.map, a.plane, a.n[0], a.n[1]); }},
    {id_ngon, 4, [](const adder_args& a) { add_ngon(a.map, a.plane, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {id_pdj, 4, [](const adder_args& a) { add_pdj(a.map, a.plane, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {id_perspective, 2, [](const adder_args& a) { add_perspective(a.map, a.plane, a.n[0], a.n[1]); }},
    {id_rectangles, 2, [](const adder_args& a) { add_rectangles(a.map, a.plane, a.n[0], a.n[1]); }},
    {id_rings, 1, [](const adder_args& a) { add_rings(a.map, a.plane, a.n[0]); }},
    {id_rings2, 1, [](const adder_args& a) { add_rings2(a.map, a.plane, a.n[0]); }},
    {id_secant2, 1, [](const adder_args& a) { add_secant2(a.map, a.plane, a.n[0]); }},
    {id_tangent, 0, [](const adder_args& a) { add_tangent(a.map, a.plane); }},
    {id_bipolar, 0, [](const adder_args& a) { add_bipolar(a.map, a.plane, 0.0); }},
    {id_bipolar, 1, [](const adder_args& a) { add_bipolar(a.map, a.plane, a.n[0]); }},
    {id_elliptic, 0, [](const adder_args& a) { add_elliptic(a.map, a.plane); }},
    {id_elliptic_kelbrin, 0, [](const adder_args& a) { add_elliptic_kelbrin(a.map, a.plane); }},
    {id_splits, 2, [](const adder_args& a) { add_splits_on_plane(a.map, a.plane, a.n[0], a.n[1]); }},

    // The map itself.
    {id_weight, 1, [](const adder_args& a) { a.map.weight = a.n[0]; }},
};

// The model command's rows: the numbers count its file name (a placeholder) and
// an optional scale.
struct model_row {
  // Only the count selects a row: the command id plays no part in the model table.
  uint32_t number_count;
  // The file name comes in separately from the numbers; n is the full vector, including its
  // placeholder at n[0].
  void (*adder)(xform& map, const std::string& file_name, const std::vector<double>& n);
};
// With one number the model loads at scale 1.0; with two, the second number is the scale. n[0] is
// the file-name placeholder and is never read as a value.
const model_row model_table[] = {
    {1, [](xform& map, const std::string& file_name, const std::vector<double>&) { add_model_ply(map, file_name, 1.0); }},
    {2, [](xform& map, const std::string& file_name, const std::vector<double>& n) {
       // For example, numbers {0, 2.5} load the named file at scale 2.5.
       add_model_ply(map, file_name, n[1]);
     }},
};

}  // namespace

// Fails before counting any numbers when no string is given. Otherwise the first row whose count
// equals numbers.size() runs with strings[0]: one or two numbers load the model, and a count of 0
// or 3 returns false.
bool add_model(xform& map, uint32_t /*command_id*/, std::vector<double> numbers, std::vector<std::string> strings) {
  if (strings.empty()) return false;
  for (const model_row& row : model_table) {
    if (row.number_count != numbers.size()) continue;
    row.adder(map, strings[0], numbers);
    return true;
  }
  return false;
}

// The first matching row wins. For example, color with 2 numbers skips the count-0 row and appends
// tf_color_palette, while color with 1 number matches no row and returns false. splits with 3
// numbers takes the space form, and with 2 it takes the plane form near the end of the table.
bool add_transform(xform& map, uint32_t command_id, std::vector<double> numbers, uint32_t plane) {
  for (const factory_row& row : factory_table) {
    if (row.command_id != command_id) continue;
    // The any_count test comes first, so a flame command is accepted with any count, including
    // none.
    if (row.number_count != any_count && row.number_count != numbers.size()) continue;
    // The braced bundle refers to this call's own map and numbers, and the adder runs before the
    // function returns.
    row.adder({map, plane, numbers});
    return true;
  }
  return false;
}
