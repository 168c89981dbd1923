// The OpenCL distance pass: the nearest sphere hit of every pixel's ray over
// all banks of one ray pass, run bank by bank in GPU slices. Main thread only.
#pragma once

#include <CL/cl.h>

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

// Distance pass over every bank of pass_number; the host hit records hold the
// nearest hits afterwards; the image buffers are taken as width x height pixels
// from now on. 0, or -1 after printing the GPU error line.
// The direction and origin buffers are made anew from the host arrays, since
// the shading rewrites the rays between passes.
int cl_distmap_pass(hit_record* hits, int32_t slice_size, ray_vector* directions,
                    ray_vector* origins, int32_t width, int32_t height, int32_t pass_number);
// The slices of the current bank, one launch each, timed as "GPU slice".
void cl_distmap_slices(cl_kernel kernel, hit_record* hits, int32_t slice_size);
// One launch over the current bank's cells first..last and spheres [first, end).
void cl_distmap_launch(cl_kernel kernel, hit_record* hits, uint32_t first_cell,
                       uint32_t last_cell, uint32_t first_sphere, uint32_t end_sphere);
