/*
 * Runs the tracing kernels, compiled here as ordinary C++ functions, on the CPU for the driver's
 * launches. A launch unpacks the argument pointers into a tuple of the kernel's parameter types.
 * run_blocks then executes each block's items as ucontext fibers, one at a time, on one shared
 * runner. The device_code item functions read that runner to give each item its ids, switch back
 * to the scheduler at a barrier and hand out the block's shared buffer; because the runner is
 * global, one launch must finish before another starts.
 */
#include "stand_in_kernels.h"

#include <ucontext.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bank/half_float.h"

namespace device_code {
#include "kernels/kernel_portability.h"
#include "kernels/raytrace_half.cl"
#include "kernel_variants.inc"
}  // namespace device_code

namespace {

// One block at a time: each item is a fiber with its own stack; a barrier
// hands over to the next item, and a round ends when every item has reached
// the barrier (or the end of the kernel).
constexpr std::size_t fiber_stack_bytes = 128 * 1024;
constexpr std::size_t block_memory_bytes = 64 * 1024;

// Fibers, stacks and finished flags are indexed by item within the block; block and current give
// the ids that the item functions return.
struct block_runner {
  std::vector<ucontext_t> fibers;
  std::vector<std::unique_ptr<char[]>> stacks;
  std::vector<char> finished;
  ucontext_t scheduler{};
  unsigned block = 0, size = 0, current = 0;
  const std::function<void()>* body = nullptr;
  // Stored as max_align_t so the shared buffer suits any type.
  std::unique_ptr<std::max_align_t[]> memory;
};
block_runner runner;

void fiber_entry() {
  (*runner.body)();
  runner.finished[runner.current] = 1;
}  // back to the scheduler through uc_link

void run_blocks(unsigned grid, unsigned block_size, const std::function<void()>& body) {
  block_runner& r = runner;
  // Fibers and stacks grow to the largest block seen and never shrink, so later smaller launches
  // reuse them.
  if (r.fibers.size() < block_size) {
    r.fibers.resize(block_size);
    while (r.stacks.size() < block_size)
      r.stacks.push_back(std::make_unique<char[]>(fiber_stack_bytes));
  }
  if (!r.memory)
    r.memory = std::make_unique<std::max_align_t[]>(block_memory_bytes / sizeof(std::max_align_t));
  r.finished.assign(block_size, 0);
  r.size = block_size;
  r.body = &body;
  for (unsigned b = 0; b < grid; ++b) {
    r.block = b;
    // Shared memory starts out undefined on a device: a kernel must not rely on it.
    std::memset(r.memory.get(), 0xa5, block_memory_bytes);
    for (unsigned i = 0; i < block_size; ++i) {
      r.finished[i] = 0;
      // Every fiber is remade for each block, so each item starts the body from its beginning.
      getcontext(&r.fibers[i]);
      r.fibers[i].uc_stack.ss_sp = r.stacks[i].get();
      r.fibers[i].uc_stack.ss_size = fiber_stack_bytes;
      r.fibers[i].uc_link = &r.scheduler;
      makecontext(&r.fibers[i], fiber_entry, 0);
    }
    // Each round resumes every unfinished item until it reaches a barrier or returns. For example,
    // with 4 items, all 4 waiting at a barrier starts another round, all 4 finished ends the
    // block, and 2 finished with 2 waiting aborts.
    for (;;) {
      for (unsigned i = 0; i < block_size; ++i) {
        if (r.finished[i]) continue;
        r.current = i;
        swapcontext(&r.scheduler, &r.fibers[i]);
      }
      unsigned done = 0;
      for (unsigned i = 0; i < block_size; ++i) done += r.finished[i] ? 1 : 0;
      if (done == block_size) break;
      if (done != 0) {
        std::fprintf(stderr, "stand-in driver: a barrier was not reached by every item of a block\n");
        std::abort();
      }
    }
  }
}

template <typename T>
T read_argument(void* value) {
  T v;
  // cuLaunchKernel passes a pointer to each argument's value; memcpy copies it whatever its
  // alignment.
  std::memcpy(&v, value, sizeof v);
  return v;
}

template <typename... A, std::size_t... I>
std::tuple<A...> read_arguments(void** values, std::index_sequence<I...>) {
  return std::tuple<A...>{read_argument<A>(values[I])...};
}

template <typename... A>
std::tuple<A...> read_arguments(void (*)(A...), void** values) {
  return read_arguments<A...>(values, std::index_sequence_for<A...>{});
}

template <auto kernel>
void launch_kernel(void** arguments, unsigned grid, unsigned block) {
  // The parameter types come from the kernel's own signature, so the argument pointers must match
  // it in order.
  auto values = read_arguments(kernel, arguments);
  // Every item runs with the same argument values, read once per launch.
  const std::function<void()> body = [&values] { std::apply(kernel, values); };
  run_blocks(grid, block, body);
}

const stand_in_kernel kernels[] = {
    {"distmap000", launch_kernel<&device_code::distmap000>},
    {"distmap100", launch_kernel<&device_code::distmap100>},
    {"distmap010", launch_kernel<&device_code::distmap010>},
    {"distmap110", launch_kernel<&device_code::distmap110>},
    {"distmap001", launch_kernel<&device_code::distmap001>},
    {"distmap101", launch_kernel<&device_code::distmap101>},
    {"distmap011", launch_kernel<&device_code::distmap011>},
    {"distmap111", launch_kernel<&device_code::distmap111>},
    {"shadow0", launch_kernel<&device_code::shadow0>},
    {"shadow1", launch_kernel<&device_code::shadow1>},
};

}  // namespace

namespace device_code {

// For example, item 5 of block 2 in 64-item blocks: 2 * 64 + 5 = 133.
uint item_global_id() { return runner.block * runner.size + runner.current; }
uint item_local_id() { return runner.current; }
uint item_local_size() { return runner.size; }
void item_barrier() { swapcontext(&runner.fibers[runner.current], &runner.scheduler); }
// Every call returns the start of the same buffer, shared by all items of the block.
void* block_memory(std::size_t size) {
  if (size > block_memory_bytes) {
    std::fprintf(stderr, "stand-in driver: %zu bytes of block memory asked for\n", size);
    std::abort();
  }
  return runner.memory.get();
}

}  // namespace device_code

const stand_in_kernel* find_stand_in_kernel(const char* name) {
  for (const stand_in_kernel& k : kernels)
    if (std::strcmp(k.name, name) == 0) return &k;
  return nullptr;
}
