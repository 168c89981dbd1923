// The classic flame variations as two-dimensional formulas on one coordinate
// pair (a, b): x-y, x-z or y-z. Each formula is written once and runs on the
// three planes through on_plane; the third coordinate and w are left alone.
// Angles are atan2(a, b), measured from the b axis.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/random.h"
#include "generator/transforms/plane_form.h"
#include "generator/transforms/xform.h"

namespace plane_variation_constants {
constexpr double pi = 3.141592653589793;
constexpr double inverse_pi = 0.3183098861837907;
// Keeps denominators away from 0 near the origin.
constexpr double eps = 1e-5;
inline double radius(double a, double b) { return std::sqrt(a * a + b * b); }
inline double cube(double v) { return v * v * v; }
}  // namespace plane_variation_constants

// Scales the swapped pair by q to the power a / q, then divides by q. At (0, 1), q is about 1 and
// the exponent is 0, so a becomes about 1 and b becomes 0.
struct power_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double q = radius(a, b) + eps, k = 1 / q;
    const double p = std::pow(q, k * a);
    // a is overwritten before b is computed, so b reads the saved value.
    const double old_a = a;
    a = k * b * p;
    b = k * old_a * p;
  }
};

struct sinusoidal_formula {
  void operator()(double& a, double& b) const {
    a = std::sin(a);
    b = std::sin(b);
  }
};

// Inverts through the unit circle: (2, 0) becomes about (0.5, 0). eps keeps the origin finite, and
// the origin maps to itself.
struct spherical_formula {
  void operator()(double& a, double& b) const {
    const double k = 1 / (a * a + b * b + plane_variation_constants::eps);
    a = a * k;
    b = b * k;
  }
};

struct swirl_formula {
  void operator()(double& a, double& b) const {
    // Both factors come from the squared radius of the old pair, taken before either coordinate
    // changes.
    const double sr = std::sin(a * a + b * b), cr = std::cos(a * a + b * b);
    const double old_a = a, old_b = b;
    a = old_a * sr - old_b * cr;
    b = old_a * cr + old_b * sr;
  }
};

// Gives (a squared minus b squared) / r and 2ab / r. For example, (1, 1) becomes about (0, 1.414).
struct horseshoe_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double k = 1 / (radius(a, b) + eps);
    const double old_a = a, old_b = b;
    a = (old_a - old_b) * (old_a + old_b) * k;
    b = old_a * 2 * old_b * k;
  }
};

// The angle from the b axis divided by pi lies in [-1, 1]. For example, (1, 0) has angle pi / 2,
// so it becomes (0.5, 0).
struct polar_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b), angle = std::atan2(a, b);
    a = angle * inverse_pi;
    b = r - 1;
  }
};

struct handkerchief_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b), angle = std::atan2(a, b);
    a = std::sin(r + angle) * r;
    b = std::cos(angle - r) * r;
  }
};

// The angle is multiplied by the radius before the sine and cosine, so the turn grows with
// distance from the origin.
struct heart_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b), t = std::atan2(a, b) * r;
    a = std::sin(t) * r;
    b = -(std::cos(t) * r);
  }
};

// g, the angle over pi, sets the new length; r times pi sets the direction.
struct disc_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b), g = std::atan2(a, b) * inverse_pi;
    const double d = r * pi;
    a = std::sin(d) * g;
    b = std::cos(d) * g;
  }
};

// k * b and k * old_a are about the cosine and sine of the angle from the b axis, shifted by the
// sine and cosine of q, then divided by q.
struct spiral_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double q = radius(a, b) + eps, k = 1 / q;
    const double old_a = a;
    a = (k * b + std::sin(q)) * k;
    b = (k * old_a - std::cos(q)) * k;
  }
};

struct hyperbolic_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double q = radius(a, b) + eps, k = 1 / q;
    a = k * a * k;
    b = k * b * q;
  }
};

// The old pair is reduced to about unit length, then each coordinate is scaled by the cosine or
// sine of q.
struct diamond_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double q = radius(a, b) + eps, k = 1 / q;
    a = std::cos(q) * (k * a);
    b = std::sin(q) * (k * b);
  }
};

