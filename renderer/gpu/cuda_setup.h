// The CUDA context and module of one antialias sample, the device buffers of
// the CUDA passes, and the error report of every failing CUDA call. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "renderer/gpu/cuda_driver.h"

// Module file loaded into every sample's context (working directory).
inline constexpr const char* cuda_module_file = "kernel.ptx";

// A device allocation and the byte size it was made with; both 0 when there is none.
struct cuda_device_buffer {
  CUdeviceptr pointer = 0;
  std::size_t size = 0;
};

struct cuda_handles {
  CUdevice device = 0;
  CUcontext context = nullptr;
  CUmodule module = nullptr;
  CUfunction distmap[8] = {};  // index = the bank's flags, distmap<bits 0, 1, 2>
  CUfunction shadow[2] = {};   // shadow0, shadow1 (per-sphere radii)
  // Device memory of the passes: the image or the shadow points, then the
  // bank arrays of the bank being traced.
  cuda_device_buffer hits, directions, origins, shadow_points;
  cuda_device_buffer positions, cells, cell_ends, extras, groups;
};
extern cuda_handles cuda_state;

// Start of a sample: forgets the context of the sample before (detached at its
// end), binds the driver when this is the first CUDA call of the run, then
// creates the context on device 0 and loads kernel.ptx with its ten kernels.
// A failing call raises gpu_error (context "init"), after detaching a context
// it had created; no device at all raises the fatal text "Error: no devices
// supporting CUDA!". The caller prints the error.
void init_cuda();

// Detaches the sample's context when there is one and forgets it with every
// handle and buffer record (the device memory goes with the context).
void detach_cuda_context();

// The error text of a failing call: the driver's description of the code, or
// "Error in throwerror!" when it has none, then ":Error (code) calling <call>
// from <context>.".
std::string cuda_error_line(CUresult code, const std::string& context_word,
                            const std::string& call_name);
[[noreturn]] void raise_cuda_error(CUresult code, const std::string& context_word,
                                   const std::string& call_name);

// Makes `buffer` hold at least `size` bytes: kept when it is large enough,
// else freed (result not tested) and allocated anew at exactly that size.
void grow_device_buffer(cuda_device_buffer& buffer, std::size_t size, const char* context_word,
                        const char* alloc_call);
// Frees the buffer when it exists; pointer and size are forgotten even when
// the free fails, which then raises gpu_error.
void free_device_buffer(cuda_device_buffer& buffer, const char* context_word,
                        const char* free_call);
void upload(const cuda_device_buffer& buffer, const void* host, std::size_t size,
            const char* context_word, const char* copy_call);
void download(void* host, const cuda_device_buffer& buffer, std::size_t size,
              const char* context_word, const char* copy_call);

// Forgets everything above and unbinds the driver (a fresh renderer state).
void reset_cuda_state();
