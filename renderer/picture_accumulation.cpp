/*
 * Sums clamped RGBA samples into an accumulation picture, then finishes it by averaging over the
 * samples and gamma-correcting the colour channels.
 */
#include "renderer/picture_accumulation.h"

#include <cmath>

void accumulate_sample(float* accumulation, const float* sample, size_t pixel_count) {
  // A scale of 1 changes no value (NaN included).
  accumulate_scaled_sample(accumulation, sample, pixel_count, 1.0f);
}

void finish_picture(float* accumulation, size_t pixel_count, int sample_count, float gamma) {
  const float a = 1.0f / static_cast<float>(sample_count);
  const float g = 1.0f / gamma;
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) {
    float* c = accumulation + 4 * pixel;
    // Colour is averaged, then raised to 1/gamma: a sum of 2 over 4 samples with gamma 2 gives 0.5
    // to the power 0.5, about 0.707. Alpha is only averaged.
    c[0] = std::pow(c[0] * a, g);
    c[1] = std::pow(c[1] * a, g);
    c[2] = std::pow(c[2] * a, g);
    c[3] = c[3] * a;
  }
}

void finish_opaque_picture(float* accumulation, size_t pixel_count, int sample_count, float gamma) {
  finish_picture(accumulation, pixel_count, sample_count, gamma);
  for (size_t pixel = 0; pixel < pixel_count; ++pixel) accumulation[4 * pixel + 3] = 1.0f;
}

void accumulate_scaled_sample(float* accumulation, const float* sample, size_t pixel_count,
                              float scale) {
  // All four channels of every pixel are clamped to 0..1 after scaling, so one sample adds at most
  // 1 to each channel.
  for (size_t k = 0; k < 4 * pixel_count; ++k) {
    float v = sample[k] * scale;
    if (!(v > 0.0f)) v = 0.0f;  // also catches NaN
    if (v > 1.0f) v = 1.0f;
    accumulation[k] += v;
  }
}
