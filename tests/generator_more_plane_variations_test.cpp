// Plane forms of perspective, rectangles, rings, rings2, secant2, tangent,
// bipolar, elliptic, elliptic_kelbrin and splits against values from
// tests/tools/later_variations.py.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "generator/transforms/later_variations.h"
#include "generator/transforms/more_plane_variations.h"
#include "later_variation_cases_for_tests.h"

using namespace later_variation_tests;

// python3 tests/tools/later_variations.py more
TEST(more_plane_variations, PlaneFormsFollowTheFormulas) {
  // The plane word picks the coordinate that passes through: 1 keeps z, 2 keeps y and 3 keeps x,
  // and the other two act as the form's first and second inputs in that order. With word 0,
  // perspective and two-shift splits expect a false flag and an untouched point, while elliptic
  // changes all three. Tangent at (0.7, −1.3) fits sin 0.7 / cos(−1.3) ≈ 0.6442 / 0.2675 ≈ 2.408
  // and tan(−1.3) ≈ −3.602. Secant2 with parameter π at plane distance √(0.6² + 0.8²) = 1 fits
  // 1/cos π + 1 = 0.
  run_cases({
    {id_perspective, {0.6, 2.5}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5411196488088402, -0.8294098764516561, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.38883747397843, 0.31366246633038386, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7791938719168046, -1.3, 0.4134191486221987}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.8633241701800847, 0.35, -0.5592246544624169}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.44707433355978, 0.4134191486221987}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.29643793616501346, -0.5592246544624169}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.0, 2.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {1.5707963267948966, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.5, 0.0}, true, {2.0, 6.123233995736766e-17, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {1.5707963267948966, 1.0}, 3, 0x0139408DCBBF7A44ULL, 1, {9.0, 3.0, 1.0}, true, {9.0, 3.0, 1.0}, 0x0139408DCBBF7A44ULL},
    {id_perspective, {0.6, 2.5}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.8, -0.7999999999999996, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.3, 0.35, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.8, -1.3, 0.24999999999999994}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.3, 0.35, -1.2999999999999996}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3999999999999997, 0.24999999999999994}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {0.3, 0.7}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.5499999999999999, -1.2999999999999996}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {1.0, 1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.3, -0.3, 0.0}, true, {0.7, -0.7, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {1.0, 0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.3, -0.3, 0.0}, true, {0.7, -0.3, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {nan_v, 1e-300}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {1e-05, 0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {1e+300, nan_v, 0.0}, true, {1e+300, nan_v, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rectangles, {-0.4, 0.25}, 3, 0x0139408DCBBF7A44ULL, 1, {5.0, -7.3, 7.3}, true, {5.0, -7.500000000000001, 7.45}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {-0.9542364671020837, 0.5138196361318912, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {0.2982552439552736, -1.874747247718863, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.2467227767596324, -1.3, 0.38379098607053924}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.5456038177423611, 0.35, -1.5004104987914932}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.29681359436885846, -0.857461494843369}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.4838085109072103, 0.21166622352190448}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.0, 0.0}, true, {0.0, 0.7499600002999971, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 2, 0x0139408DCBBF7A44ULL, 1, {0.0, 4.0, 0.0}, true, {0.0, 4.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {300000.0, -400000.0, 1.0}, true, {-399995.999992, 299996.999994, 1.0}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.001}, 3, 0x0139408DCBBF7A44ULL, 1, {1.0, 1e+300, 2.0}, true, {1.0, nan_v, nan_v}, 0x0139408DCBBF7A44ULL},
    {id_rings, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {nan_v, 1.0, 2.0}, true, {nan_v, nan_v, 2.0}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.5138196361318911, -0.9542364671020834, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.8747472477188631, 0.29825524395527364, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.3837909860705393, -1.3, 0.24672277675963245}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.5004104987914937, 0.35, -0.5456038177423613}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.857461494843369, 0.29681359436885846}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.21166622352190445, -0.4838085109072102}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.0, 0.0}, true, {0.7499600002999969, 0.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.0}, 2, 0x0139408DCBBF7A44ULL, 1, {300000.0, 2.0, -400000.0}, true, {299996.99999399995, 2.0, -399995.999992}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.001}, 1, 0x0139408DCBBF7A44ULL, 1, {1e+300, 1.0, 0.0}, true, {nan_v, nan_v, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {nan_v}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_rings2, {0.5}, 3, 0x0139408DCBBF7A44ULL, 1, {1.0, nan_v, 0.5}, true, {1.0, nan_v, 0.5}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.23900393031574296, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, -0.25182379327547766, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 5.431652903658642}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.35, -0.49488713165908016}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, -0.43967938009280316}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {1.7}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.35, 10.597170225795438}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {0.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, 0.0, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {3.141592653589793}, 2, 0x0139408DCBBF7A44ULL, 1, {0.6, 5.0, 0.8}, true, {0.6, 5.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_secant2, {nan_v}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.3, 1.0}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {2.4083009654662737, -3.6021024479679786, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.8606769099870027, 0.36502849483042454, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7154420127006763, -1.3, 0.4830550656165784}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-1.1604544537502373, 0.35, -1.0296385570503641}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.0700886069815987, 0.4830550656165784}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.4921695210553615, -1.0296385570503641}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 0.0, 0.0}, true, {0.0, 0.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 1, 0x0139408DCBBF7A44ULL, 1, {1.5707963267948966, 0.0, 0.0}, true, {1.0, 0.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_tangent, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.5, 0.0, nan_v}, true, {0.5, 0.0, nan_v}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.15041505026792412, -0.36438477866948865, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.3011062582654017, 0.055657168671649486, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.3753303972906886, -1.3, 0.6047977086423563}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.2633311396727328, 0.35, -0.10918791143362949}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.466749585474709, 0.25133183275600474}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.13377808088633017, -0.5469066162732036}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.15041505026792412, 0.9356152213305113, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.3011062582654017, -0.6443428313283506, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.3753303972906886, -1.3, -0.09520229135764371}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.2633311396727328, 0.35, -0.8091879114336296}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.466749585474709, -0.4486681672439952}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {0.7}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.13377808088633017, 0.7530933837267965}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 1.0, 0.0}, true, {0.0, 0.5, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {1.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 1.0, 0.0}, true, {0.0, -0.5, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.5, 0.0, 0.0}, true, {0.3496991525660598, 1.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {}, 3, 0x0139408DCBBF7A44ULL, 1, {9.0, 1.0, 0.0}, true, {9.0, inf_v, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {3.5}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.2633311396727328, 0.35, 0.39081208856637045}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {-2.5}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.15041505026792412, 0.13561522133051135, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_bipolar, {nan_v}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.15041505026792412, nan_v, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.28545931198431457, -0.6072419316273278, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.9801699897457248, 0.7688192030439297, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.4894954850457611, -1.3, 0.2734706747639744}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.9056489888920772, 0.35, -0.8049430382588133}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.8694369543562537, 0.4745161231964406}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.1798489610357019, -0.39085906577732765}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.5, 0.0, 3.0}, true, {0.3743340836219976, -0.0, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 1, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.0, 0.0}, true, {1.0, -0.0, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 1, 0x0139408DCBBF7A44ULL, 1, {2.0, 0.0, 0.0}, true, {1.0, -0.6993983051321196, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.27397899912011753, -0.6072419316273278, 0.2734706747639744}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.22589425201212743, -0.7040760654270238, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.6917175492025652, 0.8337259754381828, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.29221112676595584, -1.3, 0.54162361480472}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-0.6418391369652272, 0.35, -0.8608697053784461}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -0.498625438872447, 0.6463888827874671}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.13620342361220392, -0.5714358892214925}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 0.0, 0.0}, true, {0.0, -0.4594110875630903, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.5, 0.0, 0.0}, true, {0.2224598166525001, -0.48402748305090937, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, 1.0, 0.0}, true, {0.0, 0.6052664492744668, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 2, 0x0139408DCBBF7A44ULL, 1, {0.97, 1.0, 0.2}, true, {0.4088960054091575, 1.0, 0.5589883635132227}, 0x0139408DCBBF7A44ULL},
    {id_elliptic_kelbrin, {}, 3, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.03, -0.01}, true, {1.0, 0.013503900448362575, -0.45951798367433805}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 1, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.95, 0.19999999999999996, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 1, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.45, -1.15, -0.8}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 2, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.95, -1.3, -1.05}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 2, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.45, 0.35, 0.7}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 3, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, true, {0.7, -1.55, -1.05}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.25, -1.5}, 3, 0x0139408DCBBF7A44ULL, 1, {-2.2, 0.35, -0.8}, true, {-2.2, 0.6, 0.7}, 0x0139408DCBBF7A44ULL},
    {id_splits, {1.0, 2.0}, 3, 0x0139408DCBBF7A44ULL, 1, {5.0, -1.0, 0.0}, true, {5.0, -2.0, 2.0}, 0x0139408DCBBF7A44ULL},
    {id_splits, {1.0, 2.0}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -1.3, 0.45}, false, {0.7, -1.3, 0.45}, 0x0139408DCBBF7A44ULL},
    {id_splits, {1.0, 2.0}, 1, 0x0139408DCBBF7A44ULL, 1, {nan_v, -0.0, 0.0}, true, {nan_v, 2.0, 0.0}, 0x0139408DCBBF7A44ULL},
  });
}

