// sphere-render PARAMS.xml BANKLIST OUTPUT.png SCENE FRAME
#include <climits>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include "common/parameter_table.h"
#include "renderer/config/parameter_store.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/render_job.h"

namespace {

// Leading blanks, an optional sign, digits up to the first other character; text
// that is no number gives 0, a number out of range the nearest end of the range.
int32_t frame_number(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cout << "Usage: sphere-render PARAMS.xml BANKLIST OUTPUT.png SCENE FRAME\n";
    return -1;
  }
  try {
    const std::string param_file = argv[1], bank_list = argv[2], output = argv[3],
                      settings = argv[4];
    const int32_t frame = frame_number(argv[5]);
    define_builtin_parameters(static_cast<double>(frame));
    read_param_xml(param_file);
    read_settings_file(settings);
    return run_render_job(bank_list, output, frame);
  } catch (const gpu_error& e) {
    std::cout << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cout << "Out of memory";
  } catch (const std::exception& e) {
    std::cout << e.what();
  }
  std::cout << std::flush;
  return -1;
}
