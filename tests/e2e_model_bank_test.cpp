// ifs-generate bankv3 with the model command: a mesh written by another
// program, in three formats, gives one bank whose spheres lie on the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "bank_reader_for_tests.h"
#include "test_support.h"

namespace {

using test_bank_reader::bank;

// tests/data/ply/pyramid.obj and the triangles its PLY fixtures hold.
const double corners[5][3] = {{-0.5, -0.5, 0}, {0.75, -0.5, 0}, {0.75, 0.6, 0}, {-0.5, 0.6, 0}, {0.125, 0.05, 1.3}};
// Vertex indices into corners. The first four triangles are the sides meeting at the apex (vertex
// 4), and the last two split the base square.
const int triangles[6][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 3, 2}, {0, 2, 1}};

struct vec {
  double x, y, z;
};
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator*(vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// t is p's projection onto the line, as a fraction of ab. Clamping t to 0..1 keeps the nearest
// point on the segment.
double segment_distance(vec p, vec a, vec b) {
  const vec ab = b - a;
  const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
  const vec d = p - (a + ab * t);
  return std::sqrt(dot(d, d));
}

// n is left unnormalized, so plane is p's signed distance to the plane and q is its foot on the
// plane. If q lies on the inner side of all three edges, the plane distance is the answer;
// otherwise the nearest edge is. Example: p = (0, 0, 1) over (0,0,0), (1,0,0), (0,1,0) gives n =
// (0, 0, 1) and q = (0, 0, 0). That corner counts as inside under the >= tests, so the distance is
// 1.
double triangle_distance(vec p, vec a, vec b, vec c) {
  const vec n = cross(b - a, c - a);
  const double nn = std::sqrt(dot(n, n));
  const double plane = dot(p - a, n) / nn;
  const vec q = p - n * (plane / nn);
  const bool inside = dot(cross(b - a, q - a), n) >= 0 && dot(cross(c - b, q - b), n) >= 0 &&
                      dot(cross(a - c, q - c), n) >= 0;
  if (inside) return std::fabs(plane);
  return std::min({segment_distance(p, a, b), segment_distance(p, b, c), segment_distance(p, c, a)});
}

// Each test gets a fresh folder holding the three PLY fixtures and a scene with sphere_packing
// 100. run writes the script and generates 50,000 iterations into the named bank, with one slice
// and frame 0.
struct model_run : ::testing::Test {
  temp_folder folder;
  void SetUp() override {
    for (const char* name : {"pyramid_ascii.ply", "pyramid_binary_le.ply", "pyramid_binary_be.ply"})
      std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/data/ply/" + name, folder.file(name));
    write_text_file(folder.file("scene.txt"), "sphere_packing 100\n");
  }
  run_result run(const std::string& script, const std::string& bank_name) {
    write_text_file(folder.file("s.ifs"), script);
    return run_program(IFS_GENERATE_PATH, {"bankv3", "s.ifs", bank_name, "scene.txt", "50000", "0", "1", "0"},
                       folder.path());
  }
};

}  // namespace

TEST_F(model_run, ThreeFormatsGiveOneBankOnTheMesh) {
  // The same mesh named without an extension, with one and in quotes, and each form must load.
  const char* models[] = {"pyramid_ascii", "pyramid_binary_le.ply", "'pyramid_binary_be.ply'"};
  std::string first_bytes;
  for (const char* m : models) {
    const run_result r = run(std::string("xform\nmodel ") + m + ", 2\n", "out.bank");
    ASSERT_EQ(r.exit_code, 0) << m << r.output;
    // Each model load prints this line.
    EXPECT_NE(r.output.find("tf_model_ply test 0\n"), std::string::npos) << r.output;
    const std::string bytes = read_file(folder.file("out.bank"));
    // The first bank's bytes are kept, and the banks from the other two formats must match them
    // exactly.
    if (first_bytes.empty()) first_bytes = bytes;
    else EXPECT_TRUE(bytes == first_bytes) << m;
  }
  const bank b = test_bank_reader::read_bank(folder.file("out.bank"));
  ASSERT_TRUE(b.ok) << b.problem;
  ASSERT_GT(b.sphere_count, 1000u);
  // Scale 2: every sphere within the grid's reach of a face of the doubled pyramid.
  double worst = 0;
  for (const auto& sp : b.spheres) {
    double nearest = 1e9;
    for (const auto& t : triangles) {
      vec v[3];
      // Corners are doubled to match the scale 2 given on the model row.
      for (int k = 0; k < 3; ++k) v[k] = {corners[t[k]][0] * 2, corners[t[k]][1] * 2, corners[t[k]][2] * 2};
      nearest = std::min(nearest, triangle_distance({sp.x, sp.y, sp.z}, v[0], v[1], v[2]));
    }
    worst = std::max(worst, nearest);
  }
  // 0.03 is the largest gap allowed between any sphere and its nearest face.
  EXPECT_LT(worst, 0.03);
}

TEST_F(model_run, EachMapLoadsItsOwnCopy) {
  // Two maps, a and b, share the model row, and the test expects one load line for each map.
  const run_result r = run("xform a, b\nmodel pyramid_ascii\n[b] translate 3, 0, 0\n", "out.bank");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  size_t loads = 0;
  // Counts the load lines, starting each search one character past the last match.
  for (size_t at = r.output.find("tf_model_ply test 0\n"); at != std::string::npos;
       at = r.output.find("tf_model_ply test 0\n", at + 1))
    ++loads;
  EXPECT_EQ(loads, 2u);
}

TEST_F(model_run, ModelThatCannotBeLoadedEndsTheRun) {
  write_text_file(folder.file("bad.ply"),
                  "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                  "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
  std::filesystem::create_directory(folder.file("adir.ply"));
  write_text_file(folder.file("text.ply"), "a text file\n");
  // The bad cases are a face index 7 with only three vertices, a missing file, a folder and a text
  // file. Each prints its own reason, then the same kind of load message.
  struct { const char* script; const char* reason; const char* message; } cases[] = {
      {"xform\nmodel bad\n", "outside the vertex list", "Error loading model bad"},
      {"xform\nmodel missing, 2\n", "No such file or directory", "Error loading model missing"},
      {"xform\nmodel adir\n", "Is a directory", "Error loading model adir"},
      {"xform\nmodel text\n", "not a PLY file", "Error loading model text"},
  };
  for (const auto& c : cases) {
    const run_result r = run(c.script, "never.bank");
    EXPECT_EQ(r.exit_code, 255) << c.script;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    // The message ends the output, without a line end.
    const std::string message = c.message;
    ASSERT_GE(r.output.size(), message.size());
    EXPECT_EQ(r.output.substr(r.output.size() - message.size()), message) << r.output;
    // A failed load leaves no bank behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("never.bank")));
  }
}
