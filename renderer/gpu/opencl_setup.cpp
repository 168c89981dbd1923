#include "renderer/gpu/opencl_setup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>

#include "renderer/config/fatal_text.h"
#include "renderer/gpu/gpu_error.h"

opencl_handles opencl_state;
uint64_t opencl_local_memory_limit = 0;

namespace {

const char* const cl_error_names_1_to_19[] = {
    "CL_DEVICE_NOT_FOUND",
    "CL_DEVICE_NOT_AVAILABLE",
    "CL_COMPILER_NOT_AVAILABLE",
    "CL_MEM_OBJECT_ALLOCATION_FAILURE",
    "CL_OUT_OF_RESOURCES",
    "CL_OUT_OF_HOST_MEMORY",
    "CL_PROFILING_INFO_NOT_AVAILABLE",
    "CL_MEM_COPY_OVERLAP",
    "CL_IMAGE_FORMAT_MISMATCH",
    "CL_IMAGE_FORMAT_NOT_SUPPORTED",
    "CL_BUILD_PROGRAM_FAILURE",
    "CL_MAP_FAILURE",
    "CL_MISALIGNED_SUB_BUFFER_OFFSET",
    "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST",
    "CL_COMPILE_PROGRAM_FAILURE",
    "CL_LINKER_NOT_AVAILABLE",
    "CL_LINK_PROGRAM_FAILURE",
    "CL_DEVICE_PARTITION_FAILED",
    "CL_KERNEL_ARG_INFO_NOT_AVAILABLE",
};

const char* const cl_error_names_30_to_68[] = {
    "CL_INVALID_VALUE",
    "CL_INVALID_DEVICE_TYPE",
    "CL_INVALID_PLATFORM",
    "CL_INVALID_DEVICE",
    "CL_INVALID_CONTEXT",
    "CL_INVALID_QUEUE_PROPERTIES",
    "CL_INVALID_COMMAND_QUEUE",
    "CL_INVALID_HOST_PTR",
    "CL_INVALID_MEM_OBJECT",
    "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
    "CL_INVALID_IMAGE_SIZE",
    "CL_INVALID_SAMPLER",
    "CL_INVALID_BINARY",
    "CL_INVALID_BUILD_OPTIONS",
    "CL_INVALID_PROGRAM",
    "CL_INVALID_PROGRAM_EXECUTABLE",
    "CL_INVALID_KERNEL_NAME",
    "CL_INVALID_KERNEL_DEFINITION",
    "CL_INVALID_KERNEL",
    "CL_INVALID_ARG_INDEX",
    "CL_INVALID_ARG_VALUE",
    "CL_INVALID_ARG_SIZE",
    "CL_INVALID_KERNEL_ARGS",
    "CL_INVALID_WORK_DIMENSION",
    "CL_INVALID_WORK_GROUP_SIZE",
    "CL_INVALID_WORK_ITEM_SIZE",
    "CL_INVALID_GLOBAL_OFFSET",
    "CL_INVALID_EVENT_WAIT_LIST",
    "CL_INVALID_EVENT",
    "CL_INVALID_OPERATION",
    "CL_INVALID_GL_OBJECT",
    "CL_INVALID_BUFFER_SIZE",
    "CL_INVALID_MIP_LEVEL",
    "CL_INVALID_GLOBAL_WORK_SIZE",
    "CL_INVALID_PROPERTY",
    "CL_INVALID_IMAGE_DESCRIPTOR",
    "CL_INVALID_COMPILER_OPTIONS",
    "CL_INVALID_LINKER_OPTIONS",
    "CL_INVALID_DEVICE_PARTITION_COUNT",
};

const char* const setup_context = "compile";

void check(cl_int code, const char* call_name) {
  if (code != CL_SUCCESS) report_cl_error(code, setup_context, call_name);
}

std::string read_whole_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A list the set-up cannot allocate is one of the fatal conditions.
template <typename T>
void resize_or_fatal(std::vector<T>& list, cl_uint count) {
  try {
    list.assign(count, T{});
  } catch (const std::bad_alloc&) {
    throw fatal_text("Out of memory");
  }
}

// The whole build log of the chosen device, however long it is.
std::string build_log(cl_program program, cl_device_id device) {
  size_t size = 0;
  if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) !=
          CL_SUCCESS ||
      size == 0)
    return std::string();
  std::string log(size, '\0');
  if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr) !=
      CL_SUCCESS)
    return std::string();
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

