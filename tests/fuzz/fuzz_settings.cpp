// The scene settings readers of both programs and the renderer's XML parameter
// reader with its typed getters, on arbitrary files.
#include <cstddef>
#include <cstdint>
#include <iostream>

#include "common/parameter_table.h"
#include "fuzz_input_file.h"
#include "generator/script/scene_settings.h"
#include "renderer/config/parameter_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    std::cout.setstate(std::ios::failbit);
    return true;
  }();
  (void)quiet;
  const std::string& file = fuzz_input_file(data, size);
  reset_parameter_table();
  define_builtin_parameters(0.0);
  read_scene_settings(file);
  reset_parameter_table();
  define_builtin_parameters(0.0);
  read_param_xml(file);
  read_settings_file(file);
  // The getters read whatever the files defined.
  for (const char* name : {"pic_width", "antialias", "camera_position", "light_diffusion", "lightsource"}) {
    param_float(name, 1);
    param_int(name);
    param_second_int(name, 0);
    param_float3(name, 2);
    param_float4(name);
    param_float5_list(name, param_count(name) < 16 ? param_count(name) : 16);
  }
  reset_parameter_table();
  return 0;
}
