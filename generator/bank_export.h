// Turns the filled sphere map into the contents of a sphere bank: header
// statistics, the four bank arrays (with the position jitter) and the bounding
// sphere. Every mode calls them in this order after its own map_init.
#pragma once

#include <cstdint>
#include <string>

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

// Statistics, arrays, bounding sphere and file, in that order: the bank of the
// filled map. False when the file was not written.
bool write_map_bank(const std::string& bank_file);
