// The classic variations in space: every family on a few points against values
// computed outside the program (tests/tools/classic_variations_reference.py
// space), and the adders' choices.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "generator/transforms/classic_variations.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/transform_factory.h"
#include "variation_cases_for_tests.h"

namespace {

// Output of tests/tools/classic_variations_reference.py space.
const variation_case space_cases[] = {
    {id_power, 0, {0x1.4000000000000p+1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.044226006d0a9p-1, -0x1.2fa281ab29e1bp+0, 0x1.044226006d0a9p+1}, 0},
    {id_power, 0, {0x1.4000000000000p+1}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.70b9d36b8e79bp+0, 0x1.0c2a0e1fad6fcp-1, -0x1.4f3491a798cbbp-2}, 0},
    {id_power, 0, {0x1.4000000000000p+1}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.cd86398433a84p-5, 0x1.039b805a5d0eap+0, 0x1.5a24ab2326be3p-1}, 0},
    {id_power, 0, {0x1.4000000000000p+1}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.42a168aad7e5ap+0, -0x1.5d843163bf38dp+1, -0x1.ae2c8b8e75323p+0}, 0},
    {id_power, 0, {-0x1.8000000000000p-1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.4c1993be9c3d1p-3, -0x1.83732c5e60f1fp-2, 0x1.4c1993be9c3d2p-1}, 0},
    {id_power, 0, {-0x1.8000000000000p-1}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.9b39ae6433f7ep-1, 0x1.2b12ad6025cb8p-2, -0x1.75d758b82f3e7p-3}, 0},
    {id_power, 0, {-0x1.8000000000000p-1}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.645b9539a6100p-5, 0x1.90e707e0dad1fp-1, 0x1.0b44afeb3c8bfp-1}, 0},
    {id_power, 0, {-0x1.8000000000000p-1}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.027982e67bc7ap-2, -0x1.1803a3245b6dap-1, -0x1.58a203ddfa5f8p-2}, 0},
    {id_sinusoidal, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.2e9cd95baba33p-2, -0x1.49d6e694619b8p-1, 0x1.dd343a21a55c4p-1}, 0},
    {id_sinusoidal, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.c84c54c2d6338p-1, 0x1.8ec3ae92b676bp-2, -0x1.faaeed4f31577p-3}, 0},
    {id_sinusoidal, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.996dea2ff643cp-5, 0x1.91103985da841p-1, 0x1.2118d17a54159p-1}, 0},
    {id_sinusoidal, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.2118d17a54159p-1, -0x1.ed577f9c51e4bp-1, -0x1.6f494c2bffecdp-1}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.380159e14f6ffp-2, -0x1.8d00e692afd95p-1, 0x1.921fb54442d18p+0}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.921fb54442d18p+0, 0x1.a564ac0e73a34p-2, -0x1.02be9ce0b87cdp-2}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.99c5570328659p-5, 0x1.1ea93705fa172p+0, 0x1.4978fa3269ee1p-1}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.4978fa3269ee1p-1, -0x1.921fb54442d18p+0, -0x1.dac670561bb50p-1}, 0},
    {id_spherical, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.30282b42e15b8p-3, -0x1.62d987ce06eacp-2, 0x1.30282b42e15b8p-1}, 0},
    {id_spherical, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.8927f41e9a122p-1, 0x1.1dee82fefbb01p-2, -0x1.656a23beba9c1p-3}, 0},
    {id_spherical, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.5d5606b3f049fp-5, 0x1.8900c78a6e532p-1, 0x1.06008506f4377p-1}, 0},
    {id_spherical, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.c8cd2069b42d2p-3, -0x1.eede38728330fp-2, -0x1.3088c046781e2p-2}, 0},
    {id_swirl, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.145d4740f0be8p-5, -0x1.858b79b4388e4p-1, -0x1.3612edd32291bp+0}, 0},
    {id_swirl, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.25071ea3c9b5ap+0, 0x1.f4d1152cb3586p-3, 0x1.89197d55a92d2p-4}, 0},
    {id_swirl, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {-0x1.363fc101dc3efp-2, 0x1.b2a8af7d53645p-1, -0x1.1139730fde3b9p-1}, 0},
    {id_swirl, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.6e7801292794ap+0, -0x1.c20471ea9df00p-6, 0x1.c7273b6d5f8f8p-1}, 0},
    {id_horseshoe, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.203107e35b3e7p-2, -0x1.2e99e1e1ec9b3p-2, -0x1.e652bd4fa9f95p-1}, 0},
    {id_horseshoe, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.c12ae0b05bfeep-1, -0x1.7871f4630b45cp-1, 0x1.eae03b09e0e19p-1}, 0},
    {id_horseshoe, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {-0x1.7dd06e393d346p-1, 0x1.5470edc5a97edp-4, -0x1.5213b33b668a5p-2}, 0},
    {id_horseshoe, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.9f2fa4cab599fp-1, 0x1.e6fc36b405205p-1, -0x1.5da16259dc4bdp-3}, 0},
    {id_polar, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.7c069a943c37dp-2, 0x1.af60a084d53fcp-2, 0x1.b0263d2508e32p-2}, 0},
    {id_polar, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.c728bef349d42p-1, 0x1.93310fa3c9cb0p-3, -0x1.db9437ce39c5ep-1}, 0},
    {id_polar, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.ede90967bdb5ap-2, 0x1.533b7987130e0p-4, 0x1.e4e671a74c9f9p-2}, 0},
    {id_polar, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.4678b4f113baap-1, 0x1.47be1054ef030p-1, -0x1.68dfd7131067cp-1}, 0},
    {id_handkerchief, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.6f9f6dd074e8cp-2, -0x1.3557a94ac4f21p+0, 0x1.17b0a7ad096dap-1}, 0},
    {id_handkerchief, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.cb9d20046d40ep-1, -0x1.ed36cdf19c980p-6, -0x1.2ef016a2068e6p+0}, 0},
    {id_handkerchief, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.1eb0834c4acecp-1, 0x1.f75c33edd6d1dp-1, 0x1.2bb2088b27c73p-1}, 0},
    {id_handkerchief, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.2a3d929829bb3p-1, -0x1.701f471c0310dp+0, -0x1.c81996f5b95f6p-1}, 0},
    {id_heart, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.1a41f90726244p+0, -0x1.cb3004f0295adp-1, 0x1.923bebc662e80p-4}, 0},
    {id_heart, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.373f101bbdc3dp-3, 0x1.2feb38e226d6ep+0, 0x1.2ef319fc78e97p+0}, 0},
    {id_heart, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.0f66e2a2fd419p+0, -0x1.c3458df1566e2p-3, -0x1.5a7e305556d6ap-1}, 0},
    {id_heart, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.c589cbd61c783p-2, 0x1.94459c1f99717p+0, 0x1.f7d87032f5ce8p-1}, 0},
    {id_disc, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.7075b99f1ba0fp-2, 0x1.742bac623b5e2p-4, -0x1.a7377e43809b6p-4}, 0},
    {id_disc, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.07e734f64bfa7p-1, -0x1.72d7f77f8d14dp-1, 0x1.837b14a1855d6p-1}, 0},
    {id_disc, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {-0x1.fc41fa9c66ecdp-4, -0x1.dd493d5d51ce6p-2, -0x1.d49448753ab81p-2}, 0},
    {id_disc, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {0x1.2758d3a7bca8cp-1, -0x1.163c665724171p-2, -0x1.338e4b8bd0930p-2}, 0},
    {id_spiral, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.f2201a3d6ee1cp-1, -0x1.80c647c2ea37ep-1, 0x1.bb974e18c52fdp-1}, 0},
    {id_spiral, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.e6ba62dadfb30p-8, -0x1.41f6b155897cap-6, -0x1.2eb8613efebcfp-5}, 0},
    {id_spiral, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.bbe0b134c93cbp-1, 0x1.f4daf1792e399p-2, 0x1.c8ea95842a4a4p-1}, 0},
    {id_spiral, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {0x1.693480d73165fp-2, -0x1.05cf7e80f71d6p-1, 0x1.f078c41cb3bc7p-3}, 0},
    {id_hyperbolic, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.4b1cbd2f33babp-1, 0x1.1ea713ff0e9a4p-1, 0x1.5d7bca99b1e62p-1}, 0},
    {id_hyperbolic, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.2461766474293p-2, -0x1.1ff441d1aca4dp+0, -0x1.7b381244aed0cp-3}, 0},
    {id_hyperbolic, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.d81b5de43a030p-1, 0x1.ec0ca4f5c884ep-5, 0x1.d7339cfb5df9cp-1}, 0},
    {id_hyperbolic, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.1b700c3c701d0p-1, -0x1.5fe7304af632dp-1, -0x1.f378d5a4f190dp-2}, 0},
    {id_diamond, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.186d72b980591p-3, 0x1.8edf4b5f206f4p-2, 0x1.27fc95b3ab5b1p-3}, 0},
    {id_diamond, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.ff4d0477a5b91p-4, -0x1.bfece8519fc6ap-1, -0x1.4b94667c7f762p-4}, 0},
    {id_diamond, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.df5a1c2dc858bp-2, 0x1.915f8e719600ep-5, 0x1.de6eccca55e6bp-2}, 0},
    {id_diamond, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {0x1.019d99afe876fp-4, -0x1.ac15b64e0450ap-2, 0x1.c5f7f2ab087c2p-5}, 0},
    {id_ex, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.b37cde7a7d782p-1, 0x1.caf1a1df557bep-1, -0x1.523d4c0ea0097p+0}, 0},
    {id_ex, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.028f4bc9c7c11p-1, -0x1.028a4dc90a29ep-1, -0x1.e333c3ca7e46fp-1}, 0},
    {id_ex, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.eb99d8b21b667p-1, -0x1.5246ae249b9f7p-1, -0x1.56f5dc8566abcp-1}, 0},
    {id_ex, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.2dc81d920f948p+0, 0x1.0829a4062c1a7p+0, 0x1.ca0f1c2f15362p-2}, 0},
    {id_julia, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.fd9440efa21fbp-1, -0x1.5003b70121955p-1, 0x1.77a44cec0ab8dp-1}, 0},
    {id_julia, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.84bdbfbb1a4a5p-3, 0x1.13d205015fb26p+0, -0x1.16524ee51cd92p+0}, 0},
    {id_julia, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.830a4d8d509ebp-1, 0x1.6e22847d84658p-1, 0x1.68c027f644b39p-1}, 0},
    {id_julia, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {0x1.6164e6efe2effp-1, -0x1.14295844592c9p+0, -0x1.253d6895d3e90p+0}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.3333333333333p-2, -0x1.6666666666666p-2, 0x1.3333333333333p-1}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.199999999999ap+1, 0x1.999999999999ap-2, -0x1.0000000000000p-1}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.3333333333333p+0, -0x1.4cccccccccccdp-1, -0x1.999999999999ap-1}, 0},
    {id_waves, 0, {0x1.3333333333333p-2, 0x1.999999999999ap-1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.1260f677a1518p-5, -0x1.210205dd34da2p-1, 0x1.7c794a2c13e23p+0}, 0},
    {id_waves, 0, {0x1.3333333333333p-2, 0x1.999999999999ap-1}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.d9543d33d85c5p-1, 0x1.a7065e5e5fd1cp-4, -0x1.74f8b058d85fcp-2}, 0},
    {id_waves, 0, {0x1.3333333333333p-2, 0x1.999999999999ap-1}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.624025f4be98cp-2, 0x1.d8c9ad0b4a79ap-1, 0x1.af039951f11e3p-1}, 0},
    {id_waves, 0, {0x1.3333333333333p-2, 0x1.999999999999ap-1}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.bccd7e9e31d57p-1, -0x1.8ab4ffdc2bc25p+0, -0x1.15ae98c8296a2p+0}, 0},
    {id_fisheye, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.280b18d3a1680p-1, 0x1.fb80bcd882692p-3, 0x1.fb80bcd882692p-1}, 0},
    {id_fisheye, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.74e4dda1d6becp-2, -0x1.005d585f43a33p+0, -0x1.d21e150a4c6e7p-3}, 0},
    {id_fisheye, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.ba7a18f2f7766p-1, 0x1.8950162d4dbe9p-5, 0x1.26fc10a1fa4eep-1}, 0},
    {id_fisheye, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.f838192034a20p-1, -0x1.d16edc1dba6e2p-2, -0x1.3649e813d19ecp-1}, 0},
    {id_popcorn, 0, {0x1.999999999999ap-2}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.3d07f6dc96bc0p-5, -0x1.18d49c156ec85p+0, 0x1.999c910f42c00p-1}, 0},
    {id_popcorn, 0, {0x1.999999999999ap-2}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.2ade2bd9167b7p+0, 0x1.8a489b02623dep-1, 0x1.0be380ecfd788p-3}, 0},
    {id_popcorn, 0, {0x1.999999999999ap-2}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {-0x1.da22ef7c30d1dp-4, 0x1.62af9a1b94cfap-1, 0x1.0a48e16170d7ep-1}, 0},
    {id_popcorn, 0, {0x1.999999999999ap-2}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.270a25c4cbb5ap-2, -0x1.58a73a37404ccp+0, -0x1.2f7c66e8619c8p-1}, 0},
    {id_exponential, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {-0x1.2ae40989361e7p-2, -0x1.9b634a50e5d59p-2, -0x1.b7d2b545d21b8p-4}, 0},
    {id_exponential, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {0x1.35fe9335c0ddbp-5, 0x1.dd084a3b2ea7cp-4, -0x1.8d61cf74d7470p-2}, 0},
    {id_exponential, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {-0x1.78a3dbc4fe086p-2, 0x1.e982d831844acp-4, 0x1.b89a358c45ca8p-1}, 0},
    {id_exponential, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.e614659c64829p-4, 0x1.4e8400e442d76p-3, -0x1.e2c2926a2411bp-5}, 0},
    {id_cosine, 0, {}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.79bcf79d2fdd4p-1, 0x1.3a37d15efff8dp-1, 0x1.2e9cd95baba33p-2}, 0},
    {id_cosine, 0, {}, 88172645463325252ULL, {-0x1.199999999999ap+0, 0x1.999999999999ap-2, -0x1.0000000000000p-2}, {-0x1.07358de6d8fbfp+0, -0x1.03f396480f89fp-3, -0x1.c84c54c2d6338p-1}, 0},
    {id_cosine, 0, {}, 88172645463325252ULL, {0x1.999999999999ap-5, 0x1.ccccccccccccdp-1, 0x1.3333333333333p-1}, {0x1.6a5a7425e08e0p+0, -0x1.48df8709310b1p-3, 0x1.996dea2ff643cp-5}, 0},
    {id_cosine, 0, {}, 88172645463325252ULL, {-0x1.3333333333333p-1, -0x1.4cccccccccccdp+0, -0x1.999999999999ap-1}, {-0x1.37d4e04f97111p-1, -0x1.9d81871007af9p+0, -0x1.2118d17a54159p-1}, 0},
    // Edge points.
    {id_power, 0, {0x1.0000000000000p+1}, 88172645463325252ULL, {0x1.8000000000000p+1, 0x0.0p+0, 0x1.0000000000000p+2}, {0x1.dfffffffffffdp+3, 0x0.0p+0, 0x1.4000000000000p+4}, 0},
    {id_power, 0, {0x1.0000000000000p+1}, 88172645463325252ULL, {0x1.0624dd2f1a9fcp-10, 0x1.0624dd2f1a9fcp-9, 0x1.89374bc6a7efap-9}, {0x1.0624dd2f1a9fcp-10, 0x1.0624dd2f1a9fcp-9, 0x1.89374bc6a7efap-9}, 0},
    {id_power, 0, {0x1.0000000000000p+1}, 88172645463325252ULL, {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p-1}, {0x0.0p+0, 0x0.0p+0, -0x1.0000000000000p-2}, 0},
    {id_fisheye, 0, {}, 88172645463325252ULL, {0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.0000000000000p+1}, {0x1.0000000000000p+0, 0x1.0000000000000p-1, 0x1.0000000000000p+0}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {-0x1.0000000000000p+0, -0x1.0000000000000p+0, 0x1.0000000000000p+2}, {-0x1.0000000000000p+1, -0x1.0000000000000p-1, 0x1.0000000000000p+2}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {0x1.0000000000000p+0, -0x1.0000000000000p+1, 0x1.0000000000000p+2}, {0x1.0000000000000p+0, -0x1.0000000000000p+0, 0x1.0000000000000p+1}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {-0x1.0000000000000p+0, 0x1.0000000000000p+1, 0x1.0000000000000p+2}, {-0x1.0000000000000p+1, 0x1.0000000000000p+1, 0x1.0000000000000p+3}, 0},
    {id_bent, 0, {}, 88172645463325252ULL, {-0x0.0p+0, -0x1.0000000000000p+1, 0x1.0000000000000p+2}, {-0x0.0p+0, -0x1.0000000000000p+0, 0x1.0000000000000p+1}, 0},
    {id_julia, 0, {}, 88172645463325252ULL, {0x0.0p+0, 0x1.0000000000000p+2, 0x0.0p+0}, {0x1.6a09e667f3bcdp+0, 0x1.6a09e667f3bccp+0, 0x0.0p+0}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {0x1.0000000000000p+1, -0x1.8000000000000p+1, 0x1.0000000000000p-1}, {0x1.921fb54442d18p+0, -0x1.921fb54442d18p+0, 0x1.0c152382d7366p-1}, 0},
    {id_asinusoidal, 0, {}, 88172645463325252ULL, {NAN, 0x1.0000000000000p-2, -0x0.0p+0}, {-0x1.921fb54442d18p+0, 0x1.02be9ce0b87cdp-2, -0x0.0p+0}, 0},
    {id_cosine, 0, {}, 88172645463325252ULL, {0x1.0000000000000p-1, 0x0.0p+0, 0x1.c000000000000p+2}, {0x1.1a62633145c07p-54, -0x0.0p+0, 0x1.eaee8744b05f0p-2}, 0},
    {id_waves, 0, {0x0.0p+0, 0x1.0000000000000p+1}, 88172645463325252ULL, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, {0x1.3333333333333p-2, -0x1.6666666666666p-1, 0x1.3333333333333p+0}, 0},
};

}  // namespace

