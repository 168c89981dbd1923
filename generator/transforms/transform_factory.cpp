#include "generator/transforms/transform_factory.h"

#include <limits>
#include <memory>

#include "common/function_library.h"
#include "generator/transforms/adder_support.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/later_plane_variations.h"
#include "generator/transforms/later_variations.h"
#include "generator/transforms/more_plane_variations.h"
#include "generator/transforms/random_plane_variations.h"

namespace {

struct adder_args {
  xform& map;
  uint32_t plane;
  const std::vector<double>& n;  // the numbers, in script order
};
using adder_fn = void (*)(const adder_args&);

float f32(double value) { return static_cast<float>(value); }

constexpr uint32_t any_count = std::numeric_limits<uint32_t>::max();

struct factory_row {
  uint32_t command_id;
  uint32_t number_count;  // any_count: every count is accepted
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
       append<tf_sphere_grow>(a.map, f32(a.n[0]));
       a.map.grow_mode = 1;
     }},
    {id_sphere_grow, 2, [](const adder_args& a) {
       append<tf_sphere_grow_max>(a.map, f32(a.n[0]), f32(a.n[1]));
       a.map.grow_mode = 2;
     }},
    {id_reflection, 1, [](const adder_args& a) { append<tf_reflection>(a.map, f32(a.n[0])); }},
    {id_draw, 1, [](const adder_args& a) { append<tf_drawsphere>(a.map, a.n[0]); }},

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

}  // namespace

bool add_transform(xform& map, uint32_t command_id, std::vector<double> numbers, uint32_t plane) {
  for (const factory_row& row : factory_table) {
    if (row.command_id != command_id) continue;
    if (row.number_count != any_count && row.number_count != numbers.size()) continue;
    row.adder({map, plane, numbers});
    return true;
  }
  return false;
}
