// Points the CUDA back end at the tests' stand-in driver and puts a module
// file into the working folder: the kernel.ptx of the build when nvcc made
// one, else a stand-in text naming the ten kernels (the stand-in driver runs
// its own C++ build of the same kernels either way).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

inline const char* const cuda_kernel_names[10] = {
    "distmap000", "distmap001", "distmap010", "distmap011", "distmap100",
    "distmap101", "distmap110", "distmap111", "shadow0",    "shadow1"};

// A module text with the given entries (".entry NAME(" lines, as PTX has them).
inline std::string stand_in_module_text(const std::string& leave_out = "") {
  std::string text = "// stand-in module\n";
  for (const char* name : cuda_kernel_names)
    if (name != leave_out) text += std::string(".visible .entry ") + name + "(\n)\n";
  return text;
}

inline void put_cuda_module(const std::string& folder) {
#ifdef KERNEL_PTX_PATH
  std::filesystem::copy_file(KERNEL_PTX_PATH, folder + "/kernel.ptx",
                             std::filesystem::copy_options::overwrite_existing);
#else
  write_text_file(folder + "/kernel.ptx", stand_in_module_text());
#endif
}

// The driver variables of one test, set for its lifetime and cleared after.
class stand_in_driver_environment {
 public:
  stand_in_driver_environment() {
    setenv("SPHERE_CUDA_DRIVER", CUDA_STAND_IN_PATH, 1);
    clear_controls();
  }
  ~stand_in_driver_environment() {
    unsetenv("SPHERE_CUDA_DRIVER");
    clear_controls();
  }
  void fail(const std::string& spec) { setenv("CUDA_STAND_IN_FAIL", spec.c_str(), 1); }
  void clear_controls() {
    unsetenv("CUDA_STAND_IN_FAIL");
    unsetenv("CUDA_STAND_IN_FAIL_CODE");
    unsetenv("CUDA_STAND_IN_DEVICES");
  }
};
