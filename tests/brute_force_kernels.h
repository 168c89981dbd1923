// Swaps the distance and shadow kernels of the set-up OpenCL state for builds of
// the same sources without culling: the reference that culling must match, and
// the baseline of the benchmark.
#pragma once

#include <string>
#include <vector>

#include "renderer/gpu/opencl_setup.h"

inline bool use_brute_force_kernels(unsigned width, unsigned height) {
  std::vector<std::string> sources = opencl_program_sources(nullptr);
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
  for (const std::string& s : sources) {
    texts.push_back(s.c_str());
    lengths.push_back(s.size());
  }
  cl_int code = CL_SUCCESS;
  cl_program program = clCreateProgramWithSource(opencl_state.context, static_cast<cl_uint>(texts.size()),
                                                 texts.data(), lengths.data(), &code);
  if (code != CL_SUCCESS) return false;
  cl_device_id device = opencl_state.device();
  const std::string options = "-DANIM=0 -DWIDTH=" + std::to_string(width) + " -DHEIGHT=" + std::to_string(height) +
                              " -DDISTMAP_BRUTE_FORCE -DSHADOW_BRUTE_FORCE";
  bool built = clBuildProgram(program, 1, &device, options.c_str(), nullptr, nullptr) == CL_SUCCESS;
  for (int v = 0; built && v < 8; ++v) {
    clReleaseKernel(opencl_state.distmap_kernels[v]);
    opencl_state.distmap_kernels[v] = clCreateKernel(program, distmap_kernel_name(v).c_str(), &code);
    built = code == CL_SUCCESS;
  }
  for (int j = 0; built && j < 2; ++j) {
    clReleaseKernel(opencl_state.shadow_kernels[j]);
    opencl_state.shadow_kernels[j] = clCreateKernel(program, ("shadow" + std::to_string(j)).c_str(), &code);
    built = code == CL_SUCCESS;
  }
  clReleaseProgram(program);  // the kernels keep it alive
  return built;
}