// Each row of space_cases gives an id, numbers for the transform, a generator seed, an input point
// and the expected point; check_variation_case gets the row index so a failing row can be
// identified. The last rows cover inputs at zero, negative zero, NaN and parameter values of zero.
TEST(classic_variations, SpaceFormsMatchTheReferenceValues) {
  int row = 0;
  for (const variation_case& c : space_cases) check_variation_case(c, row++);
  // Rows carry a seed for the shared generator, so it is reset afterwards, and later tests in the
  // same binary do not start from whatever state these rows left.
  rng_reset();
}

TEST(classic_variations, WithoutAPlaneWordTheSpaceClassIsCreated) {
  // Each entry gives an id, its numbers, a plane word and the class expected. For power and waves,
  // the entries with plane_xz and plane_yz expect the same class as plane_none.
  expect_created_classes({
      {id_power, {2}, plane_none, &typeid(tf_power)}, {id_power, {2}, plane_xz, &typeid(tf_power)},
      {id_sinusoidal, {}, plane_none, &typeid(tf_sinusoidal)}, {id_asinusoidal, {}, plane_none, &typeid(tf_asinusoidal)},
      {id_spherical, {}, plane_none, &typeid(tf_spherical)}, {id_swirl, {}, plane_none, &typeid(tf_swirl)},
      {id_horseshoe, {}, plane_none, &typeid(tf_horseshoe)}, {id_polar, {}, plane_none, &typeid(tf_polar)},
      {id_handkerchief, {}, plane_none, &typeid(tf_handkerchief)}, {id_heart, {}, plane_none, &typeid(tf_heart)},
      {id_disc, {}, plane_none, &typeid(tf_disc)}, {id_spiral, {}, plane_none, &typeid(tf_spiral)},
      {id_hyperbolic, {}, plane_none, &typeid(tf_hyperbolic)}, {id_diamond, {}, plane_none, &typeid(tf_diamond)},
      {id_ex, {}, plane_none, &typeid(tf_ex)}, {id_julia, {}, plane_none, &typeid(tf_julia)},
      {id_bent, {}, plane_none, &typeid(tf_bent)}, {id_waves, {1, 2}, plane_none, &typeid(tf_waves)},
      {id_waves, {1, 2}, plane_yz, &typeid(tf_waves)}, {id_fisheye, {}, plane_none, &typeid(tf_fisheye)},
      {id_popcorn, {0.5}, plane_none, &typeid(tf_popcorn)}, {id_exponential, {}, plane_none, &typeid(tf_exponential)},
      {id_cosine, {}, plane_none, &typeid(tf_cosine)},
  });
}

