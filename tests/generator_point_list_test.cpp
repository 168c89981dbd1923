/*
 * Tests the parser that splits a point-list text line into numeric fields, and the step that
 * applies a parsed line to a running ifs_point. A line is marked bad when any field is not a
 * finite number. A line is applied only when it has an accepted number of fields. Radius and
 * colour carry over from earlier lines when a line leaves them out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "generator/point_list.h"

TEST(PointList, FieldsSeparatorsAndBadFields) {
  // Runs of separators count as one, and a trailing separator or carriage return adds no field, so
  // "1;2;;3" has three fields. The count still includes fields after a bad one, but values are
  // compared only up to it, as "1 inf 3" shows.
  const struct { std::string line; uint32_t count; bool bad; std::vector<double> values; } cases[] = {
      {"1,2,3", 3, false, {1, 2, 3}},
      {"1 2 3", 3, false, {1, 2, 3}},
      {"1;2;;3", 3, false, {1, 2, 3}},
      {"\t 1 ,\t2 ; 3 ,", 3, false, {1, 2, 3}},
      {"-1.5e2 +.25 0x10", 3, false, {-150, 0.25, 16}},
      {"2.5abc 0 0", 3, false, {2.5, 0, 0}},  // the number at the start of a field
      {"1 2 3\r", 3, false, {1, 2, 3}},
      {"", 0, false, {}},
      {" ,;\t", 0, false, {}},
      {"1 2 abc", 3, true, {1, 2}},
      {"1 2 - 3", 4, true, {1, 2}},
      {"1 2 nan", 3, true, {1, 2}},       // not finite: bad
      {"1 inf 3", 3, true, {1}},
      {"1 2 -infinity", 3, true, {1, 2}},
      {"1 2 1e400", 3, true, {1, 2}},     // beyond the double range
      {"1e-310 -4.9e-324 1", 3, false, {1e-310, -4.9e-324, 1}},  // subnormal numbers are numbers
      {"1e-400 2 3", 3, false, {0, 2, 3}},                       // below the smallest one: zero
      {"1 2 3 4 5 6 7 8 9", 9, false, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    const point_line parsed = parse_point_line(c.line);
    EXPECT_EQ(parsed.field_count, c.count) << c.line;
    EXPECT_EQ(parsed.bad, c.bad) << c.line;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(parsed.values[i], c.values[i]) << c.line << " field " << i;
  }
}

TEST(PointList, RadiusAndColourCarryOverFromLineToLine) {
  ifs_point p{};
  p.radius = 0.01f;
  p.red = 0.18f; p.green = 0.44f; p.blue = 0.15f;
  // Three numbers set x, y, z; four add radius; six add red, green and blue but keep radius; seven
  // set all of them.
  const struct {
    std::string line;
    bool stored;
    double x, y, z;
    float radius, red, green, blue;
  } steps[] = {
      {"1 2 3", true, 1, 2, 3, 0.01f, 0.18f, 0.44f, 0.15f},
      {"0 0 0 0.5", true, 0, 0, 0, 0.5f, 0.18f, 0.44f, 0.15f},
      {"1 1 1", true, 1, 1, 1, 0.5f, 0.18f, 0.44f, 0.15f},  // radius carried over
      {"1 2 3 0.2 0.3 0.4", true, 1, 2, 3, 0.5f, 0.2f, 0.3f, 0.4f},
      {"4 5 6", true, 4, 5, 6, 0.5f, 0.2f, 0.3f, 0.4f},  // colour carried over
      {"7 8 9 0.25 1 0 0.5", true, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
      // Wrong counts and bad lines change nothing.
      {"9 9", false, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
      {"9 9 9 9 9", false, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
      {"9 9 9 9 9 9 9 9", false, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
      {"9 9 x", false, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
      {"", false, 7, 8, 9, 0.25f, 1.0f, 0.0f, 0.5f},
  };
  for (const auto& s : steps) {
    // The same p runs through every step in order, so each row depends on the rows before it, and
    // a false return must leave every field as the last stored line set it.
    EXPECT_EQ(apply_point_line(parse_point_line(s.line), p), s.stored) << s.line;
    EXPECT_EQ(p.x, s.x) << s.line;
    EXPECT_EQ(p.y, s.y) << s.line;
    EXPECT_EQ(p.z, s.z) << s.line;
    EXPECT_EQ(p.radius, s.radius) << s.line;
    EXPECT_EQ(p.red, s.red) << s.line;
    EXPECT_EQ(p.green, s.green) << s.line;
    EXPECT_EQ(p.blue, s.blue) << s.line;
  }
}
