#include <fstream>
#include <iostream>
#include <string>

#include "common/parameter_table.h"
#include "common/text_utils.h"
#include "generator/bank_export.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/map_scope.h"
#include "generator/point_list.h"
#include "generator/script/scene_settings.h"
#include "generator/sphere_map.h"
#include "generator/transforms/colour_transforms.h"

bool import_xyz() {
  if (!settings.scene_file.empty() && !read_scene_settings(settings.scene_file)) return false;
  // Appended behind the scene's own lines, the built-ins only fill in the sphere
  // settings that the scene does not give (lookups find the first record).
  define_builtin_parameters(static_cast<double>(settings.anim_frame));
  const double sphere_packing = get_parameter_number("sphere_packing");
  const double bounding_sphere_factor = get_parameter_number("bounding_sphere_factor");
  const double base_sphere_radius = get_parameter_number("base_sphere_radius");

  std::ifstream in(settings.input_file);
  if (!in) {
    std::cout << "Error opening file " << settings.input_file << "\n";
    return false;
  }
  // Only spheres smaller than the fine grid spacing are jittered.
  const map_scope map(sphere_packing, bounding_sphere_factor, 0.0, settings.slice_index, settings.slice_count);
  ifs_point point{};
  point.radius = static_cast<float>(base_sphere_radius);
  const rgb_color start_color = palette_color();
  point.red = start_color.red;
  point.green = start_color.green;
  point.blue = start_color.blue;
  point.draw = true;

  std::string text;
  while (std::getline(in, text)) {
    // A CR ends a line too (CR LF gives an empty line after it, which adds
    // nothing), as in scripts: lists written on other systems read the same.
    for (std::size_t start = 0; start != std::string::npos;) {
      const std::size_t end = text.find_first_of(line_end_chars, start);
      const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
      start = end == std::string::npos ? end : end + 1;
      const point_line parsed = parse_point_line(line);
      if (parsed.bad)
        std::cout << line << "\n";
      else if (apply_point_line(parsed, point))
        insert_sample(point, 0);
    }
  }
  if (in.bad()) {
    std::cout << "Error reading file " << settings.input_file << "\n";
    return false;
  }
  return write_map_bank(settings.bank_file);
}