// The power adder skips an exponent of 1 or NaN but keeps 1.0000001 and -1. The waves adder
// decides only on its second number: 0, -0, NaN or one whose square underflows means nothing is
// appended, while a zero first number is kept. Popcorn with strength 0 is still appended.
TEST(classic_variations, AddersStoreTheirNumbersAndSkipTheIdentity) {
  const double nan = std::nan("");
  struct { uint32_t id; std::vector<double> numbers; bool appended; } cases[] = {
      {id_power, {1}, false}, {id_power, {nan}, false}, {id_power, {1.0000001}, true}, {id_power, {-1}, true},
      {id_waves, {0.3, 0}, false}, {id_waves, {0.3, -0.0}, false}, {id_waves, {0.3, nan}, false},
      {id_waves, {0.3, 1e-200}, false},  // the square is 0
      {id_waves, {0, 2}, true}, {id_popcorn, {0}, true},
  };
  for (auto& c : cases) {
    xform map;
    // Skipping the identity is not a rejection: add_transform reports success even when it appends
    // nothing.
    ASSERT_TRUE(add_transform(map, c.id, c.numbers, plane_none));
    // The failure message shows the first and last number, which are the only ones that differ
    // between the waves cases.
    EXPECT_EQ(map.transforms.size(), c.appended ? 1u : 0u) << c.id << " " << c.numbers[0] << ", " << c.numbers.back();
  }
  xform map;
  // Return values are ignored here; the checks below read back the fields stored in each appended
  // transform.
  add_transform(map, id_power, {2.5}, plane_none);
  add_transform(map, id_waves, {0.3, -3}, plane_none);
  add_transform(map, id_popcorn, {0.7}, plane_none);
  // dynamic_cast to a reference throws std::bad_cast if the class differs, and gtest reports that
  // as a failure of this test.
  EXPECT_EQ(dynamic_cast<tf_power&>(*map.transforms.at(0)).exponent, 2.5);
  EXPECT_EQ(dynamic_cast<tf_waves&>(*map.transforms.at(1)).amplitude, 0.3);
  // The second waves number is stored squared, so -3 becomes 9 and its sign is lost.
  EXPECT_EQ(dynamic_cast<tf_waves&>(*map.transforms.at(1)).wavelength_sq, 9.0);
  EXPECT_EQ(dynamic_cast<tf_popcorn&>(*map.transforms.at(2)).strength, 0.7);
}

