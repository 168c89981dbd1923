// OpenCL platform, device, context, program and kernels of one render job, and
// the error report of every failing OpenCL call. Main thread only.
#pragma once

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

// Everything the OpenCL passes need from the set-up. Handles are null before
// set-up and after release.
struct opencl_handles {
  uint32_t anim = 0;  // frame number, for -DANIM
  int32_t width = 0;  // picture size, for -DWIDTH and -DHEIGHT
  int32_t height = 0;
  cl_kernel ghostmap_kernel = nullptr;
  cl_kernel shadow_kernels[2] = {};   // shadow0, shadow1 (per-sphere radius)
  cl_kernel distmap_kernels[8] = {};  // index = bank flags: distmap<bit0><bit1><bit2>
  cl_context context = nullptr;
  std::vector<cl_device_id> devices;      // all devices of the chosen platform
  cl_program program = nullptr;
  cl_kernel background_kernel = nullptr;  // only with a background kernel file
  std::vector<cl_platform_id> platforms;  // all platforms
  int32_t device_index = 0;
  int32_t platform_index = 0;

  // The device every pass runs on (valid after set-up).
  cl_device_id device() const { return devices[static_cast<size_t>(device_index)]; }
};

extern opencl_handles opencl_state;

// When not 0, the program is built as for a device with at most this many
// bytes of local memory (tests force a small device's size).
extern uint64_t opencl_local_memory_limit;

// Source files, read from the working directory.
inline constexpr const char* raytrace_source_name = "raytrace_half.cl";
inline constexpr const char* distmap_template_name = "distmap.meta.cl";
inline constexpr const char* shadow_template_name = "shadow.meta.cl";
inline constexpr const char* ghostmap_source_name = "ghostmap.cl";

// Stores the frame number, indexes and picture size, then builds the program
// and creates the kernels. An empty background file name means no background
// kernel. The picture size goes into the build options. Raises gpu_error (or
// fatal_text "Out of memory") on failure.
void setup_opencl(int32_t platform_index, int32_t device_index,
                  const std::string& background_kernel_file, int32_t anim, int32_t width,
                  int32_t height);
// The build steps of setup_opencl; background_kernel_file may be null.
void build_opencl_program(const std::string* background_kernel_file);
// Releases every handle that exists and forgets the lists; safe to call twice.
void release_opencl();

// "Error (<code>) calling <call> from <context>.", prefixed by "<NAME>:" for an
// OpenCL 1.2 error code; raised as gpu_error.
[[noreturn]] void report_cl_error(int32_t code, const std::string& context_word,
                                  const std::string& call_name);
// The error line itself (what report_cl_error raises).
std::string cl_error_line(int32_t code, const std::string& context_word,
                          const std::string& call_name);
// Name of an OpenCL 1.2 error code (-1..-19, -30..-68), or null for other codes.
const char* cl_error_name(int32_t code);

// Replaces, left to right, every occurrence of a non-empty pattern; inserted
// text is never scanned again.
void replace_all(std::string& text, const std::string& pattern, const std::string& replacement);

// The sources of the program in build order: raytrace_half.cl, the eight
// distance variants, the two shadow variants, ghostmap.cl, then the background
// file when given. A file that cannot be opened gives an empty text.
std::vector<std::string> opencl_program_sources(const std::string* background_kernel_file);
// Name of distance kernel variant v: "distmap" and bits 0, 1, 2 of v.
std::string distmap_kernel_name(int variant);
