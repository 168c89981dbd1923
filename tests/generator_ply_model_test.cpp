// The PLY reader and the model transform: files written by other programs, the
// three formats against each other, sampling, and a table of damaged files.
// This program is also built with AddressSanitizer and UndefinedBehaviorSanitizer
// (see tests/CMakeLists.txt), so it links only the reader and the transform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/random.h"
#include "generator/ply/ply_reader.h"
#include "generator/transforms/model_transform.h"
#include "test_support.h"

namespace {

// The folder of checked-in PLY files, built from the SOURCE_DIR definition; the path ends in a
// slash, so a bare file name can be appended to it directly.
const std::string fixtures = std::string(SOURCE_DIR) + "/tests/data/ply/";

// The pyramid of tests/data/ply/pyramid.obj: its corners as f32, and the
// triangles that the fixtures' writer made of its faces.
const float pyramid_vertices[5][3] = {
    {-0.5f, -0.5f, 0.0f}, {0.75f, -0.5f, 0.0f}, {0.75f, 0.6f, 0.0f}, {-0.5f, 0.6f, 0.0f}, {0.125f, 0.05f, 1.3f}};
// Each row holds three indices into pyramid_vertices, in the order the files store them. The first
// four rows all use index 4, the apex at z 1.3. The last two rows split the base quad 0, 1, 2, 3
// into two triangles.
const int pyramid_faces[6][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 3, 2}, {0, 2, 1}};

// A point whose fields other than position hold distinct non-zero values, so a test can see which
// of them apply left unchanged.
ifs_point plain_point() {
  ifs_point p{};
  p.red = 0.25f;
  p.green = 0.5f;
  p.blue = 0.75f;
  p.radius = 0.125f;
  p.reflection = 0.375f;
  p.w = 7.0;
  p.max_radius = 3.0f;
  p.draw = true;
  return p;
}

// Distance from p to the triangle's plane, and whether p projects inside it.
bool on_triangle(const double p[3], const float (&a)[3], const float (&b)[3], const float (&c)[3]) {
  // e1 and e2 are the triangle's edges from a, and d runs from a to p. They are computed in
  // double, so the float corners are widened before subtracting.
  double e1[3], e2[3], d[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = double(b[i]) - a[i];
    e2[i] = double(c[i]) - a[i];
    d[i] = p[i] - a[i];
  }
  // n is the cross product e1 × e2, the normal of the plane. Dividing d·n by its length nn gives
  // the signed distance from p to that plane.
  const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A point farther than 1e-9 from the plane is not on this triangle, whatever its projection.
  if (std::fabs((d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / nn) > 1e-9) return false;
  // d11, d22 and d12 form the Gram matrix of the two edges. dp1 and dp2 project d onto each edge.
  const double d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2], d22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
  const double d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
  const double dp1 = d[0] * e1[0] + d[1] * e1[1] + d[2] * e1[2], dp2 = d[0] * e2[0] + d[1] * e2[1] + d[2] * e2[2];
  // Cramer's rule solves d = u·e1 + v·e2. Example: with a (0,0,0), b (1,0,0), c (0,1,0) and p
  // (0.25,0.5,0), d11 = d22 = 1, d12 = 0, dp1 = 0.25, dp2 = 0.5 and det = 1, so u = 0.25, v = 0.5
  // and u + v = 0.75, which is inside.
  const double det = d11 * d22 - d12 * d12;
  const double u = (dp1 * d22 - dp2 * d12) / det, v = (dp2 * d11 - dp1 * d12) / det;
  // Inside means u ≥ 0, v ≥ 0 and u + v ≤ 1. Each bound has 1e-9 of slack so that points on an
  // edge or a corner count.
  return u >= -1e-9 && v >= -1e-9 && u + v <= 1 + 1e-9;
}

// Loads a model from text, capturing standard error; "" when it loaded.
std::string load_error(const std::string& content, std::string& stderr_text) {
  // Each call gets a fresh folder. The text is written as m.ply while the loader is given "m",
  // since the loader adds the extension itself.
  temp_folder folder;
  write_text_file(folder.file("m.ply"), content);
  // Capture starts before the constructor runs, so the reader's messages are caught. The exception
  // is caught inside so that GetCapturedStderr runs on both paths.
  testing::internal::CaptureStderr();
  std::string error;
  try {
    // Constructed only to see whether it throws; the model is dropped at once.
    tf_model_ply model(folder.file("m"), 1.0);
  } catch (const std::runtime_error& e) {
    error = e.what();
    const std::string prefix = "Error loading model ";
    // The full temporary path is replaced by "m" so the expected text does not depend on the
    // folder. A message worded any other way is returned as it came.
    if (error == prefix + folder.file("m")) error = prefix + "m";
  }
  stderr_text = testing::internal::GetCapturedStderr();
  return error;
}