cl_kernel create_kernel(const std::string& name, const char* call_name) {
  cl_int code = CL_SUCCESS;
  cl_kernel kernel = clCreateKernel(opencl_state.program, name.c_str(), &code);
  check(code, call_name);
  return kernel;
}

}  // namespace

const char* cl_error_name(int32_t code) {
  if (code <= -1 && code >= -19) return cl_error_names_1_to_19[-code - 1];
  if (code <= -30 && code >= -68) return cl_error_names_30_to_68[-code - 30];
  return nullptr;
}

std::string cl_error_line(int32_t code, const std::string& context_word,
                          const std::string& call_name) {
  std::string line;
  if (const char* name = cl_error_name(code)) {
    line += name;
    line += ':';
  }
  line += "Error (" + std::to_string(code) + ") calling " + call_name + " from " + context_word +
          ".";
  return line;
}

void report_cl_error(int32_t code, const std::string& context_word, const std::string& call_name) {
  throw gpu_error(cl_error_line(code, context_word, call_name));
}

void replace_all(std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return;
  size_t at = text.find(pattern);
  while (at != std::string::npos) {
    text.replace(at, pattern.size(), replacement);
    at = text.find(pattern, at + replacement.size());
  }
}

std::string distmap_kernel_name(int variant) {
  std::string name = "distmap";
  for (int bit = 0; bit < 3; ++bit) name += (variant >> bit) & 1 ? '1' : '0';
  return name;
}

std::vector<std::string> opencl_program_sources(const std::string* background_kernel_file) {
  std::vector<std::string> sources;
  sources.push_back(read_whole_file(raytrace_source_name));
  const std::string distmap_template = read_whole_file(distmap_template_name);
  for (int v = 0; v < 8; ++v) {
    std::string text = distmap_template;
    replace_all(text, "%0", v & 1 ? "1" : "0");
    replace_all(text, "%1", v & 2 ? "1" : "0");
    replace_all(text, "%2", v & 4 ? "1" : "0");
    sources.push_back(std::move(text));
  }
  const std::string shadow_template = read_whole_file(shadow_template_name);
  for (int j = 0; j < 2; ++j) {
    std::string text = shadow_template;
    replace_all(text, "%0", j ? "1" : "0");
    sources.push_back(std::move(text));
  }
  sources.push_back(read_whole_file(ghostmap_source_name));
  if (background_kernel_file != nullptr) sources.push_back(read_whole_file(*background_kernel_file));
  return sources;
}

void setup_opencl(int32_t platform_index, int32_t device_index,
                  const std::string& background_kernel_file, int32_t anim, int32_t width,
                  int32_t height) {
  release_opencl();
  opencl_state.anim = static_cast<uint32_t>(anim);
  opencl_state.width = width;
  opencl_state.height = height;
  opencl_state.platform_index = platform_index;
  opencl_state.device_index = device_index;
  build_opencl_program(background_kernel_file.empty() ? nullptr : &background_kernel_file);
}