// One parameter set per plane form; bipolar is listed twice, so both the default shift and an
// explicit 0.7 are covered.
TEST(more_plane_variations, EveryPlaneClassKeepsTheRestOfThePoint) {
  expect_plane_forms_keep_the_rest({
      {id_perspective, {0.6, 2.5}}, {id_rectangles, {0.3, 0.7}}, {id_rings, {0.5}}, {id_rings2, {0.5}},
      {id_secant2, {1.7}}, {id_tangent, {}}, {id_bipolar, {}}, {id_bipolar, {0.7}}, {id_elliptic, {}},
      {id_elliptic_kelbrin, {}}, {id_splits, {0.25, -1.5}},
  });
}

// Four plane maps are built with different plane words. A reference dynamic_cast throws
// std::bad_cast if a plane word picked a class other than the one named.
TEST(more_plane_variations, AddersStoreTheirFields) {
  xform map;
  // Perspective takes the angle first and then the distance.
  ASSERT_TRUE(add_transform(map, id_perspective, {0.5, 3}, plane_xz));
  ASSERT_TRUE(add_transform(map, id_rings2, {0.5}, plane_yz));
  // At (0, 1) in the plane the table expects 0.5: half of atan2(2, 0) is π/4, and times 2/π that
  // is 0.5. At (1, 0) in the plane the ratio inside the logarithm has a zero denominator, so the
  // table expects infinity there.
  ASSERT_TRUE(add_transform(map, id_bipolar, {}, plane_xy));
  ASSERT_TRUE(add_transform(map, id_rectangles, {0.25, 4}, plane_xy));
  // Exactly four transforms, in call order, so index i holds the i-th call.
  ASSERT_EQ(map.transforms.size(), 4u);
  const auto& p = dynamic_cast<const tf_perspective_xz&>(*map.transforms[0]);
  EXPECT_EQ(p.angle, 0.5);
  EXPECT_EQ(p.dist, 3.0);
  // sin_angle and cos_dist are derived from angle and distance. The table row with angle π/2 and
  // distance 1 at (1, 0.5) fits a factor 1/(1 − 0.5·1) = 2: x becomes 1·1·2 = 2 and y becomes
  // cos(π/2)·1·0.5·2 ≈ 6.1e−17. The plane-3 row at y = 3, z = 1 makes 1 − 1·1 zero and expects the
  // point unchanged.
  EXPECT_EQ(p.sin_angle, std::sin(0.5));
  EXPECT_EQ(p.cos_dist, std::cos(0.5) * 3);
  const auto& r = dynamic_cast<const tf_rings2_yz&>(*map.transforms[1]);
  EXPECT_EQ(r.spacing, 0.5);
  // dx is the spacing squared plus 0.00001: 0.5² + 0.00001 = 0.25001. In the table the rings2 rows
  // give nearly the rings values with the two plane outputs swapped, differing only in the last
  // digits.
  EXPECT_EQ(r.dx, 0.25001);
  // With no parameter the shift is 0. In the table a shift lowers the second plane output by its
  // amount and wraps it by multiples of 2 back between −1 and 1. With shift 0.7, −0.364 − 0.7 =
  // −1.064 becomes 0.936; with −2.5, −0.364 + 2.5 = 2.136 becomes 0.136.
  EXPECT_EQ(dynamic_cast<const tf_bipolar_xy&>(*map.transforms[2]).shift, 0.0);
  const auto& q = dynamic_cast<const tf_rectangles_xy&>(*map.transforms[3]);
  // Sizes are stored in parameter order. The table rows fit (2·floor(v/size) + 1)·size − v: x =
  // 0.7 with size 0.3 gives 5·0.3 − 0.7 = 0.8, and y = −1.3 with size 0.7 gives −3·0.7 + 1.3 =
  // −0.8. A size of 0 leaves its coordinate as given.
  EXPECT_EQ(q.size_a, 0.25);
  EXPECT_EQ(q.size_b, 4.0);
}

