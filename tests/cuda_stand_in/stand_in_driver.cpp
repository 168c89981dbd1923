// A stand-in for the CUDA driver library, for the tests only (never
// installed): the entry points the CUDA back end binds, with "device" memory
// in host memory, modules read from files and kernels run on the CPU
// (stand_in_kernels.cpp).
//
// Test controls, read at every call:
//   CUDA_STAND_IN_DEVICES    number of devices (default 1)
//   CUDA_STAND_IN_FAIL       "NAME" makes every call of entry point NAME fail,
//                            "NAME#N" only its N-th call (counted from the
//                            first call after the variable last changed)
//   CUDA_STAND_IN_FAIL_CODE  the code such a call returns (default 999)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "stand_in_kernels.h"

namespace {

using CUresult = int;

// Result codes returned by the entry points below; every value here also has a text in
// descriptions.
enum : CUresult {
  success = 0,
  invalid_value = 1,
  out_of_memory = 2,
  not_initialized = 3,
  no_device = 100,
  invalid_device = 101,
  invalid_context = 201,
  file_not_found = 301,
  invalid_handle = 400,
  not_found = 500,
  unknown = 999,
};

// The lookup table for cuGetErrorString; a code that is not listed yields invalid_value and a null
// text.
const std::map<CUresult, const char*> descriptions = {
    {success, "no error"},
    {invalid_value, "invalid argument"},
    {out_of_memory, "out of device memory"},
    {not_initialized, "driver not initialised"},
    {no_device, "no device"},
    {invalid_device, "invalid device ordinal"},
    {invalid_context, "invalid device context"},
    {file_not_found, "file not found"},
    {invalid_handle, "invalid resource handle"},
    {not_found, "named symbol not found"},
    {unknown, "unknown error"},
};

struct stand_in_function {
  const stand_in_kernel* kernel;
};
// A loaded module keeps its whole file text, which cuModuleGetFunction searches, and owns every
// function handle made from it.
struct stand_in_module {
  std::string text;
  std::vector<std::unique_ptr<stand_in_function>> functions;
};
// A context owns its allocations and modules; detaching it frees both, so every handle made under
// it dies with it.
struct stand_in_context {
  std::map<std::uintptr_t, std::size_t> allocations;  // base address -> bytes
  std::vector<std::unique_ptr<stand_in_module>> modules;
};

// Process-wide state kept across calls: nothing resets initialized, and current is the most
// recently created context unless that one was detached.
struct driver_state {
  bool initialized = false;
  std::set<stand_in_context*> contexts;
  stand_in_context* current = nullptr;
  std::string fail_spec;
  // Calls counted per entry-point name since fail_spec last changed.
  std::map<std::string, int> call_counts;
};
driver_state state;

int device_count() {
  const char* v = std::getenv("CUDA_STAND_IN_DEVICES");
  // A value that is not a number reads as 0 devices, so every ordinal is then invalid.
  return v ? std::atoi(v) : 1;
}

// Whether this call of `name` is made to fail, and with which code.
bool injected(const char* name, CUresult& code) {
  const char* v = std::getenv("CUDA_STAND_IN_FAIL");
  const std::string spec = v ? v : "";
  if (spec != state.fail_spec) {
    state.fail_spec = spec;
    state.call_counts.clear();
  }
  if (spec.empty()) return false;
  // With CUDA_STAND_IN_FAIL=cuMemAlloc_v2#2, the first call counts 1 and passes, the second counts
  // 2 and fails, and the third passes again; without '#', nth is 0 and every call fails.
  const std::size_t hash = spec.find('#');
  const std::string target = spec.substr(0, hash);
  if (target != name) return false;
  const int nth = hash == std::string::npos ? 0 : std::atoi(spec.c_str() + hash + 1);
  // Only calls of the named entry point are counted, and only while the variable keeps the same
  // value.
  const int count = ++state.call_counts[target];
  if (nth != 0 && count != nth) return false;
  const char* c = std::getenv("CUDA_STAND_IN_FAIL_CODE");
  // The code is read at each injected failure; without it the result is unknown (999).
  code = c ? std::atoi(c) : unknown;
  return true;
}

// Placed first in each entry point, so an injected failure returns before any argument is checked
// or any state changes.
#define STAND_IN_CALL(name)                  \
  do {                                       \
    CUresult injected_code = success;        \
    if (injected(name, injected_code)) return injected_code; \
  } while (0)

// Entry points that use a context call this before touching state.current, which device_range and
// the loaders dereference.
CUresult need_context() {
  if (!state.initialized) return not_initialized;
  return state.current ? success : invalid_context;
}

// Whether [address, address + size) lies within one allocation of the current context.
bool device_range(std::uintptr_t address, std::size_t size) {
  const auto& a = state.current->allocations;
  // upper_bound finds the first base above address, so the one before it is the only allocation
  // that can hold address. For example, with 64 bytes at 1000, address 1040 with size 24 fits and
  // size 25 does not.
  auto it = a.upper_bound(address);
  if (it == a.begin()) return false;
  --it;
  // Written with differences rather than address + size, so no sum can wrap.
  return address - it->first <= it->second && size <= it->second - (address - it->first);
}

bool live_function(const stand_in_function* f) {
  // Only functions of the current context's modules count, so a handle from a detached context is
  // refused without being dereferenced.
  if (state.current == nullptr) return false;
  for (const auto& m : state.current->modules)
    for (const auto& g : m->functions)
      if (g.get() == f) return true;
  return false;
}

}  // namespace

