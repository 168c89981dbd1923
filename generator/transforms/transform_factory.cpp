#include "generator/transforms/transform_factory.h"

#include <limits>
#include <memory>

#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"

namespace {

struct adder_args {
  xform& map;
  uint32_t plane;
  const std::vector<double>& n;  // the numbers, in script order
};
using adder_fn = void (*)(const adder_args&);

template <typename T, typename... Args>
void append(xform& map, Args... args) {
  map.transforms.push_back(std::make_unique<T>(args...));
}
float f32(double value) { return static_cast<float>(value); }

constexpr uint32_t any_count = std::numeric_limits<uint32_t>::max();

struct factory_row {
  uint32_t command_id;
  uint32_t number_count;  // any_count: every count is accepted
  adder_fn adder;
};

// One row per command id and accepted count. A family is wired in by adding its
// rows here (and its keywords to the script's command table).
const factory_row factory_table[] = {
    // Affine maps and rotations.
    {0, 1, [](const adder_args& a) { add_scale(a.map, a.n[0]); }},
    {0, 3, [](const adder_args& a) { add_scale(a.map, a.n[0], a.n[1], a.n[2]); }},
    {0, 4, [](const adder_args& a) { add_scale4d(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {1, 3, [](const adder_args& a) { add_translate(a.map, a.n[0], a.n[1], a.n[2]); }},
    {1, 4, [](const adder_args& a) { add_translate4d(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {3, 4, [](const adder_args& a) { add_quaternion_rotate(a.map, a.n[0], a.n[1], a.n[2], a.n[3]); }},
    {4, 1, [](const adder_args& a) { add_complex_rotatex(a.map, a.n[0]); }},
    {5, 1, [](const adder_args& a) { add_complex_rotatey(a.map, a.n[0]); }},
    {6, 1, [](const adder_args& a) { add_complex_rotatez(a.map, a.n[0]); }},
    {13, 9, [](const adder_args& a) {
       add_matrixmul(a.map, {a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5], a.n[6], a.n[7], a.n[8]});
     }},
    {15, 0, [](const adder_args& a) { add_center(a.map); }},
    {16, 0, [](const adder_args& a) { add_decenter(a.map); }},
    {41, 1, [](const adder_args& a) { add_complex_rotatexy(a.map, a.n[0]); }},
    {42, 1, [](const adder_args& a) { add_complex_rotateyz(a.map, a.n[0]); }},
    {43, 1, [](const adder_args& a) { add_complex_rotatexz(a.map, a.n[0]); }},
    {44, 1, [](const adder_args& a) { add_complex_rotatex(a.map, a.n[0]); }},
    {45, 1, [](const adder_args& a) { add_complex_rotatey(a.map, a.n[0]); }},
    {46, 1, [](const adder_args& a) { add_complex_rotatez(a.map, a.n[0]); }},
    {47, 1, [](const adder_args& a) { add_power4d(a.map, a.n[0]); }},
    {52, 6, [](const adder_args& a) { add_linear(a.map, a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5]); }},

    // Colour, sphere size, reflection and drawing.
    {2, 0, [](const adder_args& a) { append<tf_color_palette2>(a.map); }},
    {2, 2, [](const adder_args& a) { append<tf_color_palette>(a.map, a.n[0], a.n[1]); }},
    {2, 3, [](const adder_args& a) { append<tf_color_rgb>(a.map, a.n[0], a.n[1], a.n[2]); }},
    {7, 1, [](const adder_args& a) { append<tf_sphere_size>(a.map, f32(a.n[0])); }},
    {8, 1, [](const adder_args& a) {
       append<tf_sphere_grow>(a.map, f32(a.n[0]));
       a.map.grow_mode = 1;
     }},
    {8, 2, [](const adder_args& a) {
       append<tf_sphere_grow_max>(a.map, f32(a.n[0]), f32(a.n[1]));
       a.map.grow_mode = 2;
     }},
    {9, 1, [](const adder_args& a) { append<tf_reflection>(a.map, f32(a.n[0])); }},
    {49, 1, [](const adder_args& a) { append<tf_drawsphere>(a.map, a.n[0]); }},

    // The map itself.
    {14, 1, [](const adder_args& a) { a.map.weight = a.n[0]; }},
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
