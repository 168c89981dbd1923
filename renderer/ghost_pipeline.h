// The ghost pipeline: a see-through picture of the spheres of pass 0. Each
// antialias sample adds what every camera ray passes through to a ghost image
// that carries over from sample to sample; each sample is scaled by its largest
// alpha before it is averaged, gamma-corrected and written as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/gpu/ghost_backend.h"

// Renders the ghost picture of the current parameters into output_file.
// Returns 0, the first non-zero result of a sample (the ghost pass failed and
// printed its line), or -1 when the picture could not be written.
int render_ghost_image(const std::string& output_file, ghost_backend& ghost);

// One ghost sample: camera rays with the sub-pixel offset (x, y), then the ghost
// pass, which adds to ghost_image (RGBA f32 per pixel). 0 or the pass's result.
int render_ghost_sample(ghost_backend& ghost, float* ghost_image, const float offset[2]);

// Bytes a ghost picture of width x height pixels needs at once, the OpenCL
// runtime included: weighed before anything is set up.
uint64_t ghost_picture_memory_bytes(int32_t width, int32_t height);

// One offset (x, y) per sample: the centre for 1, the turned square for 4,
// otherwise two steps of the ghost generator each (y from the first).
std::vector<float> ghost_antialias_offsets(int32_t count);
