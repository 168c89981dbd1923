#include "generator/point_list.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view separators = " \t,;";

// Where a line's fields go: the field index of the radius and of red (green and
// blue follow it), -1 when the layout does not give it.
struct point_layout {
  uint32_t field_count;
  int radius;
  int red;
};

const point_layout layouts[] = {
    {3, -1, -1},
    {4, 3, -1},
    {6, -1, 3},
    {7, 3, 4},
};

// A number at the start of the field; a field without one, or whose value is
// beyond the double range or not finite, is bad. A value too small for a normal
// double is still a number (subnormal, or 0 below that), though strtod reports
// it as out of range as well.
bool read_field(const std::string& field, double& value) {
  const char* start = field.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  return end != start && std::isfinite(value);
}

}  // namespace

point_line parse_point_line(const std::string& line) {
  point_line parsed;
  size_t at = line.find_first_not_of(separators);
  while (at != std::string::npos) {
    const size_t end = line.find_first_of(separators, at);
    const std::string field = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    double value = 0.0;
    if (!read_field(field, value)) parsed.bad = true;
    if (parsed.field_count < 7) parsed.values[parsed.field_count] = value;
    ++parsed.field_count;
    at = end == std::string::npos ? end : line.find_first_not_of(separators, end);
  }
  return parsed;
}

bool apply_point_line(const point_line& line, ifs_point& point) {
  if (line.bad) return false;
  for (const point_layout& layout : layouts) {
    if (layout.field_count != line.field_count) continue;
    point.x = line.values[0];
    point.y = line.values[1];
    point.z = line.values[2];
    if (layout.radius >= 0) point.radius = static_cast<float>(line.values[layout.radius]);
    if (layout.red >= 0) {
      point.red = static_cast<float>(line.values[layout.red]);
      point.green = static_cast<float>(line.values[layout.red + 1]);
      point.blue = static_cast<float>(line.values[layout.red + 2]);
    }
    return true;
  }
  return false;
}
