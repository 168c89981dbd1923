// Later flame variations on one coordinate plane (a, b) = (x, y), (x, z) or
// (y, z): ten deterministic families. Each formula is written once and applied
// through the plane-form template; cross also has a space form.
#pragma once

#include <cstdint>

#include "generator/transforms/plane_form.h"
#include "generator/transforms/xform.h"

struct blob_formula {
  // low and high bound the radius factor; waves sets how many times it swings in one turn of the
  // angle.
  double low, high, waves;
  // operator() is const, so one formula object serves every apply without change.
  void operator()(double& a, double& b) const;
};
struct bubble_formula {
  void operator()(double& a, double& b) const;
};
struct cross_formula {
  // Takes no parameters; the 1e-5 in its divisor is fixed.
  void operator()(double& a, double& b) const;
};
struct curl_formula {
  // c1 and c2 weigh the linear and square terms of the complex divisor.
  double c1, c2;
  void operator()(double& a, double& b) const;
};
// Only a changes; b passes through.
struct cylinder_formula {
  void operator()(double& a, double& b) const;
};
struct eyefish_formula {
  void operator()(double& a, double& b) const;
};
struct fan_formula {
  // pi times width squared sets the sector size; offset shifts where the sector boundaries fall.
  double width, offset;
  void operator()(double& a, double& b) const;
};
struct fan2_formula {
  // Has the same fields as fan_formula, but the angle near the origin is pinned to 0, and sine and
  // cosine swap roles.
  double width, offset;
  void operator()(double& a, double& b) const;
};
struct ngon_formula {
  // sides sets the segment count, and power the exponent on the radius divisor; corners and circle
  // weigh the edge term and the even term.
  double circle, corners, power, sides;
  void operator()(double& a, double& b) const;
};
struct pdj_formula {
  // pa to pd are the frequencies of the four sine and cosine terms. The new pair depends only on
  // the old pair.
  double pa, pb, pc, pd;
  void operator()(double& a, double& b) const;
};

using tf_blob_xy = on_plane<blob_formula, pair_xy>;
using tf_blob_xz = on_plane<blob_formula, pair_xz>;
using tf_blob_yz = on_plane<blob_formula, pair_yz>;
using tf_bubble_xy = on_plane<bubble_formula, pair_xy>;
using tf_bubble_xz = on_plane<bubble_formula, pair_xz>;
using tf_bubble_yz = on_plane<bubble_formula, pair_yz>;
using tf_cross_xy = on_plane<cross_formula, pair_xy>;
using tf_cross_xz = on_plane<cross_formula, pair_xz>;
using tf_cross_yz = on_plane<cross_formula, pair_yz>;
using tf_curl_xy = on_plane<curl_formula, pair_xy>;
using tf_curl_xz = on_plane<curl_formula, pair_xz>;
using tf_curl_yz = on_plane<curl_formula, pair_yz>;
using tf_cylinder_xy = on_plane<cylinder_formula, pair_xy>;
using tf_cylinder_xz = on_plane<cylinder_formula, pair_xz>;
using tf_cylinder_yz = on_plane<cylinder_formula, pair_yz>;
using tf_eyefish_xy = on_plane<eyefish_formula, pair_xy>;
using tf_eyefish_xz = on_plane<eyefish_formula, pair_xz>;
using tf_eyefish_yz = on_plane<eyefish_formula, pair_yz>;
using tf_fan_xy = on_plane<fan_formula, pair_xy>;
using tf_fan_xz = on_plane<fan_formula, pair_xz>;
using tf_fan_yz = on_plane<fan_formula, pair_yz>;
using tf_fan2_xy = on_plane<fan2_formula, pair_xy>;
using tf_fan2_xz = on_plane<fan2_formula, pair_xz>;
using tf_fan2_yz = on_plane<fan2_formula, pair_yz>;
using tf_ngon_xy = on_plane<ngon_formula, pair_xy>;
using tf_ngon_xz = on_plane<ngon_formula, pair_xz>;
using tf_ngon_yz = on_plane<ngon_formula, pair_yz>;
using tf_pdj_xy = on_plane<pdj_formula, pair_xy>;
using tf_pdj_xz = on_plane<pdj_formula, pair_xz>;
using tf_pdj_yz = on_plane<pdj_formula, pair_yz>;

// Adders: plane 1 to 3 append the plane form (no identity is skipped); plane 0
// appends the space form of cross and nothing for the others.
void add_blob(xform& map, uint32_t plane, double low, double high, double waves);
void add_bubble(xform& map, uint32_t plane);
void add_cross(xform& map, uint32_t plane);
void add_curl(xform& map, uint32_t plane, double c1, double c2);
void add_cylinder(xform& map, uint32_t plane);
void add_eyefish(xform& map, uint32_t plane);
void add_fan(xform& map, uint32_t plane, double width, double offset);
void add_fan2(xform& map, uint32_t plane, double width, double offset);
void add_ngon(xform& map, uint32_t plane, double circle, double corners, double power, double sides);
void add_pdj(xform& map, uint32_t plane, double pa, double pb, double pc, double pd);
