/*
 * Sets up and tears down the CUDA context of a sample and wraps the driver calls that the passes
 * use. init_cuda fills the shared cuda_state; detach_cuda_context and reset_cuda_state empty it
 * again. Every failing call goes through raise_cuda_error, which builds its text with
 * cuda_error_line and throws gpu_error. The buffer helpers empty each record before a call that
 * can raise, so no record is left pointing at freed memory.
 */
#include "renderer/gpu/cuda_setup.h"

#include "renderer/config/fatal_text.h"
#include "renderer/gpu/gpu_error.h"

cuda_handles cuda_state;

namespace {

const char* const init_context = "init";

const char* const kernel_names[10] = {"distmap000", "distmap001", "distmap010", "distmap011",
                                      "distmap100", "distmap101", "distmap110", "distmap111",
                                      "shadow0",    "shadow1"};

// Kernel i of the load order above: distmapXYZ has the flags bits X (reflection),
// Y (radius), Z (colour), so the name's bits read backwards give the flags.
CUfunction* kernel_slot(int i) {
  // Indexes 8 and 9 are shadow0 and shadow1. Example: i = 1, distmap001, gives flags 0 | (0 << 1)
  // | (1 << 2) = 4, and i = 4, distmap100, gives flags 1.
  if (i >= 8) return &cuda_state.shadow[i - 8];
  const int flags = ((i >> 2) & 1) | (((i >> 1) & 1) << 1) | ((i & 1) << 2);
  return &cuda_state.distmap[flags];
}

void check(CUresult code, const char* call_name) {
  if (code != cuda_success) raise_cuda_error(code, init_context, call_name);
}

}  // namespace

void init_cuda() {
  // The previous sample's handles are dropped without a detach, because that context was already
  // detached at the end of its sample.
  cuda_state = cuda_handles{};
  const cuda_driver_api& cu = cuda_driver();
  check(cu.cuInit(0), "cuInit");
  int count = 0;
  check(cu.cuDeviceGetCount(&count), "cuDeviceGetCount");
  if (count == 0) throw fatal_text("Error: no devices supporting CUDA!");
  check(cu.cuDeviceGet(&cuda_state.device, 0), "cuDeviceGet");
  check(cu.cuCtxCreate(&cuda_state.context, 0, cuda_state.device), "cuCtxCreate");
  // A context exists from here on, so each failure detaches it before raising. The four checks
  // above raise without a detach because no context exists yet.
  CUresult code = cu.cuModuleLoad(&cuda_state.module, cuda_module_file);
  if (code != cuda_success) {
    detach_cuda_context();
    raise_cuda_error(code, init_context, "cuModuleLoad");
  }
  for (int i = 0; i < 10; ++i) {
    code = cu.cuModuleGetFunction(kernel_slot(i), cuda_state.module, kernel_names[i]);
    if (code != cuda_success) {
      detach_cuda_context();
      raise_cuda_error(code, init_context,
                       std::string("cuModuleGetFunction(") + kernel_names[i] + ")");
    }
  }
}

void detach_cuda_context() {
  const cuda_driver_api* cu = cuda_driver_if_bound();
  // This uses the driver lookup that does not bind, so it can run when no driver is bound. The
  // handles are forgotten either way.
  if (cu != nullptr && cuda_state.context != nullptr) cu->cuCtxDetach(cuda_state.context);
  cuda_state = cuda_handles{};
}

std::string cuda_error_line(CUresult code, const std::string& context_word,
                            const std::string& call_name) {
  const cuda_driver_api* cu = cuda_driver_if_bound();
  const char* description = nullptr;
  // Example: a failing cuModuleLoad in init gives "<description>:Error (<code>) calling
  // cuModuleLoad from init.".
  std::string line = cu != nullptr && cu->cuGetErrorString(code, &description) == cuda_success &&
                             description != nullptr
                         ? description
                         : "Error in throwerror!";
  line += ":Error (" + std::to_string(code) + ") calling " + call_name + " from " +
          context_word + ".";
  return line;
}

void raise_cuda_error(CUresult code, const std::string& context_word,
                      const std::string& call_name) {
  throw gpu_error(cuda_error_line(code, context_word, call_name));
}

void grow_device_buffer(cuda_device_buffer& buffer, std::size_t size, const char* context_word,
                        const char* alloc_call) {
  if (buffer.pointer != 0 && buffer.size >= size) return;
  const cuda_driver_api& cu = cuda_driver();
  if (buffer.pointer != 0) cu.cuMemFree(buffer.pointer);
  // The record is emptied before the allocation, so a failed cuMemAlloc leaves no pointer to the
  // freed memory. Example: a 1000-byte buffer asked for 800 bytes is kept; asked for 1200 bytes,
  // it is freed and remade at 1200.
  buffer = cuda_device_buffer{};
  CUdeviceptr pointer = 0;
  CUresult code = cu.cuMemAlloc(&pointer, size);
  if (code != cuda_success) raise_cuda_error(code, context_word, alloc_call);
  buffer = {pointer, size};
}

void free_device_buffer(cuda_device_buffer& buffer, const char* context_word,
                        const char* free_call) {
  if (buffer.pointer == 0) return;
  const CUdeviceptr pointer = buffer.pointer;
  // The pointer is forgotten before the free, so a raise cannot lead to a second free of the same
  // pointer.
  buffer = cuda_device_buffer{};
  CUresult code = cuda_driver().cuMemFree(pointer);
  if (code != cuda_success) raise_cuda_error(code, context_word, free_call);
}

void upload(const cuda_device_buffer& buffer, const void* host, std::size_t size,
            const char* context_word, const char* copy_call) {
  CUresult code = cuda_driver().cuMemcpyHtoD(buffer.pointer, host, size);
  if (code != cuda_success) raise_cuda_error(code, context_word, copy_call);
}

void download(void* host, const cuda_device_buffer& buffer, std::size_t size,
              const char* context_word, const char* copy_call) {
  CUresult code = cuda_driver().cuMemcpyDtoH(host, buffer.pointer, size);
  if (code != cuda_success) raise_cuda_error(code, context_word, copy_call);
}

void reset_cuda_state() {
  // The detach comes first because it needs the driver to be still bound.
  detach_cuda_context();
  unbind_cuda_driver();
}