// e1 and e2 are cubes of the sine and cosine of the angle shifted by r, in opposite directions.
// The new pair is their sum and difference times r.
struct ex_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b), angle = std::atan2(a, b);
    const double e1 = cube(std::sin(angle + r)), e2 = cube(std::cos(angle - r));
    a = (e2 + e1) * r;
    b = (e1 - e2) * r;
  }
};

// Takes one of the two square roots at random: one uniform draw per apply,
// before anything else. The branch stays a double (0, 1, or 2 when the draw
// rounds to exactly 1), so no conversion to an integer is involved.
struct julia_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    // For example, a draw of 0.7 gives n = 1, which adds pi to the half angle and picks the
    // opposite root.
    const double n = std::trunc(2 * rng_uniform());
    const double h = std::atan2(a, b) * 0.5 + n * pi;
    // The root halves the angle and takes the square root of the radius: (1, 0) has angle pi / 2,
    // so its roots lie at angle pi / 4 or 5 pi / 4.
    const double q = std::sqrt(radius(a, b));
    a = std::cos(h) * q;
    b = std::sin(h) * q;
  }
};

// Not less than 0 counts as non-negative: -0 does, a NaN does not.
struct bent_formula {
  void operator()(double& a, double& b) const {
    // Each coordinate is tested on its own: (-1, -1) becomes (-2, -0.5), and (1, -1) becomes (1,
    // -0.5).
    if (!(a >= 0)) a = a * 2;
    if (!(b >= 0)) b = b * 0.5;
  }
};

struct waves_formula {
  // The shift of a uses amp_a and period_a and reads the old b; the shift of b uses the b pair and
  // reads the old a. eps keeps a period of 0 from dividing by 0.
  double amp_a, amp_b, period_a, period_b;
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double old_a = a, old_b = b;
    a = old_a + amp_a * std::sin(old_b / (period_a * period_a + eps));
    b = old_b + amp_b * std::sin(old_a / (period_b * period_b + eps));
  }
};

struct fisheye_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    const double r = radius(a, b);
    // big_r is 2r / (r + 1), so the new length stays below 2. For example, (0, 1) has r = 1 and
    // becomes about (1, 0), with the coordinates swapped.
    const double big_r = (1 / (r + 1)) * 2 * r, k = 1 / (r + eps);
    const double old_a = a;
    a = k * b * big_r;
    b = k * old_a * big_r;
  }
};

struct popcorn_formula {
  double strength_a, strength_b;
  // Each coordinate is shifted by its own strength times sin(tan(3 times the other old
  // coordinate)).
  void operator()(double& a, double& b) const {
    const double old_a = a, old_b = b;
    a = old_a + strength_a * std::sin(std::tan(3 * old_b));
    b = old_b + strength_b * std::sin(std::tan(3 * old_a));
  }
};

struct exponential_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    // e to the power (a - 1) sets the length and pi times b sets the angle. For example, (1, 0)
    // becomes (1, 0).
    const double g = std::exp(a - 1);
    a = std::cos(pi * b) * g;
    b = std::sin(pi * b) * g;
  }
};

struct cosine_formula {
  void operator()(double& a, double& b) const {
    using namespace plane_variation_constants;
    // This is the complex cosine of pi times (a + i b), with a read as the real part.
    const double old_a = a, old_b = b;
    a = std::cosh(old_b) * std::cos(pi * old_a);
    b = -(std::sinh(old_b) * std::sin(pi * old_a));
  }
};