// Loads the model of that name (the file already in place), capturing standard
// error; "" when it loaded.
std::string load_error_of(const temp_folder& folder, const std::string& name, std::string& stderr_text) {
  // Same as load_error, except the caller has already put something at the path, such as a folder
  // or nothing at all.
  testing::internal::CaptureStderr();
  std::string error;
  try {
    tf_model_ply model(folder.file(name), 1.0);
  } catch (const std::runtime_error& e) {
    error = e.what();
    const std::string prefix = "Error loading model ";
    if (error == prefix + folder.file(name)) error = prefix + name;
  }
  stderr_text = testing::internal::GetCapturedStderr();
  return error;
}

// A named pipe that another thread writes `content` into while the test reads
// it. A reader that stops early costs the writer only a failed write.
class fifo_feeder {
 public:
  // mkfifo makes the pipe, readable and writable by the owner only. The writer thread's open for
  // writing blocks until some reader opens the pipe. path_ is set in the initializer list, before
  // the thread that reads it is started.
  fifo_feeder(const std::string& path, const std::string& content) : path_(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    // content is captured by value, so the thread keeps its own copy even after the caller's
    // string is gone.
    writer_ = std::thread([this, content] {
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // a closed reader gives EPIPE, not the signal
      const int fd = ::open(path_.c_str(), O_WRONLY);
      // If the pipe cannot be opened, the thread ends without writing anything.
      if (fd < 0) return;
      // A write into a pipe may take fewer bytes than asked, so the loop continues from where the
      // last write stopped. A result of zero or less, as once the reader has closed, ends the
      // loop.
      for (size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  // The non-blocking read open below pairs with a writer still blocked in open. That writer then
  // proceeds and ends, so the join cannot hang.
  ~fifo_feeder() {
    // Frees a writer still waiting for a reader that never came.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    writer_.join();
  }
  // Not copyable: one object owns the pipe's writer thread and joins it once.
  fifo_feeder(const fifo_feeder&) = delete;
  fifo_feeder& operator=(const fifo_feeder&) = delete;

 private:
  std::string path_;
  std::thread writer_;
};

// Keeps this process's address space below `bytes` while it lives (not under
// AddressSanitizer, which reserves far more than that for itself).
class address_space_limit {
 public:
  // Only the soft limit rlim_cur is changed, and only downward. An unlimited value or one above
  // bytes becomes bytes; a lower value is kept. Under AddressSanitizer nothing is changed.
  explicit address_space_limit(rlim_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
    // The previous limits are kept in old_ so the destructor can put them back.
    getrlimit(RLIMIT_AS, &old_);
    rlimit lowered = old_;
    if (lowered.rlim_cur == RLIM_INFINITY || lowered.rlim_cur > bytes) lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &lowered);
#else
    (void)bytes;
#endif
  }
  ~address_space_limit() {
#if !defined(__SANITIZE_ADDRESS__)
    // Restores the limits saved at construction, so later tests run without the bound.
    setrlimit(RLIMIT_AS, &old_);
#endif
  }
  address_space_limit(const address_space_limit&) = delete;
  address_space_limit& operator=(const address_space_limit&) = delete;

 private:
  // Zero-initialized; under AddressSanitizer it is never read.
  rlimit old_{};
};

// Appends each float's four bytes in this machine's byte order. The tests use them as bodies of
// files declared binary_little_endian.
std::string binary_floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float f : values) bytes.append(reinterpret_cast<const char*>(&f), 4);
  return bytes;
}
// The same for 32-bit integers: four bytes each, in this machine's order.
std::string binary_ints(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

}  // namespace

TEST(ply_reader, ReadsHeaderListsAndConversions) {
  // CR LF line ends, a list of uchar counts and int items, a float read into an
  // int field, an unselected property, and an element after the one read.
  std::istringstream in(
      "ply\r\nformat ascii 1.0\r\ncomment c\r\nelement face 2\r\nproperty float t\r\n"
      "property list uchar int vertex_indices\r\nproperty int unused\r\nelement edge 0\r\nend_header\r\n"
      "-2.7 3 0 1 2 9\r\n1e30 0 9\r\n");
  // Receives the element names in header order; here both face and edge, although edge has no
  // instances.
  std::vector<std::string> names;
  const auto ply = ply_read_header(in, names);
  ASSERT_TRUE(ply);
  EXPECT_EQ(ply->format, ply_ascii);
  EXPECT_EQ(names, (std::vector<std::string>{"face", "edge"}));
  int32_t count = 0, properties = 0;
  // Reports face's instance count, 2, and its property count, 3: t, the list and unused.
  ASSERT_TRUE(ply_element_description(*ply, "face", count, properties));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(properties, 3);
  // An element the header never declared yields false.
  EXPECT_FALSE(ply_element_description(*ply, "vertex", count, properties));
  const ply_property& list = ply->elements[0].properties[1];
  EXPECT_EQ(list.is_list, 1);
  EXPECT_EQ(list.count_external_type, ply_uchar);
  EXPECT_EQ(list.external_type, ply_int);

  // The layout the reader fills through offsets. items is a list array that the reader allocates,
  // and n receives the list's count.
  struct record {
    int32_t t;
    uint8_t n;
    int32_t* items;
  } r{};
  // The descriptor fields as used here: the property name, the type to store, the offset, a list
  // flag, and for lists the count's type and offset.
  ASSERT_TRUE(ply_select_property(*ply, "face", {"t", ply_int, offsetof(record, t), 0, 0, 0}));
  ASSERT_TRUE(ply_select_property(
      *ply, "face", {"vertex_indices", ply_int, offsetof(record, items), 1, ply_uchar, offsetof(record, n)}));
  // The reader writes only within this span over the record, at the offsets selected above.
  std::span<std::byte> bytes(reinterpret_cast<std::byte*>(&r), sizeof r);
  // First line "-2.7 3 0 1 2 9": t is truncated toward zero to -2, the list takes count 3 with
  // items 0 1 2, and the unselected 9 is skipped.
  ASSERT_TRUE(ply_get_element(*ply, bytes));
  EXPECT_EQ(r.t, -2);
  ASSERT_EQ(r.n, 3);
  EXPECT_EQ(r.items[0], 0);
  EXPECT_EQ(r.items[1], 1);
  EXPECT_EQ(r.items[2], 2);
  // The list array now belongs to the caller and is released with free.
  std::free(r.items);
  // Second line "1e30 0 9": t saturates to INT32_MAX, and a count of 0 leaves items null.
  ASSERT_TRUE(ply_get_element(*ply, bytes));
  EXPECT_EQ(r.t, std::numeric_limits<int32_t>::max());  // beyond the range: the nearest int
  EXPECT_EQ(r.n, 0);
  EXPECT_EQ(r.items, nullptr);
}

// The same four bytes are read under each declared byte order; the two reads must give the two
// different values checked below.
TEST(ply_reader, BinaryByteOrders) {
  const std::string body("\x3F\x80\x00\x00", 4);
  for (const char* format : {"binary_big_endian", "binary_little_endian"}) {
    std::istringstream in(std::string("ply\nformat ") + format + " 1.0\nelement v 1\nproperty float x\nend_header\n" +
                          body);
    std::vector<std::string> names;
    const auto ply = ply_read_header(in, names);
    ASSERT_TRUE(ply);
    double x = 0;
    // The file's float property is selected as ply_double at offset 0, so the reader widens it to
    // fill all of x.
    ASSERT_TRUE(ply_select_property(*ply, "v", {"x", ply_double, 0, 0, 0, 0}));
    ASSERT_TRUE(ply_get_element(*ply, {reinterpret_cast<std::byte*>(&x), sizeof x}));
    if (std::string(format) == "binary_big_endian") EXPECT_EQ(x, 1.0);
    else EXPECT_EQ(x, 4.600602988224807e-41);
  }
}

// Each word fills four columns, and each column is stored as a different type. Integers truncate
// toward zero and clamp to their range; a NaN becomes 0. The uchar column keeps the low 8 bits of
// the clamped unsigned value: 300.5 becomes 300, and 300 mod 256 is 44. Likewise 5e9 clamps to
// 4294967295, whose low byte is 255, and -2.7 clamps to 0.
TEST(ply_reader, FloatsBecomeIntegersAndFloatsForEveryValue) {
  struct { const char* word; int32_t as_int; uint32_t as_uint; uint8_t as_uchar; float as_float; } cases[] = {
      {"-2.7", -2, 0u, 0, -2.7f},
      {"nan", 0, 0u, 0, std::numeric_limits<float>::quiet_NaN()},
      {"-1e300", std::numeric_limits<int32_t>::min(), 0u, 0, -std::numeric_limits<float>::infinity()},
      {"5e9", std::numeric_limits<int32_t>::max(), 4294967295u, 255, 5e9f},
      {"300.5", 300, 300u, 44, 300.5f},  // a uchar keeps the low 8 bits
  };
  for (const auto& c : cases) {
    std::istringstream in(std::string("ply\nformat ascii 1.0\nelement v 1\nproperty double a\nproperty double b\n"
                                      "property double c\nproperty double d\nend_header\n") +
                          c.word + " " + c.word + " " + c.word + " " + c.word + "\n");
    std::vector<std::string> names;
    const auto ply = ply_read_header(in, names);
    ASSERT_TRUE(ply);
    struct { int32_t i; uint32_t u; uint8_t uc; float f; } r{};
    ASSERT_TRUE(ply_select_property(*ply, "v", {"a", ply_int, offsetof(decltype(r), i), 0, 0, 0}));
    ASSERT_TRUE(ply_select_property(*ply, "v", {"b", ply_uint, offsetof(decltype(r), u), 0, 0, 0}));
    ASSERT_TRUE(ply_select_property(*ply, "v", {"c", ply_uchar, offsetof(decltype(r), uc), 0, 0, 0}));
    ASSERT_TRUE(ply_select_property(*ply, "v", {"d", ply_float, offsetof(decltype(r), f), 0, 0, 0}));
    ASSERT_TRUE(ply_get_element(*ply, {reinterpret_cast<std::byte*>(&r), sizeof r}));
    EXPECT_EQ(r.i, c.as_int) << c.word;
    EXPECT_EQ(r.u, c.as_uint) << c.word;
    EXPECT_EQ(r.uc, c.as_uchar) << c.word;
    // NaN never equals itself, so that case is checked with isnan.
    if (std::isnan(c.as_float)) EXPECT_TRUE(std::isnan(r.f));
    else EXPECT_EQ(r.f, c.as_float) << c.word;
  }
}

// A header that stops before end_header still yields a header, and the elements declared so far
// are kept.
TEST(ply_reader, HeaderWithoutEndKeepsItsElements) {
  std::istringstream in("ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\n");
  std::vector<std::string> names;
  EXPECT_TRUE(ply_read_header(in, names));
  EXPECT_EQ(names, std::vector<std::string>{"vertex"});
}

// ".ply" is appended unless the name already ends in it. "m.ply.bak" ends otherwise, so it gains a
// second extension, and ".ply" alone is kept as it is.
TEST(model_transform, FileNames) {
  EXPECT_EQ(model_file_name("bunny"), "bunny.ply");
  EXPECT_EQ(model_file_name("bunny.ply"), "bunny.ply");
  EXPECT_EQ(model_file_name("m.ply.bak"), "m.ply.bak.ply");
  EXPECT_EQ(model_file_name("a"), "a.ply");
  EXPECT_EQ(model_file_name(".ply"), ".ply");
}

// The pyramid written by a mesh library's converter (not by this project) in
// the three formats: the same mesh, the same samples, every sample on a face.
TEST(model_transform, ThreeFormatsOfAForeignFileGiveTheSameSamplesOnTheFaces) {
  // Each load writes a line to standard error, checked below. The ASCII file is named without its
  // extension and the others with it, and both forms load.
  testing::internal::CaptureStderr();
  tf_model_ply ascii(fixtures + "pyramid_ascii", 1.0);
  tf_model_ply little(fixtures + "pyramid_binary_le.ply", 1.0);
  tf_model_ply big(fixtures + "pyramid_binary_be.ply", 1.0);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("tf_model_ply test 0\n"), std::string::npos);
  for (const tf_model_ply* m : {&ascii, &little, &big}) {
    ASSERT_EQ(m->vertex_count, 5);
    ASSERT_EQ(m->face_count, 6);
    for (int v = 0; v < 5; ++v) {
      EXPECT_EQ(m->vertices[v].x, pyramid_vertices[v][0]);
      EXPECT_EQ(m->vertices[v].y, pyramid_vertices[v][1]);
      EXPECT_EQ(m->vertices[v].z, pyramid_vertices[v][2]);
    }
    for (int f = 0; f < 6; ++f) {
      ASSERT_EQ(m->faces[f].vertex_count, 3);
      // faces[f].first_index points into the flat vertex_indices array, and vertex_count says how
      // many corners follow from there.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(m->vertex_indices[m->faces[f].first_index + k], pyramid_faces[f][k]);
    }
  }
  int per_face[6] = {};
  for (int n = 0; n < 3000; ++n) {
    ifs_point p[3] = {plain_point(), plain_point(), plain_point()};
    tf_model_ply* models[3] = {&ascii, &little, &big};
    // Every model starts from the same generator state, so the three must give exactly the same
    // sample. Any difference comes from what was loaded.
    const uint64_t start = rng_state;
    for (int m = 0; m < 3; ++m) {
      rng_state = start;
      // apply returns a skip count of 0 for every sample.
      EXPECT_EQ(models[m]->apply(p[m]), 0u);
    }
    ASSERT_EQ(p[0].x, p[1].x);
    ASSERT_EQ(p[0].y, p[2].y);
    ASSERT_EQ(p[0].z, p[1].z);
    ASSERT_EQ(p[0].z, p[2].z);
    ASSERT_EQ(p[0].x, p[2].x);
    const double xyz[3] = {p[0].x, p[0].y, p[0].z};
    // The index of the first triangle the sample lies on; -1 if it lies on none, which fails the
    // test.
    int found = -1;
    for (int f = 0; f < 6 && found < 0; ++f)
      if (on_triangle(xyz, pyramid_vertices[pyramid_faces[f][0]], pyramid_vertices[pyramid_faces[f][1]],
                      pyramid_vertices[pyramid_faces[f][2]]))
        found = f;
    ASSERT_GE(found, 0) << xyz[0] << " " << xyz[1] << " " << xyz[2];
    ++per_face[found];
    // Sampling sets only the position; the other fields checked keep the values plain_point gave
    // them.
    const ifs_point plain = plain_point();
    EXPECT_EQ(p[0].red, plain.red);
    EXPECT_EQ(p[0].w, plain.w);
    EXPECT_EQ(p[0].max_radius, plain.max_radius);
    EXPECT_EQ(p[0].draw, plain.draw);
    EXPECT_EQ(p[0].reflection, plain.reflection);
    EXPECT_EQ(p[0].radius, plain.radius);
  }
  // Faces are chosen alike whatever their size.
  for (int f = 0; f < 6; ++f) EXPECT_GT(per_face[f], 400) << f;
}

