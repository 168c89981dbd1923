// sphere-render PARAMS.xml BANKLIST OUTPUT.png SCENE FRAME
#include <iostream>
#include <new>
#include <string>

#include "common/parameter_table.h"
#include "common/text_utils.h"
#include "renderer/config/parameter_store.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/render_job.h"

int main(int argc, char** argv) {
  // Fewer than five arguments prints the usage; any extra arguments are ignored.
  if (argc < 6) {
    std::cout << "Usage: sphere-render PARAMS.xml BANKLIST OUTPUT.png SCENE FRAME\n";
    return -1;
  }
  try {
    const std::string param_file = argv[1], bank_list = argv[2], output = argv[3],
                      settings = argv[4];
    // The frame is parsed first because the built-in parameters are defined from it.
    const int32_t frame = parse_decimal32(argv[5]);
    define_builtin_parameters(static_cast<double>(frame));
    // The job runs on without them; stderr says so (standard output stays as it is).
    std::string failure;
    // A missing or bad parameter file is not fatal, but the settings file is always read
    // afterwards.
    if (!read_param_xml(param_file, &failure))
      std::cerr << "Parameter file " << param_file << " " << failure
                << "; rendering without it.\n";
    read_settings_file(settings);
    // The job's result becomes the exit code.
    return run_render_job(bank_list, output, frame);
  } catch (const gpu_error& e) {
    std::cout << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cout << "Out of memory";
  } catch (const std::exception& e) {
    std::cout << e.what();
  }
  // Every caught error ends here, flushing the output and returning -1.
  std::cout << std::flush;
  return -1;
}
