#include "renderer/gpu/opencl_launch.h"

#include "renderer/gpu/opencl_setup.h"

void set_kernel_arg(cl_kernel kernel, cl_uint index, size_t size, const void* value,
                    int reported_number, const char* context_word) {
  cl_int code = clSetKernelArg(kernel, index, size, value);
  if (code != CL_SUCCESS)
    report_cl_error(code, context_word, "clSetKernelArg(" + std::to_string(reported_number) + ")");
}

cl_launch_queue::cl_launch_queue(const char* context_word) : context_word_(context_word) {
  cl_int code = CL_SUCCESS;
  queue_ = clCreateCommandQueue(opencl_state.context,
                                opencl_state.devices.empty() ? nullptr : opencl_state.device(), 0,
                                &code);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clCreateCommandQueue");
}

cl_launch_queue::~cl_launch_queue() {
  if (queue_ != nullptr) clReleaseCommandQueue(queue_);
}

void* cl_launch_queue::map_read(cl_mem buffer, size_t size) {
  cl_int code = CL_SUCCESS;
  void* p = clEnqueueMapBuffer(queue_, buffer, CL_TRUE, CL_MAP_READ, 0, size, 0, nullptr, nullptr,
                               &code);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clEnqueueMapBuffer");
  return p;
}

void cl_launch_queue::unmap(cl_mem buffer, void* mapped, const char* call_name) {
  cl_int code = clEnqueueUnmapMemObject(queue_, buffer, mapped, 0, nullptr, nullptr);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, call_name);
}

void cl_launch_queue::run(cl_kernel kernel, size_t global_size) {
  cl_int code =
      clEnqueueNDRangeKernel(queue_, kernel, 1, nullptr, &global_size, nullptr, 0, nullptr, nullptr);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clEnqueueNDRangeKernel");
}

void cl_launch_queue::run(cl_kernel kernel, size_t global_size, size_t local_size) {
  cl_int code = clEnqueueNDRangeKernel(queue_, kernel, 1, nullptr, &global_size, &local_size, 0,
                                       nullptr, nullptr);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clEnqueueNDRangeKernel");
}

size_t tracing_local_size(cl_kernel kernel, size_t global_size) {
  size_t limit = tracing_group_size;
  size_t device_limit = 0;
  if (clGetKernelWorkGroupInfo(kernel, opencl_state.device(), CL_KERNEL_WORK_GROUP_SIZE,
                               sizeof device_limit, &device_limit, nullptr) == CL_SUCCESS &&
      device_limit > 0 && device_limit < limit)
    limit = device_limit;
  for (size_t size = limit; size > 1; --size)
    if (global_size % size == 0) return size;
  return 1;
}

void cl_launch_queue::read(cl_mem buffer, size_t size, void* host) {
  cl_int code = clEnqueueReadBuffer(queue_, buffer, CL_TRUE, 0, size, host, 0, nullptr, nullptr);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clEnqueueReadBuffer");
}

void cl_launch_queue::finish() {
  cl_int code = clFinish(queue_);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clFinish");
}

void cl_launch_queue::release() {
  cl_command_queue q = queue_;
  queue_ = nullptr;
  cl_int code = clReleaseCommandQueue(q);
  if (code != CL_SUCCESS) report_cl_error(code, context_word_, "clReleaseCommandQueue");
}
