// Lines of a text point list: fields separated by blanks, tabs, commas or
// semicolons (runs of separators give no empty fields), each read as a number.
#pragma once

#include <cstdint>
#include <string>

#include "generator/transforms/ifs_point.h"

struct point_line {
  uint32_t field_count = 0;
  bool bad = false;   // a field without a number at its start, or not finite
  double values[7];   // the first seven fields
};

// Splits and converts one line (without its line end). A field reads as the
// longest number at its start (2.5abc reads 2.5).
point_line parse_point_line(const std::string& line);

// Stores the fields of a good line of 3 (x y z), 4 (x y z radius), 6 (x y z
// red green blue) or 7 (x y z radius red green blue) fields into the point; the
// fields a line does not give keep their values. False for any other count.
bool apply_point_line(const point_line& line, ifs_point& point);
