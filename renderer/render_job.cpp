#include "renderer/render_job.h"

#include <cstdint>
#include <iostream>

#include "common/memory_limit.h"
#include "renderer/config/background.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/named_timers.h"
#include "renderer/config/parameter_store.h"
#include "renderer/ghost_pipeline.h"
#include "renderer/gpu/cuda_backend.h"
#include "renderer/gpu/opencl_backend.h"
#include "renderer/gpu/opencl_ghost_backend.h"
#include "renderer/light_samples.h"
#include "renderer/normal_pipeline.h"
#include "renderer/ray_tiles.h"

namespace {

constexpr uint64_t antialias_offset_bytes = 2 * sizeof(float);

uint64_t mebibytes_rounded_up(uint64_t bytes) { return bytes / 1048576 + (bytes % 1048576 != 0); }

// False after a message when count items of item_bytes each cannot fit the memory.
bool count_fits_in_memory(const char* name, uint64_t count, uint64_t item_bytes,
                          const char* items) {
  const uint64_t needed = bytes_for(count, item_bytes);
  const uint64_t usable = usable_memory_bytes();
  if (needed <= usable) return true;
  std::cout << "Error: " << name << " is too large: " << count << " " << items << " need "
            << mebibytes_rounded_up(needed) << " MiB of memory, more than the "
            << usable / 1048576 << " MiB available.\n";
  return false;
}

bool picture_settings_usable() {
  const int32_t width = param_int("pic_width");
  const int32_t height = param_int("pic_height");
  if (width <= 0 || height <= 0) {
    std::cout << "Error: pic_width and pic_height must be greater than 0 (they are " << width
              << " and " << height << ").\n";
    return false;
  }
  const bool ghost = param_bool("ghost");
  // Ghost pictures are traced at once, with 32-bit pixel indexes and work sizes.
  if (ghost && static_cast<int64_t>(width) * height > INT32_MAX / 48) {
    std::cout << "Error: a picture of " << width << " x " << height << " pixels is too large.\n";
    return false;
  }
  // Each pipeline weighs what it holds: shaded pictures are traced in bands of
  // a fixed size, ghost pictures whole.
  const uint64_t needed = ghost ? ghost_picture_memory_bytes(width, height)
                                : picture_memory_bytes(width, height, tile_pixel_limit);
  const uint64_t usable = usable_memory_bytes();
  if (needed > usable) {
    std::cout << "Error: a picture of " << width << " x " << height
              << " pixels is too large: it needs " << mebibytes_rounded_up(needed)
              << " MiB of memory, more than the " << usable / 1048576 << " MiB available.\n";
    return false;
  }
  const int32_t samples = param_int("antialias");
  if (samples < 1) {
    std::cout << "Error: antialias must be at least 1 (it is " << samples << ").\n";
    return false;
  }
  // Counts that size arrays are weighed against the memory before any of them
  // is made: a mistyped count must not take the machine's memory.
  if (!count_fits_in_memory("antialias", static_cast<uint64_t>(samples), antialias_offset_bytes,
                            "samples"))
    return false;
  uint64_t light_sample_count = 0;
  for (const light_source& light : read_light_sources())
    if (light.sample_count > 0) light_sample_count += static_cast<uint64_t>(light.sample_count);
  return count_fits_in_memory("light_diffusion", light_sample_count, sizeof(light_sample),
                              "light samples");
}

}  // namespace

int run_render_job(const std::string& bank_list_file, const std::string& output_file,
                   int32_t frame) {
  // No loader thread may still be writing a buffer when the job ends, however it ends.
  bank_loaders_joined_on_exit loaders;
  int result = open_banks(bank_list_file);
  if (result != 0) return result;
  read_background();
  if (!picture_settings_usable()) return -1;

  // The one place where the back end is chosen. OpenCL is set up in every run:
  // the background kernel exists only there, and ghost mode runs on OpenCL only.
  opencl_backend_settings settings;
  if (background_state.background_kind == background_opencl)
    settings.background_kernel_file = param_string("background_opencl");
  settings.device_index = param_int("opencl_device");
  settings.platform_index = param_int("opencl_platform");
  settings.anim = frame;
  settings.width = param_int("pic_width");
  settings.height = param_int("pic_height");
  // The pipeline is chosen once: ghost pictures have a back end of their own.
  // Either back end is released however the pipeline ends.
  if (param_bool("ghost")) {
    opencl_ghost_backend ghost(settings);
    result = render_ghost_image(output_file, ghost);
  } else {
    opencl_backend gpu(settings);
    if (param_int("cuda") != 0) {
      cuda_backend cuda(gpu, background_state.background_kind == background_opencl);
      result = render_image(output_file, cuda);
    } else {
      result = render_image(output_file, gpu);
    }
  }
  if (result == 0) std::cout << timing_report();
  return result;
}