extern "C" {

CUresult cuInit(unsigned int flags) {
  STAND_IN_CALL("cuInit");
  // Only flags 0 is accepted; a refused call leaves initialized as it was.
  if (flags != 0) return invalid_value;
  state.initialized = true;
  return success;
}

CUresult cuDeviceGetCount(int* count) {
  STAND_IN_CALL("cuDeviceGetCount");
  if (!state.initialized) return not_initialized;
  if (count == nullptr) return invalid_value;
  *count = device_count();
  return success;
}

CUresult cuDeviceGet(int* device, int ordinal) {
  STAND_IN_CALL("cuDeviceGet");
  if (!state.initialized) return not_initialized;
  if (device == nullptr) return invalid_value;
  if (ordinal < 0 || ordinal >= device_count()) return invalid_device;
  *device = ordinal;
  return success;
}

CUresult cuCtxCreate_v2(void** context, unsigned int flags, int device) {
  STAND_IN_CALL("cuCtxCreate_v2");
  if (!state.initialized) return not_initialized;
  if (context == nullptr || flags != 0) return invalid_value;
  if (device < 0 || device >= device_count()) return invalid_device;
  // Each call makes a new context and makes it current; earlier contexts stay alive until
  // detached.
  stand_in_context* c = new stand_in_context;
  state.contexts.insert(c);
  state.current = c;
  *context = c;
  return success;
}

CUresult cuCtxDetach(void* context) {
  STAND_IN_CALL("cuCtxDetach");
  stand_in_context* c = static_cast<stand_in_context*>(context);
  // An unknown or already detached context is refused before c is used.
  if (state.contexts.erase(c) == 0) return invalid_context;
  for (const auto& [address, size] : c->allocations) std::free(reinterpret_cast<void*>(address));
  // Detaching some other context leaves the current one in place.
  if (state.current == c) state.current = nullptr;
  delete c;
  return success;
}

CUresult cuModuleLoad(void** module, const char* file_name) {
  STAND_IN_CALL("cuModuleLoad");
  if (CUresult r = need_context(); r != success) return r;
  if (module == nullptr || file_name == nullptr) return invalid_value;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return file_not_found;
  std::ostringstream text;
  // The whole file is read in binary, and an empty file still loads.
  text << in.rdbuf();
  auto m = std::make_unique<stand_in_module>();
  m->text = text.str();
  *module = m.get();
  // The context's list owns the module object, so the handle stays valid until the context is
  // detached.
  state.current->modules.push_back(std::move(m));
  return success;
}

// A function exists when the module text has its entry and the stand-in runs it.
CUresult cuModuleGetFunction(void** function, void* module, const char* name) {
  STAND_IN_CALL("cuModuleGetFunction");
  if (CUresult r = need_context(); r != success) return r;
  if (function == nullptr || name == nullptr) return invalid_value;
  stand_in_module* m = nullptr;
  for (const auto& candidate : state.current->modules)
    if (candidate.get() == module) m = candidate.get();
  if (m == nullptr) return invalid_handle;
  // Both the ".entry NAME(" text in the module and a kernel of that name are needed; each success
  // adds a new handle, even for a name looked up before.
  const std::string entry = std::string(".entry ") + name + "(";
  const stand_in_kernel* k = find_stand_in_kernel(name);
  if (k == nullptr || m->text.find(entry) == std::string::npos) return not_found;
  m->functions.push_back(std::make_unique<stand_in_function>(stand_in_function{k}));
  *function = m->functions.back().get();
  return success;
}

CUresult cuMemAlloc_v2(unsigned long long* pointer, std::size_t size) {
  STAND_IN_CALL("cuMemAlloc_v2");
  if (CUresult r = need_context(); r != success) return r;
  // A zero size is refused, so every recorded allocation has at least one byte.
  if (pointer == nullptr || size == 0) return invalid_value;
  void* p = std::malloc(size);
  if (p == nullptr) return out_of_memory;
  state.current->allocations[reinterpret_cast<std::uintptr_t>(p)] = size;
  *pointer = reinterpret_cast<std::uintptr_t>(p);
  return success;
}

CUresult cuMemFree_v2(unsigned long long pointer) {
  STAND_IN_CALL("cuMemFree_v2");
  if (CUresult r = need_context(); r != success) return r;
  // Only the exact base address from cuMemAlloc_v2 can be freed; an address inside a block gives
  // invalid_value.
  auto it = state.current->allocations.find(static_cast<std::uintptr_t>(pointer));
  if (it == state.current->allocations.end()) return invalid_value;
  std::free(reinterpret_cast<void*>(it->first));
  state.current->allocations.erase(it);
  return success;
}

CUresult cuMemcpyHtoD_v2(unsigned long long destination, const void* source, std::size_t size) {
  STAND_IN_CALL("cuMemcpyHtoD_v2");
  if (CUresult r = need_context(); r != success) return r;
  // The whole destination range must lie in one allocation of the current context.
  if (source == nullptr || !device_range(static_cast<std::uintptr_t>(destination), size))
    return invalid_value;
  std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(destination)), source, size);
  return success;
}