using tf_power_xy = on_plane<power_formula, pair_xy>;
using tf_power_xz = on_plane<power_formula, pair_xz>;
using tf_power_yz = on_plane<power_formula, pair_yz>;
using tf_sinusoidal_xy = on_plane<sinusoidal_formula, pair_xy>;
using tf_sinusoidal_xz = on_plane<sinusoidal_formula, pair_xz>;
using tf_sinusoidal_yz = on_plane<sinusoidal_formula, pair_yz>;
using tf_spherical_xy = on_plane<spherical_formula, pair_xy>;
using tf_spherical_xz = on_plane<spherical_formula, pair_xz>;
using tf_spherical_yz = on_plane<spherical_formula, pair_yz>;
using tf_swirl_xy = on_plane<swirl_formula, pair_xy>;
using tf_swirl_xz = on_plane<swirl_formula, pair_xz>;
using tf_swirl_yz = on_plane<swirl_formula, pair_yz>;
using tf_horseshoe_xy = on_plane<horseshoe_formula, pair_xy>;
using tf_horseshoe_xz = on_plane<horseshoe_formula, pair_xz>;
using tf_horseshoe_yz = on_plane<horseshoe_formula, pair_yz>;
using tf_polar_xy = on_plane<polar_formula, pair_xy>;
using tf_polar_xz = on_plane<polar_formula, pair_xz>;
using tf_polar_yz = on_plane<polar_formula, pair_yz>;
using tf_handkerchief_xy = on_plane<handkerchief_formula, pair_xy>;
using tf_handkerchief_xz = on_plane<handkerchief_formula, pair_xz>;
using tf_handkerchief_yz = on_plane<handkerchief_formula, pair_yz>;
using tf_heart_xy = on_plane<heart_formula, pair_xy>;
using tf_heart_xz = on_plane<heart_formula, pair_xz>;
using tf_heart_yz = on_plane<heart_formula, pair_yz>;
using tf_disc_xy = on_plane<disc_formula, pair_xy>;
using tf_disc_xz = on_plane<disc_formula, pair_xz>;
using tf_disc_yz = on_plane<disc_formula, pair_yz>;
using tf_spiral_xy = on_plane<spiral_formula, pair_xy>;
using tf_spiral_xz = on_plane<spiral_formula, pair_xz>;
using tf_spiral_yz = on_plane<spiral_formula, pair_yz>;
using tf_hyperbolic_xy = on_plane<hyperbolic_formula, pair_xy>;
using tf_hyperbolic_xz = on_plane<hyperbolic_formula, pair_xz>;
using tf_hyperbolic_yz = on_plane<hyperbolic_formula, pair_yz>;
using tf_diamond_xy = on_plane<diamond_formula, pair_xy>;
using tf_diamond_xz = on_plane<diamond_formula, pair_xz>;
using tf_diamond_yz = on_plane<diamond_formula, pair_yz>;
using tf_ex_xy = on_plane<ex_formula, pair_xy>;
using tf_ex_xz = on_plane<ex_formula, pair_xz>;
using tf_ex_yz = on_plane<ex_formula, pair_yz>;
using tf_julia_xy = on_plane<julia_formula, pair_xy>;
using tf_julia_xz = on_plane<julia_formula, pair_xz>;
using tf_julia_yz = on_plane<julia_formula, pair_yz>;
using tf_bent_xy = on_plane<bent_formula, pair_xy>;
using tf_bent_xz = on_plane<bent_formula, pair_xz>;
using tf_bent_yz = on_plane<bent_formula, pair_yz>;
using tf_waves_xy = on_plane<waves_formula, pair_xy>;
using tf_waves_xz = on_plane<waves_formula, pair_xz>;
using tf_waves_yz = on_plane<waves_formula, pair_yz>;
using tf_fisheye_xy = on_plane<fisheye_formula, pair_xy>;
using tf_fisheye_xz = on_plane<fisheye_formula, pair_xz>;
using tf_fisheye_yz = on_plane<fisheye_formula, pair_yz>;
using tf_popcorn_xy = on_plane<popcorn_formula, pair_xy>;
using tf_popcorn_xz = on_plane<popcorn_formula, pair_xz>;
using tf_popcorn_yz = on_plane<popcorn_formula, pair_yz>;
using tf_exponential_xy = on_plane<exponential_formula, pair_xy>;
using tf_exponential_xz = on_plane<exponential_formula, pair_xz>;
using tf_exponential_yz = on_plane<exponential_formula, pair_yz>;
using tf_cosine_xy = on_plane<cosine_formula, pair_xy>;
using tf_cosine_xz = on_plane<cosine_formula, pair_xz>;
using tf_cosine_yz = on_plane<cosine_formula, pair_yz>;

// The popcorn adder for one number: plane 0 makes the space form, a plane word
// the plane form with the number as both strengths.
void add_popcorn(xform& map, uint32_t plane, double strength);
