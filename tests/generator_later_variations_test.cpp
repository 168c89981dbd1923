// Space forms of the later variations against values from tests/tools/later_variations.py.
#include <gtest/gtest.h>

#include <typeinfo>

#include "generator/transforms/later_variations.h"
#include "later_variation_cases_for_tests.h"

using namespace later_variation_tests;

// python3 tests/tools/later_variations.py space
TEST(later_variations, SpaceFormsFollowTheFormulasAndTheDraws) {
  // Each row holds an id, its parameters, a plane word (0 in every row here), a starting 64-bit
  // word, a count, the input point, a flag, the expected point and the expected final word. Rows
  // with a false flag, such as julian with power 0.9 or NaN, expect the point and the word back
  // unchanged. Cross, elliptic and splits expect the word unchanged too. With power 2 and distance
  // 1, (4,0,0) has radius 4, and 4^(1/2) gives the expected 2. In the splits rows −0.0 takes the
  // non-negative side: −0.0 + 0.5 is 0.5, while −3 − 2 is −5.
  run_cases({
    {id_julian, {2.0, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {4.0, 0.0, 0.0}, true, {2.0, 0.0, 0.0}, 0x79690975FBDE15B0ULL},
    {id_julian, {2.0, 1.0}, 0, 0x0123456789ABCDEFULL, 1, {4.0, 0.0, 0.0}, true, {2.0, 0.0, 0.0}, 0x3F2800D6569E01B4ULL},
    {id_julian, {2.0, 1.0}, 0, 0x6A2B51650BC99DC4ULL, 1, {4.0, 0.0, 0.0}, true, {2.0, -4.898587196589413e-16, -4.898587196589413e-16}, 0xFFFFFFFFFFFFFFFFULL},
    {id_julian, {-2.7, 1.0}, 0, 0x9E3779B97F4A7C15ULL, 1, {0.3, -1.2, 0.8}, true, {-0.6494182564912897, -0.50705045255669, 0.4693006018548523}, 0xDC1B77AE0BF34DADULL},
    {id_julian, {3.9, 0.7}, 0, 0x0139408DCBBF7A44ULL, 1, {-0.5, 0.25, 2.0}, true, {-1.1717751625394683, 0.18255268857937373, 0.5072056129399745}, 0x79690975FBDE15B0ULL},
    {id_julian, {1.0, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {1.0, 0.0, 0.0}, true, {1.0, 0.0, 0.0}, 0x79690975FBDE15B0ULL},
    {id_julian, {-2.0, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {0.0, 0.0, 0.0}, true, {inf_v, nan_v, nan_v}, 0x79690975FBDE15B0ULL},
    {id_julian, {0.9, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {1.0, 2.0, 3.0}, false, {1.0, 2.0, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_julian, {nan_v, 1.0}, 0, 0x0139408DCBBF7A44ULL, 1, {1.0, 2.0, 3.0}, false, {1.0, 2.0, 3.0}, 0x0139408DCBBF7A44ULL},
    {id_julian, {1e+300, 1.0}, 0, 0x6A2B51650BC99DC4ULL, 1, {0.5, 0.5, 0.5}, true, {0.9999999999330188, 3.6572942381816225e-10, 3.6572942381816225e-10}, 0xFFFFFFFFFFFFFFFFULL},
    {id_julian, {-inf_v, 2.0}, 0, 0x6A2B51650BC99DC4ULL, 1, {0.5, -0.5, 0.25}, true, {1.0000000002679248, 3.65729913799367e-10, -2.1590260628129077e-10}, 0xFFFFFFFFFFFFFFFFULL},
    {id_julian, {-5000000000.0, 2.0}, 0, 0x0123456789ABCDEFULL, 1, {0.5, -0.5, 0.25}, true, {0.020706947878121572, -0.999785588436552, -0.9997855884485958}, 0x3F2800D6569E01B4ULL},
    {id_blur, {}, 0, 0x0139408DCBBF7A44ULL, 1, {5.0, 6.0, 7.0}, true, {0.24180831300554922, 0.40798324265522057, 0.43786290945695105}, 0x2FEF107A27529AD0ULL},
    {id_blur, {}, 0, 0xDEADBEEFCAFEF00DULL, 1, {5.0, 6.0, 7.0}, true, {-0.15570280068006298, -0.0008939276769659899, -0.15029933559763065}, 0xCAC48EE4ED2E13C9ULL},
    {id_preblur, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.5, -0.25, 1.0}, true, {0.47230418532797847, -0.2245548132893721, 0.8788007509191077}, 0xE77B20AEC4233F8EULL},
    {id_preblur, {}, 0, 0xDEADBEEFCAFEF00DULL, 8, {0.5, -0.25, 1.0}, true, {-0.7382850749209582, -1.807942390937708, 1.650418876724927}, 0xD746C44125CB98BEULL},
    {id_cross, {}, 0, 0x0139408DCBBF7A44ULL, 1, {1.0, 1.0, 0.0}, true, {316.2277660168379, 316.2277660168379, 0.0}, 0x0139408DCBBF7A44ULL},
    {id_cross, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.7, -0.2, 1.3}, true, {0.5645142933357976, -0.16128979809594218, 1.048383687623624}, 0x0139408DCBBF7A44ULL},
    {id_gaussian, {}, 0, 0x0139408DCBBF7A44ULL, 1, {1.0, 2.0, 3.0}, true, {0.30828924237547123, -0.05030069390479402, -0.05030069390479402}, 0x71DD0913271687B2ULL},
    {id_gaussian, {}, 0, 0xDEADBEEFCAFEF00DULL, 3, {1.0, 2.0, 3.0}, true, {-1.0346407303331722, 0.19383535518525855, 0.19383535518525855}, 0x1B99EF61D6524A33ULL},
    {id_elliptic, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.5, 0.0, 0.0}, true, {0.3743340836219976, -0.0, -0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.0, 1.0, 0.0}, true, {0.0, 0.4594110875630903, -0.0}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 0, 0x0139408DCBBF7A44ULL, 1, {0.3, -0.7, 1.2}, true, {0.11268795429963935, -0.3438241497701816, 0.5412970546736952}, 0x0139408DCBBF7A44ULL},
    {id_elliptic, {}, 0, 0x0139408DCBBF7A44ULL, 1, {-2.5, 0.1, -0.0}, true, {-0.9987889835502841, 0.8377262305699663, -0.8371539557056974}, 0x0139408DCBBF7A44ULL},
    {id_splits, {1.0, 2.0, 3.0}, 0, 0x0139408DCBBF7A44ULL, 1, {0.0, -1.0, 0.5}, true, {1.0, -3.0, 3.5}, 0x0139408DCBBF7A44ULL},
    {id_splits, {0.5, -0.5, 2.0}, 0, 0x0139408DCBBF7A44ULL, 1, {-0.0, nan_v, -3.0}, true, {0.5, nan_v, -5.0}, 0x0139408DCBBF7A44ULL},
    {id_splits, {1.0, 2.0, 3.0}, 1, 0x0139408DCBBF7A44ULL, 1, {0.0, -1.0, 0.5}, true, {1.0, -3.0, 3.5}, 0x0139408DCBBF7A44ULL},
  });
}

// The fields are read back through a reference dynamic_cast, which throws std::bad_cast if the
// stored object has another type.
TEST(later_variations, AddersStoreTheirFields) {
  xform map;
  // Power −2 with distance 1 should give inv_power 1/−2 = −0.5, exponent 1/(2·−2) = −0.25 and
  // abs_power |−2| = 2.
  ASSERT_TRUE(add_transform(map, id_julian, {-2, 1}, plane_none));
  // A fractional power below the 32-bit range: the expected abs_power of 2147483648 shows that the
  // .5 does not survive into the stored value.
  ASSERT_TRUE(add_transform(map, id_julian, {-2147483648.5, 3}, plane_none));
  // Three shifts with a plane word still yield the space class tf_splits, as the cast below
  // requires, so plane_yz does not pick a plane form here.
  ASSERT_TRUE(add_transform(map, id_splits, {1, 2, 3}, plane_yz));
  // Each accepted call here appends one transform in call order, which the index-based casts rely
  // on.
  ASSERT_EQ(map.transforms.size(), 3u);
  const auto& j = dynamic_cast<const tf_julian&>(*map.transforms[0]);
  EXPECT_EQ(j.inv_power, -0.5);
  EXPECT_EQ(j.exponent, -0.25);
  EXPECT_EQ(j.abs_power, 2.0);
  // The smallest 32-bit power: its absolute value needs no more than a double.
  EXPECT_EQ(dynamic_cast<const tf_julian&>(*map.transforms[1]).abs_power, 2147483648.0);
  const auto& s = dynamic_cast<const tf_splits&>(*map.transforms[2]);
  EXPECT_EQ(s.shift_x, 1.0);
  EXPECT_EQ(s.shift_y, 2.0);
  EXPECT_EQ(s.shift_z, 3.0);
}

// Building a preblur draws from the global generator, so the state is pinned to rng_start_value
// here and put back afterwards, keeping other tests' draws independent of this one.
TEST(later_variations, PreblurRingsTakeTheDrawsOfTheirConstruction) {
  const uint64_t saved = rng_state;
  rng_state = rng_start_value;
  xform map;
  ASSERT_TRUE(add_transform(map, id_preblur, {}, plane_none));
  ASSERT_TRUE(add_transform(map, id_preblur, {}, plane_none));
  // s replays the generator beside the code under test: one xorshift_step per ring entry, mapped
  // through rng_unit.
  uint64_t s = rng_start_value;
  // s is not reset between objects, so the second ring must continue the sequence where the first
  // ring ended rather than repeat it.
  for (int object = 0; object < 2; ++object) {
    const auto& t = dynamic_cast<const tf_preblur&>(*map.transforms[object]);
    EXPECT_EQ(t.ring_index, 0);
    for (double v : t.ring) {
      s = xorshift_step(s);
      EXPECT_EQ(v, rng_unit(s));
    }
  }
  // The global state must sit exactly at the last ring draw, so construction takes no draws beyond
  // the two rings.
  EXPECT_EQ(rng_state, s);
  rng_state = saved;
}

// The return value and the number of appended transforms are checked separately, because some
// calls are accepted yet append nothing.
TEST(later_variations, CountsAndPlaneWords) {
  // Every parameter is 2.0, so only the count matters. Julian takes exactly 2. Blur, preblur,
  // cross, gaussian and elliptic take none. Splits with 3 is accepted and with 4 refused. Splits
  // with 2 and no plane word is accepted but appends nothing, and so are the plain words 7 and 4.
  struct { uint32_t id; size_t count; uint32_t plane; bool accepted; size_t appended; } cases[] = {
      {id_julian, 2, plane_none, true, 1}, {id_julian, 1, plane_none, false, 0}, {id_julian, 3, plane_none, false, 0},
      {id_blur, 0, plane_none, true, 1}, {id_blur, 1, plane_none, false, 0},
      {id_preblur, 0, plane_none, true, 1}, {id_cross, 0, plane_none, true, 1}, {id_cross, 1, plane_none, false, 0},
      {id_gaussian, 0, plane_none, true, 1}, {id_elliptic, 0, plane_none, true, 1},
      {id_splits, 3, plane_none, true, 1}, {id_splits, 3, plane_xz, true, 1}, {id_splits, 4, plane_none, false, 0},
      {id_splits, 2, plane_none, true, 0}, {id_julian, 2, 7, true, 0}, {id_cross, 0, 4, true, 0},
  };
  for (auto& c : cases) {
    xform map;
    EXPECT_EQ(add_transform(map, c.id, std::vector<double>(c.count, 2.0), c.plane), c.accepted) << c.id;
    // Each refused row expects nothing appended, so a refused call leaves the map's size
    // unchanged.
    EXPECT_EQ(map.transforms.size(), c.appended) << c.id;
  }
}