TEST(classic_variations, AcceptedNumberCounts) {
  // Accepted counts: power 0 or 1, sinusoidal, asinusoidal and cosine 0 only, waves 2 or 4,
  // popcorn 1 or 2. Swirl with one number is refused.
  struct { uint32_t id; size_t count; bool accepted; } cases[] = {
      {id_power, 0, true}, {id_power, 1, true}, {id_power, 2, false}, {id_sinusoidal, 0, true},
      {id_sinusoidal, 1, false}, {id_asinusoidal, 0, true}, {id_asinusoidal, 1, false}, {id_swirl, 1, false},
      {id_cosine, 0, true}, {id_waves, 0, false}, {id_waves, 1, false}, {id_waves, 2, true}, {id_waves, 3, false},
      {id_waves, 4, true}, {id_waves, 5, false}, {id_popcorn, 0, false}, {id_popcorn, 1, true},
      {id_popcorn, 2, true}, {id_popcorn, 3, false},
  };
  for (auto& c : cases) {
    xform map;
    // Every number is 2.0, so only the count decides the result; the return value is checked, not
    // whether a transform was appended.
    EXPECT_EQ(add_transform(map, c.id, std::vector<double>(c.count, 2.0), plane_none), c.accepted)
        << c.id << " count " << c.count;
  }
}
