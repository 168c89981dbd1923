// The OpenCL shadow pass (which light samples of a group each hit point cannot
// see, as mask bits of its shadow point) and the background kernel pass.
// Main thread only; they use the buffers of the distance pass.
#pragma once

#include <CL/cl.h>

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

// Sets, for every shadow point and light sample l of the group (at most 32),
// bit l of the point's mask when a sphere of a bank of pass_number blocks the
// way to the light. Bits already set stay set. 0, or -1 after printing the
// GPU error line or a fatal text raised while walking the banks.
int cl_shadow_pass(shadow_point* points, int32_t slice_size, int32_t point_count,
                   const light_sample* lights, int32_t light_count, int32_t pass_number);
// The current bank's slices; every light of the group in each slice.
void cl_shadow_slices(cl_kernel kernel, shadow_point* points, int32_t slice_size,
                      const light_sample* lights, int32_t light_count, int32_t point_count);
void cl_shadow_launch(cl_kernel kernel, shadow_point* points, uint32_t first_cell,
                      uint32_t last_cell, uint32_t first_sphere, uint32_t end_sphere,
                      const cl_float4& light_position, uint32_t mask_bit, int32_t point_count);

// Re-creates the hit and direction buffers from the host arrays and runs the
// background kernel over every pixel. Failures raise gpu_error.
void run_cl_background(hit_record* hits, ray_vector* directions, int32_t pass_number);
void cl_background_pass(int32_t pass_number, hit_record* hits);

// Frees the host arrays the shadow pass keeps from call to call.
void release_shadow_scratch();
