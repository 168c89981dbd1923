// The point that every transform changes.
#pragma once

#include <cstdint>

struct ifs_point {
  double x, y, z;
  float red, green, blue;
  float radius;
  float reflection;
  double w;
  float max_radius;
  bool draw;
};
