/*
 * Binds the CUDA driver API at run time. On its first call, cuda_driver opens the library named by
 * the environment variable, or else the default, and looks up each entry point by name, with a
 * second name for the detach call. Each address is written into a local table at its field's
 * offset. Only when every entry point is found is the table copied into the shared binding and
 * marked bound.
 */
#include "renderer/gpu/cuda_driver.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "renderer/gpu/gpu_error.h"

namespace {

// Where each entry point is bound from: the versioned name where the driver
// API versions it, and a second name tried when the first is absent.
struct entry_point_row {
  const char* name;
  // Null when there is no second name to try.
  const char* fallback;
  std::size_t offset;  // of the pointer in cuda_driver_api
};
// dlsym hands out addresses as void*, stored into the function pointers bytewise.
static_assert(sizeof(void*) == sizeof(cuda_driver_api::cuInit));

// The one binding shared by all calls. bound is set only after every entry point has been found.
struct driver_binding {
  void* library = nullptr;
  cuda_driver_api api{};
  bool bound = false;
};
driver_binding binding;

// dlerror returns and clears the loader's last message, or returns null when there is none.
std::string loader_error() {
  const char* text = dlerror();
  return text ? text : "unknown reason";
}

}  // namespace

const cuda_driver_api& cuda_driver() {
  // Once bound, later calls return the same table without reading the environment or calling the
  // loader.
  if (binding.bound) return binding.api;
  const entry_point_row rows[] = {
      {"cuInit", nullptr, offsetof(cuda_driver_api, cuInit)},
      {"cuDeviceGetCount", nullptr, offsetof(cuda_driver_api, cuDeviceGetCount)},
      {"cuDeviceGet", nullptr, offsetof(cuda_driver_api, cuDeviceGet)},
      {"cuCtxCreate_v2", nullptr, offsetof(cuda_driver_api, cuCtxCreate)},
      // Drivers without the old detach call destroy the context instead.
      {"cuCtxDetach", "cuCtxDestroy_v2", offsetof(cuda_driver_api, cuCtxDetach)},
      {"cuModuleLoad", nullptr, offsetof(cuda_driver_api, cuModuleLoad)},
      {"cuModuleGetFunction", nullptr, offsetof(cuda_driver_api, cuModuleGetFunction)},
      {"cuMemAlloc_v2", nullptr, offsetof(cuda_driver_api, cuMemAlloc)},
      {"cuMemFree_v2", nullptr, offsetof(cuda_driver_api, cuMemFree)},
      {"cuMemcpyHtoD_v2", nullptr, offsetof(cuda_driver_api, cuMemcpyHtoD)},
      {"cuMemcpyDtoH_v2", nullptr, offsetof(cuda_driver_api, cuMemcpyDtoH)},
      {"cuLaunchKernel", nullptr, offsetof(cuda_driver_api, cuLaunchKernel)},
      {"cuGetErrorString", nullptr, offsetof(cuda_driver_api, cuGetErrorString)},
  };
  const char* chosen = std::getenv(cuda_driver_variable);
  // An unset or empty variable falls back to the default library.
  const std::string library_name = chosen && *chosen ? chosen : cuda_driver_library;
  // A handle opened by an earlier call that then failed at an entry point is reused, even if the
  // variable has changed since.
  if (binding.library == nullptr) {
    binding.library = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (binding.library == nullptr)
      throw gpu_error("Error: cannot load the CUDA driver library " + library_name + " (" +
                      loader_error() + ").");
  }
  // Filled locally so that a missing entry point leaves binding.api as it was.
  cuda_driver_api api{};
  for (const entry_point_row& row : rows) {
    // Clears any earlier loader message before the lookup.
    dlerror();
    void* address = dlsym(binding.library, row.name);
    if (address == nullptr && row.fallback != nullptr) address = dlsym(binding.library, row.fallback);
    if (address == nullptr)
      throw gpu_error("Error: the CUDA driver library " + library_name + " has no entry point " +
                      row.name + ".");
    // Copies the pointer's bytes into the field at row.offset; the static_assert above keeps the
    // two sizes equal.
    std::memcpy(reinterpret_cast<char*>(&api) + row.offset, &address, sizeof address);
  }
  binding.api = api;
  binding.bound = true;
  return binding.api;
}

const cuda_driver_api* cuda_driver_if_bound() { return binding.bound ? &binding.api : nullptr; }

void unbind_cuda_driver() {
  if (binding.library != nullptr) dlclose(binding.library);
  // Resets the handle, the table and the flag together, so the next cuda_driver call reads the
  // variable and loads the library anew.
  binding = driver_binding{};
}
