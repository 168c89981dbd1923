// An independent reader of sphere bank files for tests: it decodes the bytes
// from the file layout alone (its own little-endian and binary16 decoding) and
// checks the structure, so that banks can be verified without the program's own
// record types or conversions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_bank_reader {

// Little-endian: the loop starts at the most significant byte, offset + 3, so bytes 01 00 00 00
// give 1.
inline uint32_t u32_at(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return v;
}
inline float f32_at(const std::string& bytes, size_t offset) {
  const uint32_t bits = u32_at(bytes, offset);
  float f;
  // memcpy takes the IEEE bits as a float without breaking aliasing rules.
  std::memcpy(&f, &bits, 4);
  return f;
}
inline uint16_t u16_at(const std::string& bytes, size_t offset) {
  // Two bytes, low byte first.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}
// binary16 from its definition.
inline double half_at(const std::string& bytes, size_t offset) {
  const uint16_t h = u16_at(bytes, offset);
  const double sign = (h & 0x8000) ? -1.0 : 1.0;
  const int exponent = (h >> 10) & 0x1F, fraction = h & 0x3FF;
  // Exponent 31 is reserved for infinity, or for NaN when the fraction is nonzero.
  if (exponent == 31) return fraction ? NAN : sign * INFINITY;
  // Subnormal values are fraction × 2^-24, so fraction 1 gives 2^-24.
  if (exponent == 0) return sign * std::ldexp(fraction, -24);
  // Normal values are (1 + fraction/1024) × 2^(exponent - 15): exponent 15 with fraction 0 gives
  // 1024 × 2^-10 = 1.0.
  return sign * std::ldexp(1024 + fraction, exponent - 25);
}

struct cell {
  double x, y, z, radius;
  // One past the cell's last sphere index; ends are checked to rise strictly.
  uint32_t end;
};
struct sphere {
  double x, y, z;  // absolute position: decoded cell centre plus decoded offsets
  double dx, dy, dz;
  double radius;   // own radius, or the header's default
  double red, green, blue, reflection;
  // The index of the cell that holds the sphere.
  uint32_t cell;
};
struct bank {
  // Set only after every check passes. Otherwise problem names the first failed check, and the
  // arrays may be partly filled.
  bool ok = false;
  std::string problem;  // why the file is not a well-formed bank
  uint32_t cell_count = 0, sphere_count = 0, flags = 0;
  float bound_center[3] = {0, 0, 0}, bound_radius = 0;
  float default_color[3] = {0, 0, 0}, default_reflection = 0, default_radius = 0;
  std::vector<cell> cells;
  std::vector<sphere> spheres;
};

inline bank read_bank(const std::string& path) {
  bank b;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that stopped before the end of the file counts as unreadable.
  if (!in && !in.eof()) {
    b.problem = "cannot read " + path;
    return b;
  }
  // Every bank has a fixed 48-byte header.
  if (bytes.size() < 48) {
    b.problem = "shorter than a header";
    return b;
  }
  b.cell_count = u32_at(bytes, 0);
  b.sphere_count = u32_at(bytes, 4);
  for (int i = 0; i < 3; ++i) b.bound_center[i] = f32_at(bytes, 8 + 4 * i);
  b.bound_radius = f32_at(bytes, 20);
  for (int i = 0; i < 3; ++i) b.default_color[i] = f32_at(bytes, 24 + 4 * i);
  b.default_reflection = f32_at(bytes, 36);
  b.flags = u32_at(bytes, 40);
  b.default_radius = f32_at(bytes, 44);
  // Bit 0 marks per-sphere reflection, bit 1 per-sphere radius and bit 2 per-sphere colour.
  const bool has_reflection = b.flags & 1, has_radius = b.flags & 2, has_color = b.flags & 4;
  if (b.flags & ~7u) {
    b.problem = "unknown flag bits";
    return b;
  }
  // Widened to 64 bits so the size sum cannot overflow even for the largest 32-bit counts.
  const uint64_t nc = b.cell_count, ns = b.sphere_count;
  const uint64_t sphere_bytes = has_radius ? 8 : 6;
  const uint64_t extra_bytes = (has_color ? 6 : 0) + (has_reflection ? 2 : 0);
  // The layout is the header, then 8-byte cell records and 4-byte ends, the sphere records, and
  // then the extras. Two cells and three plain spheres give 48 + 24 + 18 = 90 bytes, and any
  // trailing byte fails.
  const uint64_t expected = 48 + 12 * nc + ns * (sphere_bytes + extra_bytes);
  if (bytes.size() != expected) {
    b.problem = "file is " + std::to_string(bytes.size()) + " bytes, header says " + std::to_string(expected);
    return b;
  }
  uint32_t previous_end = 0;
  for (uint64_t c = 0; c < nc; ++c) {
    // Cell records start at byte 48; their ends follow only after all nc records.
    const size_t at = 48 + 8 * c;
    cell cl{half_at(bytes, at), half_at(bytes, at + 2), half_at(bytes, at + 4), half_at(bytes, at + 6),
            u32_at(bytes, 48 + 8 * nc + 4 * c)};
    // Strictly rising ends mean every cell holds at least one sphere: ends 1, 3 pass, while 2, 1
    // fail at the second cell.
    if (cl.end <= previous_end) {
      b.problem = "cell " + std::to_string(c) + " holds no sphere or its end goes back";
      return b;
    }
    previous_end = cl.end;
    b.cells.push_back(cl);
  }
  // The last end must account for every sphere: ends 1, 2 with three spheres fail here.
  if (nc > 0 && previous_end != ns) {
    b.problem = "last cell end is not the sphere count";
    return b;
  }
  if (nc == 0 && ns != 0) {
    b.problem = "spheres without cells";
    return b;
  }
  // The extras block starts after all sphere records, not interleaved with them.
  const size_t spheres_at = 48 + 12 * nc, extras_at = spheres_at + sphere_bytes * ns;
  uint32_t c = 0;
  for (uint64_t s = 0; s < ns; ++s) {
    while (s >= b.cells[c].end) ++c;
    const size_t at = spheres_at + sphere_bytes * s, extra = extras_at + extra_bytes * s;
    sphere sp{};
    sp.cell = c;
    sp.dx = half_at(bytes, at);
    sp.dy = half_at(bytes, at + 2);
    sp.dz = half_at(bytes, at + 4);
    // Positions are stored as offsets from the owning cell's decoded centre.
    sp.x = b.cells[c].x + sp.dx;
    sp.y = b.cells[c].y + sp.dy;
    sp.z = b.cells[c].z + sp.dz;
    sp.radius = has_radius ? half_at(bytes, at + 6) : b.default_radius;
    sp.red = has_color ? half_at(bytes, extra) : b.default_color[0];
    sp.green = has_color ? half_at(bytes, extra + 2) : b.default_color[1];
    sp.blue = has_color ? half_at(bytes, extra + 4) : b.default_color[2];
    // When colour is present, reflection follows the colour's 6 bytes in the sphere's extra
    // record.
    sp.reflection = has_reflection ? half_at(bytes, extra + (has_color ? 6 : 0)) : b.default_reflection;
    b.spheres.push_back(sp);
  }
  b.ok = true;
  return b;
}

}  // namespace test_bank_reader