void build_opencl_program(const std::string* background_kernel_file) {
  opencl_handles& cl = opencl_state;

  cl_uint platform_count = 0;
  check(clGetPlatformIDs(0, nullptr, &platform_count), "clGetPlatformIDs(0)");
  resize_or_fatal(cl.platforms, platform_count);
  check(clGetPlatformIDs(platform_count, cl.platforms.data(), nullptr), "clGetPlatformIDs(1)");
  // An index beyond what is present would read past the list.
  if (cl.platform_index < 0 || static_cast<cl_uint>(cl.platform_index) >= platform_count)
    throw gpu_error("OpenCL platform " + std::to_string(cl.platform_index) +
                    " does not exist (platforms found: " + std::to_string(platform_count) +
                    "); check opencl_platform.");
  cl_platform_id platform = cl.platforms[static_cast<size_t>(cl.platform_index)];

  cl_uint device_count = 0;
  check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &device_count),
        "clGetDeviceIDs(0)");
  resize_or_fatal(cl.devices, device_count);
  check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, device_count, cl.devices.data(), nullptr),
        "clGetDeviceIDs(1)");
  if (cl.device_index < 0 || static_cast<cl_uint>(cl.device_index) >= device_count)
    throw gpu_error("OpenCL device " + std::to_string(cl.device_index) +
                    " does not exist on platform " + std::to_string(cl.platform_index) +
                    " (devices found: " + std::to_string(device_count) +
                    "); check opencl_device.");
  cl_device_id device = cl.device();

  cl_context_properties properties[] = {
      CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform), 0};
  cl_int code = CL_SUCCESS;
  cl.context = clCreateContext(properties, 1, &device, nullptr, nullptr, &code);
  check(code, "clCreateContext");

  {
    std::vector<std::string> sources = opencl_program_sources(background_kernel_file);
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    for (const std::string& s : sources) {
      texts.push_back(s.c_str());
      lengths.push_back(s.size());
    }
    cl.program = clCreateProgramWithSource(cl.context, static_cast<cl_uint>(texts.size()),
                                           texts.data(), lengths.data(), &code);
    check(code, "clCreateProgramWithSource");
  }

  // The tracing kernels size their candidate lists from the local memory.
  cl_ulong local_memory = 0;
  check(clGetDeviceInfo(device, CL_DEVICE_LOCAL_MEM_SIZE, sizeof local_memory, &local_memory,
                        nullptr),
        "clGetDeviceInfo");
  if (opencl_local_memory_limit > 0 && opencl_local_memory_limit < local_memory)
    local_memory = opencl_local_memory_limit;
  char options[160];
  std::snprintf(options, sizeof options, "-DANIM=%u -DWIDTH=%u -DHEIGHT=%u -DLOCAL_MEMORY=%lu",
                cl.anim, static_cast<unsigned>(cl.width), static_cast<unsigned>(cl.height),
                static_cast<unsigned long>(std::min<cl_ulong>(local_memory, 1u << 20)));
  code = clBuildProgram(cl.program, 1, &device, options, nullptr, nullptr);
  if (code != CL_SUCCESS) {
    std::string log = build_log(cl.program, device);
    // A failed build with an empty log still has to say what went wrong.
    if (log.empty()) log = cl_error_line(code, setup_context, "clBuildProgram");
    throw gpu_error(log);
  }

  for (int v = 0; v < 8; ++v)
    cl.distmap_kernels[v] = create_kernel(distmap_kernel_name(v), "clCreateKernel(0)");
  cl.shadow_kernels[0] = create_kernel("shadow0", "clCreateKernel(1)");
  cl.shadow_kernels[1] = create_kernel("shadow1", "clCreateKernel(1)");
  cl.ghostmap_kernel = create_kernel("ghostmap", "clCreateKernel(2)");
  if (background_kernel_file != nullptr)
    cl.background_kernel = create_kernel("background", "clCreateKernel(3)");
}

void release_opencl() {
  opencl_handles& cl = opencl_state;
  auto release_kernel = [](cl_kernel& k) {
    if (k != nullptr) clReleaseKernel(k);
    k = nullptr;
  };
  for (cl_kernel& k : cl.distmap_kernels) release_kernel(k);
  for (cl_kernel& k : cl.shadow_kernels) release_kernel(k);
  release_kernel(cl.ghostmap_kernel);
  release_kernel(cl.background_kernel);
  if (cl.program != nullptr) clReleaseProgram(cl.program);
  cl.program = nullptr;
  if (cl.context != nullptr) clReleaseContext(cl.context);
  cl.context = nullptr;
  cl.devices.clear();
  cl.platforms.clear();
}
