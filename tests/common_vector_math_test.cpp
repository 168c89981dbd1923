// The vector maths against values worked out by hand.
#include <gtest/gtest.h>

#include "common/vector_math.h"

TEST(VectorMath, VectorsGiveTheHandWorkedValues) {
  const vec3 a{1.0f, 2.0f, 3.0f}, b{4.0f, -5.0f, 6.0f};
  // Sums of small whole numbers are exact in float, so exact comparisons hold: 4 - 10 + 18 = 12.
  EXPECT_EQ(dot(a, b), 12.0f);
  const vec3 c = cross(a, b);  // (2*6 - 3*-5, 3*4 - 1*6, 1*-5 - 2*4)
  EXPECT_EQ(c.x, 27.0f);
  EXPECT_EQ(c.y, 6.0f);
  EXPECT_EQ(c.z, -13.0f);
  EXPECT_EQ(length(vec3{3.0f, 4.0f, 12.0f}), 13.0f);
  float stored[3];
  // (a + b) * 2 = (10, -6, 18), minus b / 2 = (2, -2.5, 3), gives (8, -3.5, 15).
  store3((a + b) * 2.0f - b / 2.0f, stored);
  EXPECT_EQ(stored[0], 8.0f);
  EXPECT_EQ(stored[1], -3.5f);
  EXPECT_EQ(stored[2], 15.0f);
  EXPECT_EQ(load3(stored).y, -3.5f);
}

TEST(VectorMath, MatricesGiveTheHandWorkedValues) {
  const mat3 m{{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}};
  // Each row dotted with (1, -1, 2): 1 - 2 + 6, 0 - 1 + 8, 5 - 6 + 0.
  const vec3 v = m * vec3{1, -1, 2};
  EXPECT_EQ(v.x, 5.0f);
  EXPECT_EQ(v.y, 7.0f);
  EXPECT_EQ(v.z, -1.0f);
  const mat3 t = transpose(m);
  // The transpose swaps rows and columns, so t.row[0].z is m.row[2].x.
  EXPECT_EQ(t.row[0].z, 5.0f);
  EXPECT_EQ(t.row[2].y, 4.0f);
  // m times its inverse is the identity.
  const mat3 inverse{{{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}};
  const mat3 p = m * inverse;
  const float expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.row[i].x, expected[i][0]);
    EXPECT_EQ(p.row[i].y, expected[i][1]);
    EXPECT_EQ(p.row[i].z, expected[i][2]);
  }
  const mat3 q = mat3{{{1, 2, 0}, {0, 1, 0}, {0, 0, 3}}} * mat3{{{1, 0, 1}, {2, 1, 0}, {0, 1, 1}}};
  EXPECT_EQ(q.row[0].x, 5.0f);  // row (1,2,0) . column (1,2,0)
  EXPECT_EQ(q.row[0].y, 2.0f);
  EXPECT_EQ(q.row[0].z, 1.0f);
  // Row (0, 0, 3) dotted with column (0, 1, 1).
  EXPECT_EQ(q.row[2].y, 3.0f);
}
