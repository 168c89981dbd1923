/*
 * Checks how the global sphere map is turned into bank arrays: cell records, cumulative cell ends,
 * half-precision sphere records and optional extras, plus the header statistics and bounding
 * sphere. Each test fills the shared sphere_map through map_init and insert_sample, then exports
 * in a fixed order. bank_statistics picks the flags that size the arrays, export_map fills them,
 * and bounding_sphere reads the exported cells. Expected positions are rebuilt independently from
 * grid keys and the jitter recurrence. The last test writes a filled bank and reads it back with
 * the test's own reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "bank_reader_for_tests.h"
#include "generator/bank_export.h"
#include "bank/half_float.h"
#include "bank/sphere_bank_file.h"
#include "generator/sphere_map.h"
#include "test_support.h"

namespace {

// Builds one drawable sample with grey 0.5 colour and zero reflection by default, so samples
// differ only in what a test passes.
ifs_point sample(double x, double y, double z, float radius, float red = 0.5f, float green = 0.5f,
                 float blue = 0.5f, float reflection = 0.0f) {
  ifs_point p{};
  p.x = x; p.y = y; p.z = z;
  p.red = red; p.green = green; p.blue = blue;
  p.radius = radius;
  p.reflection = reflection;
  p.draw = true;
  return p;
}

// The arrays and header of a bank, built the way the modes build them.
struct exported_bank {
  bank_header header{};
  std::vector<cell_record> cells;
  std::vector<cell_end> ends;
  std::vector<uint16_t> spheres, extras;
};

// Order matters. The record lengths come from header.flags, so bank_statistics must run before the
// resizes, and bounding_sphere must follow export_map because it reads the exported cells.
exported_bank export_current_map() {
  exported_bank b;
  b.header.cell_count = sphere_map.cell_count;
  b.header.sphere_count = sphere_map.sphere_count;
  bank_statistics(b.header);
  b.cells.resize(b.header.cell_count);
  b.ends.resize(b.header.cell_count);
  // The size_t braces make the product be computed in size_t.
  b.spheres.resize(sphere_record_length(b.header.flags) * size_t{b.header.sphere_count});
  b.extras.resize(extra_record_length(b.header.flags) * size_t{b.header.sphere_count});
  // Extras go in as null when the flags give no extra record, so an empty vector's pointer is
  // never passed.
  export_map(b.cells.data(), b.ends.data(), b.spheres.data(), b.extras.empty() ? nullptr : b.extras.data(),
             b.header.flags);
  const bound_sphere bound = bounding_sphere(b.cells.data(), b.header.cell_count);
  b.header.bound_center[0] = bound.x;
  b.header.bound_center[1] = bound.y;
  b.header.bound_center[2] = bound.z;
  b.header.bound_radius = bound.radius;
  return b;
}

// The jitter values from the generator's recurrence, computed here on their own.
std::vector<float> jitter_values(int count) {
  std::vector<float> values;
  // Runs the recurrence in 64 bits and reduces it modulo 2^32. It then keeps bits 16 to 30 and
  // scales that 15-bit value so each result lies between -0.5 and about +0.5.
  uint64_t s = 123456;
  for (int i = 0; i < count; ++i) {
    s = (s * 214013 + 2531011) % 4294967296ULL;
    values.push_back(static_cast<float>((s >> 16) & 0x7FFF) * 3.0518509e-5f - 0.5f);
  }
  return values;
}

// Clears the shared sphere_map before and after each test so no samples or jitter state carry
// over.
struct export_fixture : ::testing::Test {
  void SetUp() override { reset_sphere_map(); }
  void TearDown() override { reset_sphere_map(); }
};

// Offsets of sphere i of a one-sphere-per-cell bank whose position before the
// jitter was the grid point g, moved by `shift` per axis (x, y, z).
void expect_sphere_offsets(const exported_bank& b, size_t i, const float grid[3], const float shift[3],
                           const float centre[3]) {
  // Reads three halves per sphere, so it fits only banks whose flags give a three-half record.
  // Each offset is the jittered position minus the cell centre.
  for (int axis = 0; axis < 3; ++axis) {
    const float p = grid[axis] + shift[axis];
    EXPECT_EQ(b.spheres[3 * i + axis], float_to_half(p - centre[axis])) << "sphere " << i << " axis " << axis;
  }
}

}  // namespace

TEST(BankExport, JitterSequenceFromItsStartState) {
  uint32_t state = 123456;
  const auto expected = jitter_values(1000);
  // Exact equality: jitter_step must match the independent recurrence bit for bit over 1000 steps.
  for (float value : expected) ASSERT_EQ(jitter_step(state), value);
  // A sphere moves by (r + r) x A: about -0.391 A in z, +0.393 A in y, -0.380 A in x.
  EXPECT_NEAR(2 * expected[0], -0.391, 0.001);
  EXPECT_NEAR(2 * expected[1], 0.393, 0.001);
  EXPECT_NEAR(2 * expected[2], -0.380, 0.001);
}

TEST_F(export_fixture, SmallSpheresAreJitteredAndLargeOnesDrawNothing) {
  // Gives 200 grid points per unit and coarse cells at 200 x 0.077 = 15.4 per unit, with no
  // distortion. x = 0.1 gives cell key nearbyint(1.54) = 2 and x = 0.2 gives nearbyint(3.08) = 3,
  // so there are two cells.
  map_init(200, 0.077, 0);
  // Two cells: first a sphere of radius 0.005 (not jittered), then one of 0.001.
  insert_sample(sample(0.1, 0.0, 0.0, 0.005f), 0);
  insert_sample(sample(0.2, 0.0, 0.0, 0.001f), 0);
  const exported_bank b = export_current_map();
  ASSERT_EQ(b.header.cell_count, 2u);
  ASSERT_EQ(b.header.flags, bank_has_radius);
  const auto r = jitter_values(3);
  // Here 0.005 - 0.001 = 0.004.
  const float amplitude = static_cast<float>(1.0 / 200) - 0.001f;
  // Cell keys 2 and 3 on x: centres 2 / 15.4 and 3 / 15.4; grid points 20 / 200 and 40 / 200.
  const float centre_a[3] = {static_cast<float>(2 * (1.0 / 15.4)), 0, 0};
  const float centre_b[3] = {static_cast<float>(3 * (1.0 / 15.4)), 0, 0};
  const float grid_a[3] = {static_cast<float>(20 * (1.0 / 200)), 0, 0};
  const float grid_b[3] = {static_cast<float>(40 * (1.0 / 200)), 0, 0};
  // Draws are used in z, y, x order: the first draw moves z and the third moves x.
  const float moved[3] = {(r[2] + r[2]) * amplitude, (r[1] + r[1]) * amplitude, (r[0] + r[0]) * amplitude};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(b.spheres[axis], float_to_half(grid_a[axis] - centre_a[axis]));
    // The radius flag makes each record four halves, so sphere 1 starts at index 4, and its fourth
    // half holds the radius.
    EXPECT_EQ(b.spheres[4 + axis], float_to_half((grid_b[axis] + moved[axis]) - centre_b[axis]));
  }
  EXPECT_EQ(b.spheres[3], float_to_half(0.005f));
  EXPECT_EQ(b.spheres[7], float_to_half(0.001f));
  // The state moved exactly three steps, so the radius 0.005 sphere used no draws.
  EXPECT_EQ(sphere_map.jitter_lcg_state, [] { uint32_t s = 123456; for (int i = 0; i < 3; ++i) jitter_step(s); return s; }());
  EXPECT_EQ(b.cells[0].x, float_to_half(centre_a[0]));
  // Ends are cumulative sphere counts: one sphere per cell gives 1, then 2.
  EXPECT_EQ(b.ends[0], 1u);
  EXPECT_EQ(b.ends[1], 2u);
}

TEST_F(export_fixture, DistortionJittersEverySphere) {
  // A distortion of 0.01 moves both spheres even at radius 1, each taking three draws.
  map_init(200, 0.077, 0.01);
  insert_sample(sample(0.1, 0.0, 0.0, 1.0f), 0);
  insert_sample(sample(0.2, 0.0, 0.0, 1.0f), 0);
  const exported_bank b = export_current_map();
  // Equal radii, colours and reflections set no flag, so two three-half records make six halves.
  ASSERT_EQ(b.header.flags, 0u);
  ASSERT_EQ(b.spheres.size(), 6u);
  const auto r = jitter_values(6);
  const float centre_a[3] = {static_cast<float>(2 * (1.0 / 15.4)), 0, 0};
  const float centre_b[3] = {static_cast<float>(3 * (1.0 / 15.4)), 0, 0};
  const float grid_a[3] = {static_cast<float>(20 * (1.0 / 200)), 0, 0};
  const float grid_b[3] = {static_cast<float>(40 * (1.0 / 200)), 0, 0};
  const float shift_a[3] = {(r[2] + r[2]) * 0.01f, (r[1] + r[1]) * 0.01f, (r[0] + r[0]) * 0.01f};
  const float shift_b[3] = {(r[5] + r[5]) * 0.01f, (r[4] + r[4]) * 0.01f, (r[3] + r[3]) * 0.01f};
  expect_sphere_offsets(b, 0, grid_a, shift_a, centre_a);
  expect_sphere_offsets(b, 1, grid_b, shift_b, centre_b);
  // Each cell radius encloses its sphere: distance from the centre plus the radius, rounded up.
  const float dx = centre_a[0] - (grid_a[0] + shift_a[0]), dy = -shift_a[1], dz = -shift_a[2];
  // float_to_half_up rounds up so the stored radius never falls below distance plus radius.
  EXPECT_EQ(b.cells[0].radius, float_to_half_up(std::sqrt(dx * dx + dy * dy + dz * dz) + 1.0f));
}

TEST_F(export_fixture, HeaderStatisticsAndFlags) {
  struct case_row {
    std::vector<ifs_point> samples;
    uint32_t flags;
  } cases[] = {
      // Colours 0.02 apart in red only stay one colour; 0.04 apart do not.
      {{sample(0.1, 0, 0, 0.01f, 0.5f, 0.5f, 0.5f), sample(0.2, 0, 0, 0.01f, 0.52f, 0.5f, 0.5f)}, 0},
      {{sample(0.1, 0, 0, 0.01f, 0.5f, 0.5f, 0.5f), sample(0.2, 0, 0, 0.01f, 0.54f, 0.5f, 0.5f)}, bank_has_color},
      {{sample(0.1, 0, 0, 0.01f), sample(0.2, 0, 0, 0.02f)}, bank_has_radius},
      {{sample(0.1, 0, 0, 0.01f, 0.5f, 0.5f, 0.5f, 0.3f), sample(0.2, 0, 0, 0.01f)}, bank_has_reflection},
      {{sample(0.1, 0, 0, 0.01f, 0.5f, 0.5f, 0.5f, NAN), sample(0.2, 0, 0, 0.01f)}, 0},  // NaN never differs
      {{sample(0.1, 0, 0, 0.01f, 0.1f, 0.2f, 0.3f, 0.5f)}, 0},
  };
  for (const auto& c : cases) {
    map_init(200, 0.077, 0);
    for (const auto& p : c.samples) insert_sample(p, 0);
    bank_header header{};
    bank_statistics(header);
    EXPECT_EQ(header.flags, c.flags);
    const ifs_point& first = c.samples[0];
    // Defaults are taken from the row's first sample.
    EXPECT_EQ(header.default_color[0], 1.0f * first.red);
    EXPECT_EQ(header.default_color[2], 1.0f * first.blue);
    EXPECT_EQ(header.default_radius, first.radius);
    // NaN is unequal to itself, so a NaN default passes only when the first reflection is NaN too.
    EXPECT_TRUE(header.default_reflection == first.reflection ||
                (std::isnan(header.default_reflection) && std::isnan(first.reflection)));
  }
  // The reference colour is the first sphere's mean colour: one reciprocal, three products.
  map_init(200, 0.077, 0);
  // These three samples share one point and merge into one sphere whose mean colour becomes the
  // default.
  insert_sample(sample(0.1, 0, 0, 0.01f, 0.1f, 0.2f, 0.3f), 0);
  insert_sample(sample(0.1, 0, 0, 0.01f, 0.2f, 0.3f, 0.4f), 0);
  insert_sample(sample(0.1, 0, 0, 0.01f, 0.9f, 0.3f, 0.2f), 0);
  bank_header header{};
  bank_statistics(header);
  // EXPECT_EQ compares floats exactly, so the sum order and the reciprocal-then-multiply must
  // match the computation. Dividing by 3 could differ in the last bit.
  const float inverse = 1.0f / 3.0f;
  EXPECT_EQ(header.default_color[0], inverse * ((0.1f + 0.2f) + 0.9f));
  EXPECT_EQ(header.default_color[1], inverse * ((0.2f + 0.3f) + 0.3f));
}

TEST_F(export_fixture, EmptyMapGivesAZeroHeader) {
  map_init(200, 0.077, 0);
  const exported_bank b = export_current_map();
  // The header is compared as 48 raw bytes, so every field must be zero for an empty map.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.header), 48), std::string(48, '\0'));
  // Without a map at all (after map_free) the export leaves everything alone.
  map_free();
  bank_header header{};
  bank_statistics(header);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header), 48), std::string(48, '\0'));
  export_map(nullptr, nullptr, nullptr, nullptr, 0);
  const bound_sphere none = bounding_sphere(nullptr, 0);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.radius, 0.0f);
}

TEST(BankExport, BoundingSphereOfCells) {
  const cell_record cells[3] = {
      {float_to_half(-1.0f), float_to_half(0.0f), float_to_half(0.0f), float_to_half(0.5f)},
      {float_to_half(3.0f), float_to_half(2.0f), float_to_half(0.0f), float_to_half(0.25f)},
      {float_to_half(1.0f), float_to_half(-2.0f), float_to_half(1.0f), float_to_half(2.0f)},
  };
  const bound_sphere b = bounding_sphere(cells, 3);
  // The centre is the midpoint of the extremes on each axis: x from -1 to 3 gives 1, y from -2 to
  // 2 gives 0, and z from 0 to 1 gives 0.5. All these values are exact in half precision.
  EXPECT_EQ(b.x, 1.0f);
  EXPECT_EQ(b.y, 0.0f);
  EXPECT_EQ(b.z, 0.5f);
  // Largest of sqrt(4 + 0 + 0.25) + 0.5, sqrt(4 + 4 + 0.25) + 0.25, sqrt(0 + 4 + 0.25) + 2.
  EXPECT_EQ(b.radius, std::sqrt(4.0f + 0.0f + 0.25f) + 2.0f);
}

// A filled map written by write_bank and read back with the test's own reader.
TEST_F(export_fixture, WrittenBankReadsBackWithHeaderCellsOrderAndPositions) {
  // The varied run changes colour, radius and reflection between samples and expects all flag bits
  // (7). The uniform run expects 0.
  struct variant { bool varied; uint32_t flags; };
  for (const variant v : {variant{true, 7}, variant{false, 0}}) {
    map_init(200, 0.077, 0);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Expected spheres by (cx, cy, cz, fx, fy, fz): sample count and colour sums.
    struct expected_sphere { double count = 0, red = 0, green = 0, blue = 0; };
    std::map<std::tuple<int, int, int, int, int, int>, expected_sphere> expected;
    // Coordinates snap to steps of 1/20 in x and y and 1/4 in z, so many of the 20000 samples
    // share a sphere.
    for (int i = 0; i < 20000; ++i) {
      // Points on a few clusters so that spheres receive several samples.
      const double x = std::round(coordinate(random) * 20) / 20, y = std::round(coordinate(random) * 20) / 20,
                   z = std::round(coordinate(random) * 4) / 4;
      const float red = v.varied ? unit(random) : 0.25f;
      const float radius = v.varied ? 0.001f + 0.001f * (i % 3) : 0.002f;
      insert_sample(sample(x, y, z, radius, red, 0.5f, 0.75f, v.varied ? 0.5f * (i % 2) : 0.0f), 0);
      int keys[6];
      const double xyz[3] = {x, y, z};
      for (int a = 0; a < 3; ++a) {
        // The fine key is the index at 200 per unit, taken relative to 13 times the coarse key.
        // For x = 0.1 that is coarse 2 and fine 20 - 26 = -6.
        keys[a] = static_cast<int>(std::nearbyint(xyz[a] * (200 * 0.077)));
        keys[3 + a] = static_cast<int>(std::nearbyint(xyz[a] * 200)) - 13 * keys[a];
      }
      // std::map orders the tuples lexicographically, so iteration gives ascending coarse keys,
      // then fine keys.
      auto& e = expected[{keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]}];
      e.count += 1;
      e.red += red;
      e.green += 0.5;
      e.blue += 0.75;
    }
    const exported_bank b = export_current_map();
    temp_folder folder;
    const std::string file = folder.file("filled.bank");
    ASSERT_TRUE(write_bank(file, b.header, sphere_record_length(b.header.flags), extra_record_length(b.header.flags),
                           b.cells.data(), b.ends.data(), b.spheres.data(), b.extras.empty() ? nullptr : b.extras.data()));

    const test_bank_reader::bank bank = test_bank_reader::read_bank(file);
    ASSERT_TRUE(bank.ok) << bank.problem;
    EXPECT_EQ(bank.flags, v.flags);
    ASSERT_EQ(bank.sphere_count, expected.size());
    // Cells: one per distinct coarse key, in ascending key order, with their sphere counts.
    std::vector<std::tuple<int, int, int>> cell_keys;
    // Mirrors the bank's cumulative ends: a new cell starts at the previous total, and each of its
    // spheres adds one.
    std::vector<uint32_t> cell_ends;
    for (const auto& [keys, e] : expected) {
      const auto cell = std::make_tuple(std::get<0>(keys), std::get<1>(keys), std::get<2>(keys));
      if (cell_keys.empty() || cell_keys.back() != cell) {
        cell_keys.push_back(cell);
        cell_ends.push_back(cell_ends.empty() ? 0 : cell_ends.back());
      }
      ++cell_ends.back();
    }
    ASSERT_EQ(bank.cell_count, cell_keys.size());
    const double coarse = 200 * 0.077;
    for (size_t c = 0; c < cell_keys.size(); ++c) {
      EXPECT_EQ(bank.cells[c].end, cell_ends[c]);
      EXPECT_NEAR(bank.cells[c].x, std::get<0>(cell_keys[c]) / coarse, 0.001);
      EXPECT_NEAR(bank.cells[c].y, std::get<1>(cell_keys[c]) / coarse, 0.001);
      EXPECT_NEAR(bank.cells[c].z, std::get<2>(cell_keys[c]) / coarse, 0.001);
    }
    // Spheres in key order at their grid points, give or take the jitter (at most
    // 0.004) and the rounding of the cell centre to a half (0.001 below 4).
    size_t s = 0;
    for (const auto& [keys, e] : expected) {
      const auto& sp = bank.spheres[s++];
      // Recombining the keys gives back nearbyint(coordinate x 200) / 200, the grid point the
      // sample was snapped to.
      const double gx = (std::get<0>(keys) * 13 + std::get<3>(keys)) / 200.0;
      const double gy = (std::get<1>(keys) * 13 + std::get<4>(keys)) / 200.0;
      const double gz = (std::get<2>(keys) * 13 + std::get<5>(keys)) / 200.0;
      ASSERT_NEAR(sp.x, gx, 0.0052) << s;
      ASSERT_NEAR(sp.y, gy, 0.0052) << s;
      ASSERT_NEAR(sp.z, gz, 0.0052) << s;
      EXPECT_NEAR(sp.red, e.red / e.count, 0.001);
      EXPECT_NEAR(sp.blue, 0.75, 0.001);
      const auto& cl = bank.cells[sp.cell];
      const double d = std::sqrt(sp.dx * sp.dx + sp.dy * sp.dy + sp.dz * sp.dz);
      // Each sphere, offset length plus radius, must fit within its cell's stored radius, with
      // 1e-4 slack.
      EXPECT_LE(d + sp.radius, cl.radius + 1e-4) << "sphere " << s << " outside its cell";
    }
    for (const auto& cl : bank.cells) {
      const double d = std::sqrt(std::pow(cl.x - bank.bound_center[0], 2) + std::pow(cl.y - bank.bound_center[1], 2) +
                                 std::pow(cl.z - bank.bound_center[2], 2));
      EXPECT_LE(d + cl.radius, bank.bound_radius + 1e-4);
    }
  }
}
