/*
 * Implements the post filters and builds one from a script kind word and its numbers. Each keep
 * computes a value from the point and passes it through the half-open in_range test; only the
 * stereographic filter changes the point. make_post_filter looks up the kind and count in a table
 * of makers, then in a table of per-kind count messages, and falls back to a message that lists
 * the kinds.
 */
#include "generator/transforms/post_filters.h"

#include <cmath>
#include <string_view>

// The sums are grouped in a fixed order; regrouping can change the last bit of the sum and so
// which points on a boundary plane pass.
bool pf_filter_plane3d::keep(ifs_point& p) { return in_range((p.y * b + p.x * a) + p.z * c, lo, hi); }

bool pf_filter_plane4d::keep(ifs_point& p) {
  return in_range((p.w * d + p.z * c) + (p.y * b + p.x * a), lo, hi);
}

bool pf_filter_radius3d::keep(ifs_point& p) {
  const double dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
  // Example: with the centre at the origin, the point (3, 4, 0) has distance 5, so it is kept for
  // lo = 5 and dropped for hi = 5.
  return in_range(std::sqrt((dy * dy + dx * dx) + dz * dz), lo, hi);
}

bool pf_filter_radius4d::keep(ifs_point& p) {
  const double dx = p.x - cx, dy = p.y - cy, dz = p.z - cz, dw = p.w - cw;
  return in_range(std::sqrt(((dy * dy + dx * dx) + dz * dz) + dw * dw), lo, hi);
}

bool pf_filter_stereographic::keep(ifs_point& p) {
  // At w = 1 the scale below would divide by zero; a NaN w would make every coordinate NaN.
  if (p.w == 1.0 || std::isnan(p.w)) return false;  // the pole, or no position at all
  // w = 0.5 gives s = 2 and doubles x, y and z; w itself is left unchanged.
  const double s = 1.0 / (1.0 - p.w);
  p.x = p.x * s;
  p.y = p.y * s;
  p.z = p.z * s;
  return true;
}

namespace {

using filter_maker = std::unique_ptr<posttransform> (*)(const std::vector<double>&);

// A maker takes the numbers in script order; the row's count guarantees the vector is long enough
// for the indices it reads.
struct filter_row {
  std::string_view kind;
  size_t count;
  filter_maker make;
};

// One row per kind and accepted count.
const filter_row filter_table[] = {
    {"x", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_x>(n[0], n[1]);
     }},
    {"y", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_y>(n[0], n[1]);
     }},
    {"z", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_z>(n[0], n[1]);
     }},
    {"w", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_w>(n[0], n[1]);
     }},
    {"plane", 5, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_plane3d>(n[0], n[1], n[2], n[3], n[4]);
     }},
    {"plane", 6, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_plane4d>(n[0], n[1], n[2], n[3], n[4], n[5]);
     }},
    {"radius3d", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       // The two-number form puts the centre at the origin and takes only lo and hi.
       return std::make_unique<pf_filter_radius3d>(0.0, 0.0, 0.0, n[0], n[1]);
     }},
    {"radius3d", 5, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_radius3d>(n[0], n[1], n[2], n[3], n[4]);
     }},
    {"radius4d", 2, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_radius4d>(0.0, 0.0, 0.0, 0.0, n[0], n[1]);
     }},
    {"radius4d", 6, [](const std::vector<double>& n) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_radius4d>(n[0], n[1], n[2], n[3], n[4], n[5]);
     }},
    {"stereographic", 0, [](const std::vector<double>&) -> std::unique_ptr<posttransform> {
       return std::make_unique<pf_filter_stereographic>();
     }},
};

// What a known kind with a wrong count says.
struct count_message {
  std::string_view kind;
  const char* message;
};
const count_message count_messages[] = {
    {"x", "post_filter x,... must be followed by 2 arguments."},
    {"y", "post_filter y,... must be followed by 2 arguments."},
    {"z", "post_filter z,... must be followed by 2 arguments."},
    {"w", "post_filter w,... must be followed by 2 arguments."},
    {"plane", "post_filter plane,... must be followed by either 5 or 6 arguments."},
    {"radius3d", "post_filter radius3d,... must be followed by either 2 or 5 arguments."},
    {"radius4d", "post_filter radius4d,... must be followed by either 2 or 6 arguments."},
    {"stereographic", "post_filter stereographic cannot have any more arguments."},
};

}  // namespace

std::unique_ptr<posttransform> make_post_filter(const std::string& kind, const std::vector<double>& numbers,
                                                std::string& error_text) {
  // The first row with the same kind and count wins, e.g. plane with 6 numbers makes the 4-D plane
  // filter with a, b, c, d, lo, hi.
  for (const filter_row& row : filter_table)
    if (row.kind == kind && row.count == numbers.size()) return row.make(numbers);
  // Reached only when no row fits: a known kind had the wrong count.
  for (const count_message& m : count_messages)
    if (m.kind == kind) {
      error_text = m.message;
      return nullptr;
    }
  error_text = "post_filter's first argument must be one of: x,y,z,w,plane,radius3d,radius4d,stereographic.";
  return nullptr;
}
