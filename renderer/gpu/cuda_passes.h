// The CUDA distance and shadow passes: the bank walk of a ray pass with the
// kernels of kernel.ptx, on device memory that lives for one pass. Each pass
// prints the line of a failing call and returns -1; otherwise 0, with the
// results in the host arrays. Main thread only, after init_cuda.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/gpu/gpu_records.h"

// Threads per block of every CUDA launch.
inline constexpr uint32_t cuda_block_size = 256;
// Blocks of a launch over n items.
constexpr uint32_t cuda_grid_size(uint32_t n) { return (n + 255u) >> 8; }

int cuda_distmap_pass(hit_record* hits, int32_t slice_size, ray_vector* directions,
                      ray_vector* origins, int32_t width, int32_t height, int32_t pass_number);

// Arguments as for the OpenCL shadow pass.
int cuda_shadow_pass(shadow_point* points, int32_t slice_size, int32_t point_count,
                     const light_sample* lights, int32_t light_count, int32_t pass_number);

// Frees the host arrays the shadow pass keeps from call to call.
void release_cuda_shadow_scratch();

// Byte size of each value, in order, that a distance launch hands to the
// kernel for banks with these flags, and a shadow launch to shadow0 or
// shadow1: the parameters kernel.ptx must declare for them, which the driver
// does not check.
std::vector<std::size_t> cuda_distmap_argument_sizes(uint32_t flags);
std::vector<std::size_t> cuda_shadow_argument_sizes(bool has_radius);
