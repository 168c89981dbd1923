// IEEE 754 binary16 ("half") conversions used by the sphere bank format.
// Both programs must round exactly alike, so these are bit-level and never
// depend on the compiler's or the CPU's own half support.
#pragma once

#include <cstdint>

// Exact widening of binary16 bits to a float (NaN payloads survive).
float half_to_float(uint16_t half);
// Round to nearest, ties away from zero. Overflow gives infinity and raises the
// floating-point overflow flag; magnitudes below half the smallest subnormal give
// a signed zero.
uint16_t float_to_half(float value);
// Like float_to_half, but a magnitude with any dropped bit set rounds up, so that
// a rounded radius never shrinks.
uint16_t float_to_half_up(float value);
// Raises the floating-point overflow flag and nothing else.
void float_overflow();