// A quad face, an element before the vertices that is read past, and the
// scale: samples against tests/tools/model_samples.py.
TEST(model_transform, QuadSamplesMatchTheReferenceScript) {
  // The material element comes before the vertices and has to be read past. The face line "9 4 0 1
  // 2 3" gives intensity 9 and one quad of four corners.
  temp_folder folder;
  write_text_file(folder.file("quad.ply"),
                  "ply\nformat ascii 1.0\nelement material 2\nproperty list uchar float rgb\nproperty int id\n"
                  "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                  "element face 1\nproperty uchar intensity\nproperty list uchar int vertex_indices\nend_header\n"
                  "3 0.5 0.5 0.5 1\n0 2\n0 0 0\n2 0 0\n2 1 0\n0 1 1\n9 4 0 1 2 3\n");
  testing::internal::CaptureStderr();
  // A scale of 2.0. The loading message is captured and discarded.
  tf_model_ply quad(folder.file("quad"), 2.0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(quad.faces[0].intensity, 9);
  struct { double x, y, z; } expected[] = {
      {3.2510336691945754, 1.8439847890213261, 0.21846795442403844},
      {2.4730539794140647, 1.4219193253012943, 0.18539233559426194},
      {0.02551653071212412, 1.1460197550523905, 1.1332614896963285},
      {1.1784156486242998, 1.4224803161384052, 0.8332724918262553},
      {3.2744506147799117, 1.6874616459037315, 0.050236338513775625},
      {2.520232819807004, 1.0363241495977893, 0.0},
  };
  // rng_reset restarts the generator, so the six samples follow the same random sequence as the
  // reference script.
  rng_reset();
  for (const auto& e : expected) {
    ifs_point p = plain_point();
    quad.apply(p);
    EXPECT_EQ(p.x, e.x);
    EXPECT_EQ(p.y, e.y);
    EXPECT_EQ(p.z, e.z);
  }
  // Six samples must use exactly 24 generator steps from rng_start_value, four per sample.
  EXPECT_EQ(rng_state, [] {
    uint64_t s = rng_start_value;
    for (int k = 0; k < 24; ++k) s = xorshift_step(s);
    return s;
  }());
}

// Every damaged file: "Error loading model m", the reader's or the loader's
// reason on standard error, and nothing else (this table runs under the
// sanitizers too).
TEST(model_transform, DamagedFilesAreRejected) {
  // Pieces the table joins into files: three vertices, one face with a uchar-counted list, and the
  // headers of both formats.
  const std::string vertices3 = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
  const std::string vertex_body = "0 0 0\n1 0 0\n0 1 0\n";
  const std::string ascii = "ply\nformat ascii 1.0\n";
  const std::string faces1 = "element face 1\nproperty list uchar int vertex_indices\n";
  const std::string binary = "ply\nformat binary_little_endian 1.0\n";
  const std::string vertex_bytes = binary_floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // A list line that announces 300 items and then gives all 300 of them.
  std::string long_list = "300";
  for (int k = 0; k < 300; ++k) long_list += " 0";
  struct { const char* what; std::string content; const char* reason; } cases[] = {
      {"not a PLY file", "plx\nformat ascii 1.0\n", "ply_read_header: not a PLY file"},
      {"empty file", "", "ply_read_header: not a PLY file"},
      {"unknown format", "ply\nformat ascii2 1.0\n" + vertices3 + faces1 + "end_header\n",
       "ply_read_header: bad format line"},
      {"format line too short", "ply\nformat ascii\n" + vertices3 + "end_header\n", "ply_read_header: bad format line"},
      {"no format line", "ply\n" + vertices3 + faces1 + "end_header\n" + vertex_body + "3 0 1 2\n",
       "no format line"},
      {"count overflows", ascii + "element vertex 99999999999999999999\nproperty float x\nend_header\n",
       "element count is not a count"},
      {"negative count", ascii + "element vertex -3\nproperty float x\nend_header\n", "element count is not a count"},
      {"count in the billions", ascii + "element vertex 2000000000\nproperty float x\nproperty float y\n"
                                        "property float z\nend_header\n0 0 0\n",
       "element counts exceed what the file holds"},
      {"binary count in the billions",
       binary + "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                "element face 1000000000\nproperty list uchar int vertex_indices\nend_header\n" + vertex_bytes,
       "element counts exceed what the file holds"},
      {"property before element", ascii + "property float x\n" + vertices3 + "end_header\n",
       "property before any element"},
      {"short element line", ascii + "element vertex\nend_header\n", "element line with too few words"},
      {"short property line", ascii + "element vertex 1\nproperty float\nend_header\n0\n",
       "property line with too few words"},
      {"short list line", ascii + "element face 1\nproperty list uchar int\nend_header\n0\n",
       "list property line with too few words"},
      {"element declared twice", ascii + vertices3 + vertices3 + "end_header\n" + vertex_body + vertex_body,
       "element declared twice"},
      {"too few words", ascii + vertices3 + faces1 + "end_header\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n",
       "too few words on a line"},
      {"ASCII body ends early",
       ascii + vertices3 + faces1 + "end_header\n0 0 0    \n1 0 0    \n0 1 0    \n",
       "ply_get_element: unexpected end of file"},
      {"ASCII list shorter than its count", ascii + vertices3 + faces1 + "end_header\n" + vertex_body + "3 0 1\n",
       "ply_get_element: unexpected end of file"},
      {"line too long", ascii + vertices3 + faces1 + "end_header\n" + std::string(5000, '1') + " 0 0\n",
       "longer than 4094 bytes"},
      {"binary body shorter than announced",
       binary + vertices3 + faces1 + "end_header\n" + vertex_bytes + std::string("\x03\x00\x00\x00\x00", 5),
       "ply_get_element: unexpected end of file"},
      {"binary list count in the billions",
       binary + vertices3 + "element face 1\nproperty list int int vertex_indices\nend_header\n" + vertex_bytes +
           binary_ints({1000000000, 0, 1, 2}),
       "ply_get_element: unexpected end of file"},
      {"negative list count",
       ascii + vertices3 + "element face 1\nproperty list int int vertex_indices\nend_header\n" + vertex_body +
           "-1 0 1 2\n",
       "bad list count"},
      {"fractional list count",
       ascii + vertices3 + "element face 1\nproperty list float int vertex_indices\nend_header\n" + vertex_body +
           "2.5 0 1 2\n",
       "bad list count"},
      {"list longer than its count type",
       ascii + vertices3 + "element face 1\nproperty list int int vertex_indices\nend_header\n" + vertex_body +
           long_list + "\n",
       "longer than its count type holds"},
      {"scalar where a list is expected",
       ascii + vertices3 + "element face 1\nproperty int vertex_indices\nend_header\n" + vertex_body + "0\n",
       "is a value, not a list"},
      {"list where a value is expected",
       ascii + "element vertex 3\nproperty list uchar float x\nproperty float y\nproperty float z\n" + faces1 +
           "end_header\n1 0 0 0\n1 1 0 0\n1 0 1 0\n3 0 1 2\n",
       "is a list, not a value"},
      {"unknown type word", ascii + "element vertex 3\nproperty float32 x\nproperty float y\nproperty float z\n" +
                                faces1 + "end_header\n" + vertex_body + "3 0 1 2\n",
       "get_ascii_item: bad type = 0"},
      {"missing x", ascii + "element vertex 3\nproperty float y\nproperty float z\n" + faces1 + "end_header\n" +
                        "0 0\n0 0\n1 0\n3 0 1 2\n",
       "Warning:  Can't find property 'x' in element 'vertex'"},
      {"missing vertex_indices", ascii + vertices3 + "element face 1\nproperty list uchar int corners\nend_header\n" +
                                     vertex_body + "3 0 1 2\n",
       "Can't find property 'vertex_indices' in element 'face'"},
      {"no face element", ascii + vertices3 + "end_header\n" + vertex_body, "the model has no faces"},
      {"no faces", ascii + vertices3 + "element face 0\nproperty list uchar int vertex_indices\nend_header\n" +
                       vertex_body,
       "the model has no faces"},
      {"no vertex element", ascii + faces1 + "end_header\n3 0 1 2\n", "the model has no vertex element"},
      {"face of two vertices", ascii + vertices3 + faces1 + "end_header\n" + vertex_body + "2 0 1\n",
       "fewer than 3 vertices"},
      {"face of no vertices", ascii + vertices3 + faces1 + "end_header\n" + vertex_body + "0\n",
       "fewer than 3 vertices"},
      {"index past the vertices", ascii + vertices3 + faces1 + "end_header\n" + vertex_body + "3 0 1 3\n",
       "outside the vertex list"},
      {"negative index", ascii + vertices3 + faces1 + "end_header\n" + vertex_body + "3 0 -1 2\n",
       "outside the vertex list"},
      {"negative float index",
       ascii + vertices3 + "element face 1\nproperty list uchar float vertex_indices\nend_header\n" + vertex_body +
           "3 0 1 -5.5\n",
       "outside the vertex list"},
      {"huge float index",
       ascii + vertices3 + "element face 1\nproperty list uchar double vertex_indices\nend_header\n" + vertex_body +
           "3 0 1 1e300\n",
       "outside the vertex list"},
      {"damaged element read past",
       ascii + "element note 1\nproperty list uchar int words\n" + vertices3 + faces1 + "end_header\n4 1 2\n" +
           vertex_body + "3 0 1 2\n",
       "ply_get_element: unexpected end of file"},
      // Real files from other programs that this reader does not take: type
      // names it does not know, and a face list under another name.
      {"foreign type names", read_file(fixtures + "meshio_type_names.ply"), "get_binary_item: bad type = 0"},
      {"foreign list name", read_file(fixtures + "assimp_vertex_index.ply"),
       "Can't find property 'vertex_indices' in element 'face'"},
  };
  // Every case must fail with the same short message. Its own reason is looked for anywhere in the
  // captured standard error.
  for (const auto& c : cases) {
    std::string messages;
    EXPECT_EQ(load_error(c.content, messages), "Error loading model m") << c.what;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << c.what << ": " << messages;
  }
}

TEST(model_transform, MissingFileIsRejected) {
  temp_folder folder;
  testing::internal::CaptureStderr();
  // The inner catch checks that the message names the full path, then rethrows so EXPECT_THROW
  // still sees a runtime_error.
  EXPECT_THROW(
      {
        try {
          tf_model_ply m(folder.file("none"), 1.0);
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "Error loading model " + folder.file("none"));
          throw;
        }
      },
      std::runtime_error);
  // Whatever was written to standard error is discarded.
  testing::internal::GetCapturedStderr();
}