CUresult cuMemcpyDtoH_v2(void* destination, unsigned long long source, std::size_t size) {
  STAND_IN_CALL("cuMemcpyDtoH_v2");
  if (CUresult r = need_context(); r != success) return r;
  if (destination == nullptr || !device_range(static_cast<std::uintptr_t>(source), size))
    return invalid_value;
  std::memcpy(destination, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(source)), size);
  return success;
}

// One-dimensional launches of the stand-in kernels, as the back end makes them.
CUresult cuLaunchKernel(void* function, unsigned int grid_x, unsigned int grid_y,
                        unsigned int grid_z, unsigned int block_x, unsigned int block_y,
                        unsigned int block_z, unsigned int shared_bytes, void* stream,
                        void** parameters, void** extra) {
  STAND_IN_CALL("cuLaunchKernel");
  if (CUresult r = need_context(); r != success) return r;
  stand_in_function* f = static_cast<stand_in_function*>(function);
  if (!live_function(f)) return invalid_handle;
  // Only one-dimensional launches are accepted: the default stream, 1 to 1024 items per block, no
  // shared bytes and no extra arguments.
  if (grid_y != 1 || grid_z != 1 || block_y != 1 || block_z != 1 || block_x == 0 ||
      block_x > 1024 || grid_x == 0 || shared_bytes != 0 || stream != nullptr ||
      parameters == nullptr || extra != nullptr)
    return invalid_value;
  // All grid_x blocks run to completion before this returns.
  f->kernel->launch(parameters, grid_x, block_x);
  return success;
}

// There is no injection check here, so CUDA_STAND_IN_FAIL never affects this call.
CUresult cuGetErrorString(CUresult code, const char** text) {
  if (text == nullptr) return invalid_value;
  auto it = descriptions.find(code);
  if (it == descriptions.end()) {
    *text = nullptr;
    return invalid_value;
  }
  *text = it->second;
  return success;
}

}  // extern "C"
