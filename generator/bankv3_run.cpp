#include <iostream>
#include <string>
#include <vector>

#include "common/parameter_table.h"
#include "generator/bank_export.h"
#include "generator/bank_format/sphere_bank_file.h"
#include "generator/chaos_game.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"
#include "generator/script/scene_settings.h"
#include "generator/script/script_file.h"
#include "generator/sphere_map.h"
#include "generator/transforms/xform.h"

bool run_bankv3() {
  std::string error_text;
  bool loaded = true;
  if (!settings.input_file.empty()) {
    define_builtin_parameters(static_cast<double>(settings.anim_frame));
    loaded = read_scene_settings();
    if (loaded) loaded = read_script_file();
  }
  if (loaded) loaded = check_transforms(error_text);
  if (!loaded) {
    std::cout << error_text << "\n";
    return false;
  }

  const double sphere_packing = get_parameter_number("sphere_packing");
  const double bounding_sphere_factor = get_parameter_number("bounding_sphere_factor");
  const double base_sphere_radius = get_parameter_number("base_sphere_radius");
  const double sphere_distortion = get_parameter_number("sphere_distortion");

  // The map's pools are released on every way out, exceptions included.
  struct map_release {
    ~map_release() { map_free(); }
  } release_map_on_exit;
  map_init(sphere_packing, bounding_sphere_factor, sphere_distortion);
  sphere_map.slice_index = settings.slice_index;
  sphere_map.slice_count = settings.slice_count;

  run_chaos_game(base_sphere_radius);

  bank_header header{};
  header.cell_count = sphere_map.cell_count;
  header.sphere_count = sphere_map.sphere_count;
  bank_statistics(header);
  const uint32_t sphere_length = sphere_record_length(header.flags);
  const uint32_t extra_length = extra_record_length(header.flags);
  std::vector<cell_record> cells(header.cell_count);
  std::vector<cell_end> cell_ends(header.cell_count);
  std::vector<uint16_t> spheres(uint64_t{sphere_length} * header.sphere_count);
  std::vector<uint16_t> extras(uint64_t{extra_length} * header.sphere_count);
  export_map(cells.data(), cell_ends.data(), spheres.data(), extra_length ? extras.data() : nullptr, header.flags);
  const bound_sphere bound = bounding_sphere(cells.data(), header.cell_count);
  header.bound_center[0] = bound.x;
  header.bound_center[1] = bound.y;
  header.bound_center[2] = bound.z;
  header.bound_radius = bound.radius;

  const bool written = write_bank(settings.bank_file, header, sphere_length, extra_length, cells.data(),
                                  cell_ends.data(), spheres.data(), extra_length ? extras.data() : nullptr);
  if (written) {
    const std::string format = get_parameter_text("outputformat");
    if (format == "xyz" || format == "xyzw" || format == "xyzrgb" || format == "xyzwrgb") {
      if (settings.slice_index == 0) std::cout << "Text export " << format << " is not available in this build.\n";
    } else if (!format.empty() && settings.slice_index == 0) {
      std::cout << "Unknown ouputformat " << format << "\n";
    }
  }
  return written;
}