// What cannot be read as a file says why, and still ends in the one message.
TEST(model_transform, FilesThatCannotBeReadSayWhy) {
  // make prepares the path: the missing case leaves nothing there, and the folder case makes a
  // directory called m.ply. The reason is the system's text for that error.
  struct { const char* what; void (*make)(const std::string& path); const char* reason; } cases[] = {
      {"missing file", [](const std::string&) {}, "No such file or directory"},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory"},
  };
  for (const auto& c : cases) {
    temp_folder folder;
    // The path is given with .ply, because the loader is handed "m" and adds the extension.
    c.make(folder.file("m.ply"));
    std::string messages;
    EXPECT_EQ(load_error_of(folder, "m", messages), "Error loading model m") << c.what;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << c.what << ": " << messages;
  }
}

// Once the vertices and faces are in, what follows them is not read: damage
// there does not cost the model.
TEST(model_transform, ElementsAfterVerticesAndFacesAreNotRead) {
  // Declares the vertices and the face. Each case appends a damaged element after them and ends
  // the header itself.
  const std::string head = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                           "property float z\nelement face 1\nproperty list uchar int vertex_indices\n";
  const std::string body = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  // Here the faces are declared before the vertices, so both come first in the body, in that
  // order.
  const std::string binary_head = "ply\nformat binary_little_endian 1.0\nelement face 1\n"
                                  "property list uchar int vertex_indices\nelement vertex 3\nproperty float x\n"
                                  "property float y\nproperty float z\n";
  // One count byte of 3 and three int indices, then nine floats for the three vertices, all in the
  // declared order.
  const std::string binary_body =
      std::string("\x03", 1) + binary_ints({0, 1, 2}) + binary_floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  struct { const char* what; std::string content; } cases[] = {
      {"more instances than the file holds", head + "element edge 1000\nproperty int a\nend_header\n" + body},
      {"cut short", head + "element edge 2\nproperty int a\nproperty int b\nend_header\n" + body + "1\n"},
      {"unknown type word", head + "element edge 1\nproperty int32 a\nend_header\n" + body + "1\n"},
      {"line too long", head + "element edge 1\nproperty int a\nend_header\n" + body + std::string(5000, '1') +
                            "\n"},
      {"binary, faces first", binary_head + "element edge 1000\nproperty double a\nend_header\n" + binary_body},
  };
  for (const auto& c : cases) {
    temp_folder folder;
    write_text_file(folder.file("m.ply"), c.content);
    testing::internal::CaptureStderr();
    try {
      tf_model_ply model(folder.file("m"), 1.0);
      EXPECT_EQ(model.vertex_count, 3) << c.what;
      ASSERT_EQ(model.face_count, 1) << c.what;
      EXPECT_EQ(model.vertices[1].x, 1.0f) << c.what;
      EXPECT_EQ(model.vertices[2].y, 1.0f) << c.what;
      EXPECT_EQ(model.vertex_indices, (std::vector<int32_t>{0, 1, 2})) << c.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    // Standard error must hold exactly the loading line and the warning about intensity. A face
    // without intensity only warns and does not fail.
    EXPECT_EQ(messages, "tf_model_ply test 0\nWarning:  Can't find property 'intensity' in element 'face'\n")
        << c.what;
  }
}

// A model read from a named pipe, whose length nobody knows beforehand: a good
// file loads; a count the pipe never fills fails when the data ends, having
// allocated no more than what came (checked under a bound on the address space).
TEST(model_transform, ModelsFromANamedPipe) {
  // The header announces two billion vertices, but the pipe brings three and then a face.
  const std::string huge_count =
      "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  struct { const char* what; std::string content; const char* reason; } cases[] = {
      {"ASCII", read_file(fixtures + "pyramid_ascii.ply"), ""},
      {"binary big-endian", read_file(fixtures + "pyramid_binary_be.ply"), ""},
      {"trailing data not read", read_file(fixtures + "pyramid_binary_le.ply") + std::string(1 << 20, 'x'), ""},
      {"vertex count in the billions", huge_count, "ply_get_element: unexpected end of file"},
  };
  // A bound of 4 GiB. Two billion vertices of three floats would take 24 GB, so storage sized by
  // the declared count up front would exceed it.
  const address_space_limit limit(rlim_t{4} << 30);
  for (const auto& c : cases) {
    temp_folder folder;
    // A new feeder for each case. Its destructor, at the end of the iteration, frees and joins the
    // writer thread.
    fifo_feeder feeder(folder.file("m.ply"), c.content);
    std::string messages;
    testing::internal::CaptureStderr();
    try {
      tf_model_ply model(folder.file("m"), 1.0);
      // Capture is stopped in both branches before anything is checked.
      messages = testing::internal::GetCapturedStderr();
      EXPECT_STREQ(c.reason, "") << c.what;
      ASSERT_EQ(model.vertex_count, 5) << c.what;
      ASSERT_EQ(model.face_count, 6) << c.what;
      for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(model.vertices[v].x, pyramid_vertices[v][0]) << c.what;
        EXPECT_EQ(model.vertices[v].z, pyramid_vertices[v][2]) << c.what;
      }
      for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(model.vertex_indices[model.faces[f].first_index + k], pyramid_faces[f][k]) << c.what;
    } catch (const std::exception& e) {
      messages = testing::internal::GetCapturedStderr();
      // On failure the message names the full path of the model.
      EXPECT_EQ(std::string(e.what()), "Error loading model " + folder.file("m")) << c.what;
      EXPECT_STRNE(c.reason, "") << c.what << ": " << messages;
    }
    EXPECT_NE(messages.find(c.reason), std::string::npos) << c.what << ": " << messages;
  }
}

