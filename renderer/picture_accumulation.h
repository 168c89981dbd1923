// Averaging antialias samples into the final picture.
#pragma once

#include <cstddef>

// accumulation += sample, each channel clamped to [0, 1] first (not a number counts as 0).
void accumulate_sample(float* accumulation, const float* sample, size_t pixel_count);

// Divides by the sample count and applies the gamma to r, g, b; alpha is only divided.
void finish_picture(float* accumulation, size_t pixel_count, int sample_count, float gamma);

// accumulation += sample x scale, each product clamped to [0, 1] (not a number
// counts as 0) before it is added.
void accumulate_scaled_sample(float* accumulation, const float* sample, size_t pixel_count,
                              float scale);

// Divides by the sample count and applies the gamma to r, g, b; alpha becomes 1.
void finish_opaque_picture(float* accumulation, size_t pixel_count, int sample_count, float gamma);
