// One command queue per launch, with each OpenCL call of a launch reported
// under the pass's context word. Used by the OpenCL passes.
#pragma once

#include <CL/cl.h>

#include <cstddef>
#include <string>

// Sets kernel argument `index`; a failure is reported as "clSetKernelArg(<n>)",
// n being the argument's number in the pass's full argument table.
void set_kernel_arg(cl_kernel kernel, cl_uint index, size_t size, const void* value,
                    int reported_number, const char* context_word);

template <typename T>
void set_kernel_arg(cl_kernel kernel, cl_uint index, const T& value, int reported_number,
                    const char* context_word) {
  set_kernel_arg(kernel, index, sizeof(T), &value, reported_number, context_word);
}

// Work-items per work-group that the distance and shadow kernels are made for
// (their local records hold this many items).
inline constexpr size_t tracing_group_size = 256;

// The work-group size for a tracing launch of `global_size` items: the largest
// divisor of it not above tracing_group_size nor what the device allows for
// the kernel.
size_t tracing_local_size(cl_kernel kernel, size_t global_size);

// A queue on the chosen device for one launch. A launch that fails part way
// still gives its queue back (without a report).
class cl_launch_queue {
 public:
  explicit cl_launch_queue(const char* context_word);
  ~cl_launch_queue();
  cl_launch_queue(const cl_launch_queue&) = delete;
  cl_launch_queue& operator=(const cl_launch_queue&) = delete;

  // Blocking map for reading of a whole buffer.
  void* map_read(cl_mem buffer, size_t size);
  void unmap(cl_mem buffer, void* mapped, const char* call_name = "clEnqueueUnmapMemObject");
  // One dimension, no offset, no local size.
  void run(cl_kernel kernel, size_t global_size);
  // One dimension, no offset, work-groups of the given size (a divisor of the
  // global size). A fixed size keeps the runtime from building the kernel
  // again for every new launch size.
  void run(cl_kernel kernel, size_t global_size, size_t local_size);
  // Blocking read of a whole buffer into host memory.
  void read(cl_mem buffer, size_t size, void* host);
  void finish();
  // Releases the queue, reporting a failure.
  void release();

 private:
  cl_command_queue queue_ = nullptr;
  const char* context_word_;
};
