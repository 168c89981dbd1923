// The OpenCL ghost pass: the kernel ghostmap run over every bank of pass 0 in
// GPU slices, the ghost image carried from launch to launch through the host.
// Main thread only.
#pragma once

#include <CL/cl.h>

#include <cstdint>

#include "renderer/gpu/gpu_records.h"

// Stores the camera position and the image size, then creates the direction
// buffer (from the host directions), the ghost input (a copy of the ghost
// image) and the ghost output. A failure raises gpu_error.
void create_ghost_buffers(ray_vector* directions, float* ghost_image, const float camera[4],
                          int32_t width, int32_t height);
// The ghost pass over the banks of pass 0: afterwards the ghost image holds its
// old values plus what every ray passes through. 0, or -1 after printing the
// GPU error line.
int cl_ghost_pass(float* ghost_image, int32_t slice_size);
// The slices of the current bank, one launch each, timed as "GPU slice"; the
// ghost input is made anew from the host image between launches.
void cl_ghost_slices(float* ghost_image, int32_t slice_size);
// One launch over the current bank's cells first..last and spheres [first, end);
// the kernel's output is read back into the ghost image.
void cl_ghost_launch(float* ghost_image, uint32_t first_cell, uint32_t last_cell,
                     uint32_t first_sphere, uint32_t end_sphere);
