/*
 * Writes a built bank as a text point list, one line per sphere, and maps outputformat words to
 * the four writers. find_text_export looks a word up in text_exports, and each export_ function
 * calls write_points with its radius and colour switches. write_points walks the cells in order
 * and adds each sphere's half-float offset to its cell centre. It falls back to the header's
 * default radius and colour when the bank stores none, and writes through replacing_file so the
 * file is committed only after every line succeeds.
 */
#include "generator/text_export.h"

#include <cstdio>
#include <iostream>

#include "bank/half_float.h"
#include "common/replacing_file.h"

namespace {

struct text_export_row {
  const char* format;
  text_export_writer write;
};

const text_export_row text_exports[] = {
    {"xyz", export_xyz},
    {"xyzw", export_xyzw},
    {"xyzrgb", export_xyzrgb},
    {"xyzwrgb", export_xyzwrgb},
};

bool write_points(const map_bank& bank, const std::string& bank_file, bool with_radius, bool with_color) {
  const std::string name = text_export_name(bank_file);
  // An older export of the same name stays until this one is complete.
  replacing_file out(name);
  std::FILE* file = out.file();
  if (!file) {
    std::cout << "Error opening file " << name << "\n";
    return false;
  }
  const bank_header& header = bank.header;
  const uint32_t sphere_length = sphere_record_length(header.flags);
  const uint32_t extra_length = extra_record_length(header.flags);
  const bool has_radius = header.flags & bank_has_radius, has_color = header.flags & bank_has_color;
  bool written = true;
  uint32_t sphere = 0;
  for (uint32_t c = 0; c < header.cell_count && written; ++c) {
    const cell_record& cell = bank.cells[c];
    const float centre[3] = {half_to_float(cell.x), half_to_float(cell.y), half_to_float(cell.z)};
    // sphere is not reset per cell: cell_ends[c] is the running end index, so cell c owns the
    // spheres from the previous cell's end up to it.
    for (; sphere < bank.cell_ends[c] && written; ++sphere) {
      // Widening to 64 bits before the multiply keeps the record offset from wrapping on large
      // banks.
      const uint16_t* record = &bank.spheres[uint64_t{sphere} * sphere_length];
      const float x = centre[0] + half_to_float(record[0]);
      const float y = centre[1] + half_to_float(record[1]);
      const float z = centre[2] + half_to_float(record[2]);
      const float radius = has_radius ? half_to_float(record[3]) : header.default_radius;
      const uint16_t* extra = has_color ? &bank.extras[uint64_t{sphere} * extra_length] : nullptr;
      const float red = extra ? half_to_float(extra[0]) : header.default_color[0];
      const float green = extra ? half_to_float(extra[1]) : header.default_color[1];
      const float blue = extra ? half_to_float(extra[2]) : header.default_color[2];
      // fprintf and fputc return a negative value on failure; each later write runs only if the
      // earlier ones succeeded, and a failure ends both loops.
      int result = std::fprintf(file, "%f %f %f", x, y, z);
      if (result >= 0 && with_radius) result = std::fprintf(file, " %f", radius);
      if (result >= 0 && with_color) result = std::fprintf(file, " %f %f %f", red, green, blue);
      if (result >= 0) result = std::fputc('\n', file);
      written = result >= 0;
    }
  }
  // On failure the partial output is thrown away, so an older export of the same name is left in
  // place.
  if (!written) out.discard();
  else written = out.commit();
  if (!written) std::cout << "Error writing file " << name << "\n";
  return written;
}

}  // namespace

std::string text_export_name(const std::string& bank_file) {
  if (bank_file.size() >= 3) {
    std::string name = bank_file.substr(0, bank_file.size() - 3) + "xyz";
    // "scene.xyz" would map to itself, so it falls through and becomes "scene.xyz.xyz"; "a.b"
    // gives "xyz".
    if (name != bank_file) return name;
  }
  return bank_file + ".xyz";
}

bool export_xyz(const map_bank& bank, const std::string& bank_file) {
  return write_points(bank, bank_file, false, false);
}
bool export_xyzw(const map_bank& bank, const std::string& bank_file) {
  return write_points(bank, bank_file, true, false);
}
bool export_xyzrgb(const map_bank& bank, const std::string& bank_file) {
  return write_points(bank, bank_file, false, true);
}
bool export_xyzwrgb(const map_bank& bank, const std::string& bank_file) {
  return write_points(bank, bank_file, true, true);
}

// Exact, case-sensitive match against the four table words.
text_export_writer find_text_export(const std::string& format) {
  for (const text_export_row& row : text_exports)
    if (format == row.format) return row.write;
  return nullptr;
}
