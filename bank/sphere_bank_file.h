// The sphere bank file: the binary file of spheres grouped into cells that
// passes from ifs-generate to sphere-render.
//
// Layout (little-endian, no padding between parts), NC cells and NS spheres:
//   bank_header                       48 bytes
//   cell_record  x NC                 8 bytes each (half x, y, z, radius)
//   cell_end     x NC                 4 bytes each (running sphere count)
//   sphere records x NS               3 halves (dx, dy, dz) or 4 with the radius
//   extra records x NS                0 to 4 halves (red, green, blue; reflection)
// Cells are in ascending coarse-key order, spheres of a cell in fine-key order.
// A sphere lies at its decoded cell centre plus its decoded offsets.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "sphere bank files are little-endian and written as stored in memory");

// Bits of bank_header::flags.
constexpr uint32_t bank_has_reflection = 1u;
constexpr uint32_t bank_has_radius = 2u;
constexpr uint32_t bank_has_color = 4u;

struct bank_header {
  uint32_t cell_count;
  uint32_t sphere_count;
  float bound_center[3];     // centre of a sphere enclosing every cell
  float bound_radius;
  float default_color[3];    // colour of every sphere without has_color
  float default_reflection;  // reflection of every sphere without has_reflection
  uint32_t flags;
  float default_radius;      // radius of every sphere without has_radius
};
static_assert(sizeof(bank_header) == 48);

// Centre (rounded to nearest) and enclosing radius (rounded up) of one cell.
struct cell_record {
  uint16_t x, y, z, radius;
};
static_assert(sizeof(cell_record) == 8);

// One past the index of the cell's last sphere.
using cell_end = uint32_t;

// Halves per sphere record: dx, dy, dz, and the radius when the bank has radii.
constexpr uint32_t sphere_record_length(uint32_t flags) {
  return 3u + ((flags & bank_has_radius) ? 1u : 0u);
}
// Halves per extra record: red, green, blue when the bank has colours, then the
// reflection when it has reflections.
constexpr uint32_t extra_record_length(uint32_t flags) {
  return ((flags & bank_has_color) ? 3u : 0u) + ((flags & bank_has_reflection) ? 1u : 0u);
}
// Exact length in bytes of a bank file with this header.
constexpr uint64_t bank_file_size(const bank_header& header) {
  return 48u + 12u * static_cast<uint64_t>(header.cell_count) +
         2u * static_cast<uint64_t>(header.sphere_count) *
             (sphere_record_length(header.flags) + extra_record_length(header.flags));
}

// Writes a bank file. The sphere and extra arrays hold sphere_count records of
// the given lengths in halves; `extras` is read only when extra_length > 0. The
// new file takes the place of an older one only once it is whole: a failed
// write leaves the older file as it was. Returns false when the file cannot be
// created (one line on stderr names it and says why; nothing on stdout) or when
// a write or the close fails ("Error writing bank file <name>." on stdout).
bool write_bank(const std::string& file_name, const bank_header& header, uint32_t sphere_length,
                uint32_t extra_length, const cell_record* cells, const cell_end* cell_ends,
                const uint16_t* spheres, const uint16_t* extras);
