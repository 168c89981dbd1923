// Small single-precision vector maths: 3-vectors and 3x3 matrices. Every
// operation is written out in a fixed order (x, then y, then z; sums left to
// right), so that callers get the same bits as the formulas written by hand.
// Inline: these sit in per-pixel loops.
#pragma once

#include <cmath>

struct vec3 {
  float x, y, z;
};

inline vec3 load3(const float* p) { return {p[0], p[1], p[2]}; }
inline void store3(vec3 v, float* p) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator/(vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
inline vec3 cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Row-major: m.row[i] is row i.
struct mat3 {
  vec3 row[3];
};

inline vec3 operator*(const mat3& m, vec3 v) {
  return {dot(m.row[0], v), dot(m.row[1], v), dot(m.row[2], v)};
}
inline mat3 transpose(const mat3& m) {
  return {{{m.row[0].x, m.row[1].x, m.row[2].x},
           {m.row[0].y, m.row[1].y, m.row[2].y},
           {m.row[0].z, m.row[1].z, m.row[2].z}}};
}
inline mat3 operator*(const mat3& a, const mat3& b) {
  const mat3 columns = transpose(b);
  return {{columns * a.row[0], columns * a.row[1], columns * a.row[2]}};
}
