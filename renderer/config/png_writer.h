// Writes a finished picture as an 8-bit RGBA PNG with the text entry "Title".
#pragma once

#include <cstdint>
#include <string>

// pixels: width x height RGBA floats, row by row, top row first. Returns 0 when the
// file was written, 1 after printing why it was not (a partly written file is
// removed); the render job turns 1 into a failing run. Raises fatal_text "Out of
// memory" when the row buffer cannot be allocated.
int write_png(const std::string& file_name, int width, int height, const float* pixels);

// The byte of one sample: the low 8 bits of the integer part of value x 255 (formed
// in f32, truncated toward zero), so 1.0 -> 255, 0.5 -> 127, 1.5 -> 126, -0.1 -> 231.
// A NaN or infinite product gives 0.
uint8_t sample_to_byte(float value);
