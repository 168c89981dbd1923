// Grid points whose escape-time rays hit, from tests/tools/escape_reference.py
// (a model of the sampler written from its formulas alone): integer grid indexes
// (x, y, z) counted from -6 in steps of 1 / packing.
#pragma once

#include <array>
#include <vector>

struct escape_reference_grid {
  double packing;
  int frame;
  int values_per_axis;
  std::vector<std::array<int, 3>> hits;
};

inline const std::vector<escape_reference_grid>& escape_reference_grids() {
  static const std::vector<escape_reference_grid> grids = {
      // escape_reference.py 3 0 (the step 1/3 accumulates to 37 values, not 36)
      {3, 0, 37, {
        {16, 13, 13}, {16, 23, 13}, {16, 15, 15}, {16, 21, 15}, {18, 21, 15}, {16, 16, 16}, {16, 17, 16}, {16, 18, 16},
        {16, 19, 16}, {16, 20, 16}, {17, 15, 17}, {18, 16, 17}, {16, 17, 17}, {17, 17, 17}, {18, 17, 17}, {17, 18, 17},
        {16, 19, 17}, {17, 19, 17}, {18, 19, 17}, {18, 20, 17}, {17, 21, 17}, {15, 16, 18}, {16, 17, 18}, {17, 17, 18},
        {16, 18, 18}, {16, 19, 18}, {17, 19, 18}, {15, 20, 18}, {17, 15, 19}, {18, 16, 19}, {16, 17, 19}, {17, 17, 19},
        {18, 17, 19}, {17, 18, 19}, {16, 19, 19}, {17, 19, 19}, {18, 19, 19}, {18, 20, 19}, {17, 21, 19}, {16, 16, 20},
        {18, 16, 20}, {16, 17, 20}, {16, 18, 20}, {16, 19, 20}, {16, 20, 20}, {16, 15, 21}, {18, 15, 21}, {16, 21, 21},
        {18, 21, 21}, {16, 13, 23}, {16, 23, 23},
      }},
      // escape_reference.py 2 30
      {2, 30, 24, {
        {10, 14, 7}, {11, 13, 10}, {12, 9, 11}, {11, 10, 11}, {11, 11, 11}, {10, 12, 11}, {11, 12, 11}, {12, 7, 12},
        {11, 10, 12}, {11, 11, 12}, {12, 11, 12}, {11, 12, 12}, {11, 13, 12}, {10, 8, 13}, {12, 8, 13}, {11, 11, 13},
        {11, 12, 13}, {11, 13, 13}, {11, 14, 13}, {12, 8, 14}, {12, 10, 14}, {10, 14, 14},
      }},
  };
  return grids;
}