// Each entry gives an id, parameters, a plane word and the expected type, with nullptr where no
// transform is expected. Elliptic with plane_none gives the space class. Tangent, two-shift splits
// and bipolar with a shift give nothing without a plane word, and three shifts give tf_splits even
// with plane_xy.
TEST(more_plane_variations, PlaneWordsChooseTheClass) {
  // The table's elliptic row at (2, 0) fits xmax = (√9 + √1)/2 = 2, a first output of
  // (2/π)·atan2(1, 0) = 1 and a second of −(2/π)·ln(2 + 1) ≈ −0.699. It is negative because y is
  // not above 0, which is also why (1, 0) gives −0.0.
  expect_created_classes({
      {id_elliptic, {}, plane_none, &typeid(tf_elliptic)}, {id_elliptic, {}, plane_yz, &typeid(tf_elliptic_yz)},
      {id_splits, {1, 2}, plane_none, nullptr}, {id_splits, {1, 2}, plane_xz, &typeid(tf_splits_xz)},
      {id_splits, {1, 2, 3}, plane_xy, &typeid(tf_splits)}, {id_tangent, {}, plane_none, nullptr},
      {id_elliptic_kelbrin, {}, plane_xy, &typeid(tf_elliptic_kelbrin_xy)},
      {id_secant2, {0}, plane_xz, &typeid(tf_secant2_xz)}, {id_rings, {0}, plane_yz, &typeid(tf_rings_yz)},
      {id_bipolar, {1}, plane_none, nullptr},
  });
  // Parameter counts outside a form's range are refused: bipolar takes at most one parameter,
  // perspective needs two, and splits needs more than one.
  xform map;
  EXPECT_FALSE(add_transform(map, id_bipolar, {1, 2}, plane_xy));
  EXPECT_FALSE(add_transform(map, id_perspective, {1}, plane_xy));
  // Accepted splits add a shift to a non-negative coordinate and subtract it from a negative one,
  // as in 0.7 + 0.25 = 0.95 and −1.3 − (−1.5) = 0.2. −0.0 counts as non-negative, so with shift 2
  // it becomes 2.0.
  EXPECT_FALSE(add_transform(map, id_splits, {1}, plane_xy));
}

// Near zero, the plain √(1 + v) − 1 loses digits to cancellation. The tolerance is absolute, so
// for 1e−9, whose result is about 5e−10, it pins only about the first six digits.
TEST(more_plane_variations, Sqrt1pm1UsesTheRationalFormNearZero) {
  // Inside (-1/16, 1/16) the rational form, outside the plain one; both agree
  // with sqrt(1 + v) - 1 to rounding.
  for (double v : {0.05, -0.05, 1e-9, 0.0625, -0.0625, 3.0}) EXPECT_NEAR(sqrt1pm1(v), std::sqrt(1 + v) - 1, 2e-16) << v;
  // 0.0625 is exactly 1/16. Bit-for-bit equality with the plain expression shows that the boundary
  // itself takes the plain branch.
  EXPECT_EQ(sqrt1pm1(0.0625), std::sqrt(0.0625 + 1) - 1);
  // A NaN argument must give a NaN result.
  EXPECT_TRUE(std::isnan(sqrt1pm1(nan_v)));
}
