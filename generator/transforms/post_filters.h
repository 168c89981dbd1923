// Post filters: decide which drawn points become spheres. The chaos game asks each
// filter of the model's post_filter_list in turn about a copy of the walking
// point; the first that refuses drops the copy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "generator/transforms/transform.h"

// Half-open range: lo passes, hi does not, NaN never does.
inline bool in_range(double v, double lo, double hi) { return v >= lo && !(v >= hi); }

// A slab along one coordinate (x, y, z or w).
template <double ifs_point::*Axis>
class pf_filter_axis final : public posttransform {
 public:
  pf_filter_axis(double lo, double hi) : lo(lo), hi(hi) {}
  bool keep(ifs_point& p) override { return in_range(p.*Axis, lo, hi); }
  double lo, hi;
};
using pf_filter_x = pf_filter_axis<&ifs_point::x>;
using pf_filter_y = pf_filter_axis<&ifs_point::y>;
using pf_filter_z = pf_filter_axis<&ifs_point::z>;
using pf_filter_w = pf_filter_axis<&ifs_point::w>;

// Between two parallel planes a x + b y + c z = lo (kept) and = hi (dropped).
class pf_filter_plane3d final : public posttransform {
 public:
  pf_filter_plane3d(double a, double b, double c, double lo, double hi) : a(a), b(b), c(c), lo(lo), hi(hi) {}
  bool keep(ifs_point& p) override;
  double a, b, c, lo, hi;
};

class pf_filter_plane4d final : public posttransform {
 public:
  pf_filter_plane4d(double a, double b, double c, double d, double lo, double hi)
      : a(a), b(b), c(c), d(d), lo(lo), hi(hi) {}
  bool keep(ifs_point& p) override;
  double a, b, c, d, lo, hi;
};

// A spherical shell: the distance from the centre lies in [lo, hi).
class pf_filter_radius3d final : public posttransform {
 public:
  pf_filter_radius3d(double cx, double cy, double cz, double lo, double hi)
      : cx(cx), cy(cy), cz(cz), lo(lo), hi(hi) {}
  bool keep(ifs_point& p) override;
  double cx, cy, cz, lo, hi;
};

class pf_filter_radius4d final : public posttransform {
 public:
  pf_filter_radius4d(double cx, double cy, double cz, double cw, double lo, double hi)
      : cx(cx), cy(cy), cz(cz), cw(cw), lo(lo), hi(hi) {}
  bool keep(ifs_point& p) override;
  double cx, cy, cz, cw, lo, hi;
};

// Projects the fourth dimension away from the pole w = 1 (dropped).
class pf_filter_stereographic final : public posttransform {
 public:
  bool keep(ifs_point& p) override;
};

// The filter that a kind word (x, y, z, w, plane, radius3d, radius4d,
// stereographic) and its count of numbers select, with its fields filled in
// order; null with the message in error_text when the kind or count selects none.
std::unique_ptr<posttransform> make_post_filter(const std::string& kind, const std::vector<double>& numbers,
                                                std::string& error_text);
