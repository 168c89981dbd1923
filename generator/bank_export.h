// Turns the filled sphere map into the contents of a sphere bank: header
// statistics, the four bank arrays (with the position jitter) and the bounding
// sphere. Every mode calls them in this order after its own map_init.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/sphere_bank_file.h"

// Fills default_color, default_reflection, flags and default_radius from the
// spheres of the map; a map without spheres gives zeros.
void bank_statistics(bank_header& header);

// Fills the arrays, sized from the header and the flags beforehand; `extras` is
// not touched when the flags give no extra record. Advances the jitter sequence.
void export_map(cell_record* cells, cell_end* cell_ends, uint16_t* spheres, uint16_t* extras, uint32_t flags);

struct bound_sphere {
  float x, y, z, radius;
};
// The sphere around every cell of the decoded cell records.
bound_sphere bounding_sphere(const cell_record* cells, uint32_t cell_count);

// One step of the export's jitter generator: a value in [-0.5, 0.5].
float jitter_step(uint32_t& state);

// The bank of the filled map held in memory: header and the four arrays.
struct map_bank {
  bank_header header{};
  std::vector<cell_record> cells;
  std::vector<cell_end> cell_ends;
  std::vector<uint16_t> spheres;
  std::vector<uint16_t> extras;  // empty when the flags give no extra record
};
// Statistics, arrays and bounding sphere, in that order.
map_bank build_map_bank();
// Writes a built bank; false when the file was not written.
bool write_map_bank(const std::string& bank_file, const map_bank& bank);
// Builds the bank of the filled map and writes it.
bool write_map_bank(const std::string& bank_file);