// The reader's own list arrays from a pipe: a count of two billion items that
// never come allocates only what came before the data ended.
TEST(ply_reader, ListCountFromANamedPipeAllocatesOnlyWhatCame) {
  temp_folder folder;
  // The list announces INT32_MAX items, but only three follow before the pipe closes.
  fifo_feeder feeder(folder.file("l.ply"),
                     "ply\nformat binary_little_endian 1.0\nelement l 1\nproperty list int int items\nend_header\n" +
                         binary_ints({2147483647, 1, 2, 3}));
  const address_space_limit limit(rlim_t{4} << 30);
  // Opening the pipe for reading waits until the feeder thread opens it for writing.
  std::ifstream in(folder.file("l.ply"), std::ios::binary);
  std::vector<std::string> names;
  testing::internal::CaptureStderr();
  const auto ply = ply_read_header(in, names);
  // The count and the items pointer the reader fills; items stays null unless the reader
  // allocates.
  struct { int32_t count; int32_t* items; } r{0, nullptr};
  bool read = true;
  if (ply) {
    EXPECT_TRUE(ply_select_property(*ply, "l", {"items", ply_int, offsetof(decltype(r), items), 1, ply_int,
                                                offsetof(decltype(r), count)}));
    // Expected to fail, because the data ends long before the announced count.
    read = ply_get_element(*ply, {reinterpret_cast<std::byte*>(&r), sizeof r});
  }
  const std::string messages = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ply) << messages;
  EXPECT_FALSE(read);
  // The reader's single message is the only thing on standard error.
  EXPECT_EQ(messages, "ply_get_element: unexpected end of file\n");
  // The array was allocated and holds the items that did arrive, so the third one is 3. The caller
  // frees it.
  ASSERT_NE(r.items, nullptr);
  EXPECT_EQ(r.items[2], 3);
  std::free(r.items);
}
