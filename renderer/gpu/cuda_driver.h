// The CUDA driver API as the CUDA back end uses it: the few types and entry
// points it calls, declared here and bound by name from the driver library at
// the first CUDA call of a run. Main thread only.
#pragma once

#include <cstddef>

using CUresult = int;
using CUdevice = int;
using CUdeviceptr = unsigned long long;
using CUcontext = struct CUctx_st*;
using CUmodule = struct CUmod_st*;
using CUfunction = struct CUfunc_st*;
using CUstream = struct CUstream_st*;

inline constexpr CUresult cuda_success = 0;

// The library loaded when the environment variable below is not set.
inline constexpr const char* cuda_driver_library = "libcuda.so.1";
// Names another driver library to load instead (a path, or a name the loader
// searches for); the tests point it at their stand-in driver.
inline constexpr const char* cuda_driver_variable = "SPHERE_CUDA_DRIVER";

// Every pointer is bound once the table is returned.
struct cuda_driver_api {
  CUresult (*cuInit)(unsigned int flags);
  CUresult (*cuDeviceGetCount)(int* count);
  CUresult (*cuDeviceGet)(CUdevice* device, int ordinal);
  CUresult (*cuCtxCreate)(CUcontext* context, unsigned int flags, CUdevice device);
  CUresult (*cuCtxDetach)(CUcontext context);
  CUresult (*cuModuleLoad)(CUmodule* module, const char* file_name);
  CUresult (*cuModuleGetFunction)(CUfunction* function, CUmodule module, const char* name);
  CUresult (*cuMemAlloc)(CUdeviceptr* pointer, std::size_t size);
  CUresult (*cuMemFree)(CUdeviceptr pointer);
  CUresult (*cuMemcpyHtoD)(CUdeviceptr destination, const void* source, std::size_t size);
  CUresult (*cuMemcpyDtoH)(void* destination, CUdeviceptr source, std::size_t size);
  CUresult (*cuLaunchKernel)(CUfunction function, unsigned int grid_x, unsigned int grid_y,
                             unsigned int grid_z, unsigned int block_x, unsigned int block_y,
                             unsigned int block_z, unsigned int shared_bytes, CUstream stream,
                             void** parameters, void** extra);
  CUresult (*cuGetErrorString)(CUresult code, const char** text);
};

// The bound driver, loading it on the first call. A library that cannot be
// loaded or lacks an entry point raises gpu_error saying which, and nothing is
// bound (the next call tries again).
const cuda_driver_api& cuda_driver();

// The bound driver, or null when none was bound yet.
const cuda_driver_api* cuda_driver_if_bound();

// Forgets the binding and unloads the library (a fresh renderer state).
void unbind_cuda_driver();
