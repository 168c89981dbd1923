// A two-dimensional formula applied to one coordinate pair of the point.
//
// A family's formula is written once, as a struct whose fields are the family's
// parameters and whose `operator()(double& a, double& b)` turns the old pair into
// the new one. `on_plane<Formula, Pair>` applies it to the pair of coordinates
// that `Pair` names; every other coordinate, w, the colour, the radius and the
// flags stay as they are. Each instantiation is a class of its own (the factory
// creates it, tests name it), e.g.
//   using tf_swirl_xz = on_plane<swirl_formula, pair_xz>;
#pragma once

#include <cstdint>

#include "generator/transforms/adder_support.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/ifs_point.h"
#include "generator/transforms/transform.h"

// The coordinate that plays a and the one that plays b.
template <double ifs_point::*A, double ifs_point::*B>
struct coordinate_pair {
  static constexpr double ifs_point::*a = A;
  static constexpr double ifs_point::*b = B;
};
// The three plane words of the script.
using pair_xy = coordinate_pair<&ifs_point::x, &ifs_point::y>;
using pair_xz = coordinate_pair<&ifs_point::x, &ifs_point::z>;
using pair_yz = coordinate_pair<&ifs_point::y, &ifs_point::z>;

template <typename Formula, typename Pair>
class on_plane final : public transform, public Formula {
 public:
  template <typename... Args>
  explicit on_plane(Args... args) : Formula{args...} {}
  uint32_t apply(ifs_point& p) override;
};

template <typename Formula, typename Pair>
uint32_t on_plane<Formula, Pair>::apply(ifs_point& p) {
  (*this)(p.*Pair::a, p.*Pair::b);
  return 0;
}

// Appends the form of the formula for plane 1, 2 or 3 (xy, xz, yz); any other
// plane number appends nothing. True when it appended.
template <typename Formula, typename... Args>
bool append_on_plane(xform& map, uint32_t plane, Args... args) {
  switch (plane) {
    case plane_xy: append<on_plane<Formula, pair_xy>>(map, args...); return true;
    case plane_xz: append<on_plane<Formula, pair_xz>>(map, args...); return true;
    case plane_yz: append<on_plane<Formula, pair_yz>>(map, args...); return true;
    default: return false;
  }
}

// A family with a space form and plane forms: plane 0 appends the space class
// `Space`, planes 1 to 3 the plane forms, any other plane number nothing.
template <typename Space, typename Formula, typename... Args>
void add_space_or_plane(xform& map, uint32_t plane, Args... args) {
  if (plane == plane_none) append<Space>(map, args...);
  else append_on_plane<Formula>(map, plane, args...);
}

// A family that exists only on planes: plane 0 appends nothing.
template <typename Formula, typename... Args>
void add_plane_only(xform& map, uint32_t plane, Args... args) {
  append_on_plane<Formula>(map, plane, args...);
}
