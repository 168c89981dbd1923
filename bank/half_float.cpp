/*
 * Converts between IEEE binary16 bit patterns and float by bit manipulation alone. Widening is
 * exact. Narrowing shares one template, whose round_mask selects either nearest with ties away or
 * rounding the magnitude up; overflow goes through float_overflow so the FE_OVERFLOW flag is
 * raised.
 */
#include "bank/half_float.h"

#include <bit>
#include <cfenv>

float half_to_float(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  // A zero exponent field means zero or a subnormal with value mantissa x 2^-24.
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // Subnormal half: normalize, counting the shifts.
      uint32_t shifts = 0;
      while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        ++shifts;
      }
      // The value is 1.f x 2^(-14 - shifts), and float's bias of 127 gives 113 - shifts. For
      // example, half 0x0001 needs 10 shifts, which gives exponent 103, or 2^-24.
      bits = sign | ((113u - shifts) << 23) | ((mantissa & 0x3FFu) << 13);
    }
  } else if (exponent == 31) {
    // The mantissa shifted into the top of float's fraction keeps a NaN payload and leaves
    // infinity as is.
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else {
    // 112 is the difference of the biases, 127 - 15.
    bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

void float_overflow() { std::feraiseexcept(FE_OVERFLOW); }

namespace {

// `round_up` false: a dropped half (bit 12) rounds the magnitude up (ties away);
// true: any dropped bit among bits 0..12 rounds it up.
template <bool round_up>
uint16_t float_to_half_bits(float value) {
  const uint32_t f = std::bit_cast<uint32_t>(value);
  const uint16_t sign = static_cast<uint16_t>((f >> 16) & 0x8000u);
  const int32_t biased = static_cast<int32_t>((f >> 23) & 0xFFu);
  uint32_t mantissa = f & 0x7FFFFFu;
  // This is the half's biased exponent; above 0 the value is a normal half.
  int32_t exponent = biased - 112;
  constexpr uint32_t round_mask = round_up ? 0x1FFFu : 0x1000u;

  if (biased == 255) {
    if (mantissa == 0) return sign | 0x7C00u;
    uint16_t fraction = static_cast<uint16_t>(mantissa >> 13);
    // Keeping a nonzero fraction here is needed, because a payload held only in the dropped low 13
    // bits would otherwise turn the NaN into infinity.
    if (fraction == 0) fraction = 1;  // keep a NaN a NaN
    return sign | 0x7C00u | fraction;
  }
  if (exponent > 0) {
    if (mantissa & round_mask) {
      // 0x7FE000 means all ten kept bits are set, so rounding carries into the exponent: for
      // example 65520 rounds to exponent 31, which gives infinity.
      if (mantissa >= 0x7FE000u) {
        mantissa = 0;
        ++exponent;
      } else {
        mantissa += 0x2000u;
      }
    }
    if (exponent >= 31) {
      float_overflow();
      return sign | 0x7C00u;
    }
    return static_cast<uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
  }
  if (exponent >= -10) {
    // Shifting the value, with its implicit bit, by 1 - exponent gives the subnormal mantissa in
    // the bits above 13. Exponent 0, that is 2^-15 x 1.f, shifts by one.
    uint32_t m = (mantissa | 0x800000u) >> (1 - exponent);
    if (m & round_mask) m += 0x2000u;  // a carry into bit 10 gives the smallest normal
    return static_cast<uint16_t>(sign | (m >> 13));
  }
  // Below 2^-25 the magnitude rounds to zero, which keeps the sign.
  return sign;
}

}  // namespace

uint16_t float_to_half(float value) { return float_to_half_bits<false>(value); }
uint16_t float_to_half_up(float value) { return float_to_half_bits<true>(value); }
