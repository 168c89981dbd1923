/*
 * Loads a polygon mesh from a PLY file and, on each apply, puts the point at a random spot on its
 * surface. load_mesh reads the header, then the vertex element into vertices and the face element
 * into faces plus one flat vertex_indices list. It checks every index before apply can run. apply
 * picks a face, one fan triangle of that face and a point inside the triangle, then scales the
 * point.
 */
#include "generator/transforms/model_transform.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "common/random.h"
#include "generator/ply/ply_reader.h"
#include "generator/transforms/adder_support.h"

namespace {

// The record that one face instance is read into; the reader allocates the index array.
struct face_record {
  uint8_t intensity;
  uint8_t vertex_count;
  int32_t* indices;
};

static_assert(std::is_trivially_copyable_v<face_record> && std::is_trivially_copyable_v<model_vertex>,
              "the reader writes these records byte by byte");

// Turns an offsetof result into the int32_t offset that the reader's property requests take.
constexpr int32_t field(std::size_t offset) { return static_cast<int32_t>(offset); }

template <typename T>
std::span<std::byte> record_bytes(T& record) {
  return {reinterpret_cast<std::byte*>(&record), sizeof record};
}

struct free_deleter {
  void operator()(int32_t* p) const { std::free(p); }
};

bool fail(const char* reason) {
  std::fprintf(stderr, "tf_model_ply: %s\n", reason);
  return false;
}

bool read_vertices(ply_file& ply, int32_t count, std::vector<model_vertex>& vertices) {
  const ply_property_request requests[] = {
      {"x", ply_float, field(offsetof(model_vertex, x)), 0, 0, 0},
      {"y", ply_float, field(offsetof(model_vertex, y)), 0, 0, 0},
      {"z", ply_float, field(offsetof(model_vertex, z)), 0, 0, 0},
  };
  bool complete = true;
  // complete stands right of the &&, so x, y and z are each selected even after an earlier one
  // fails.
  for (const ply_property_request& r : requests) complete = ply_select_property(ply, "vertex", r) && complete;
  if (!complete) return fail("the vertex element lacks x, y or z");
  int32_t room = 0;
  if (!ply_element_room(ply, "vertex", room)) return false;
  vertices.clear();
  // Reserves the room the reader reports; the loop still reads exactly count records.
  vertices.reserve(static_cast<std::size_t>(room));
  for (int32_t k = 0; k < count; ++k) {
    model_vertex v{0.0f, 0.0f, 0.0f};
    if (!ply_get_element(ply, record_bytes(v))) return false;
    vertices.push_back(v);
  }
  return true;
}

bool read_faces(ply_file& ply, int32_t count, std::vector<model_face>& faces, std::vector<int32_t>& indices) {
  // The result of the intensity request is ignored, so a file without intensity still loads.
  ply_select_property(ply, "face", {"intensity", ply_uchar, field(offsetof(face_record, intensity)), 0, 0, 0});
  if (!ply_select_property(ply, "face",
                           {"vertex_indices", ply_int, field(offsetof(face_record, indices)), 1, ply_uchar,
                            field(offsetof(face_record, vertex_count))}))
    return fail("the face element lacks a vertex_indices list");
  int32_t room = 0;
  if (!ply_element_room(ply, "face", room)) return false;
  faces.clear();
  faces.reserve(static_cast<std::size_t>(room));
  indices.clear();
  for (int32_t f = 0; f < count; ++f) {
    face_record record{0, 0, nullptr};
    const bool read = ply_get_element(ply, record_bytes(record));
    // Takes the reader's index array before the read result is tested, so it is freed on every
    // path, failed reads included.
    const std::unique_ptr<int32_t, free_deleter> owned(record.indices);
    if (!read) return false;
    // Three vertices are the least that apply can fan into a triangle. vertex_count is one byte,
    // so a face has at most 255.
    if (record.vertex_count < 3) return fail("a face has fewer than 3 vertices");
    // first_index records where this face's indices start in the shared flat list.
    faces.push_back({record.intensity, record.vertex_count, static_cast<uint32_t>(indices.size())});
    indices.insert(indices.end(), owned.get(), owned.get() + record.vertex_count);
  }
  return true;
}

// Reads the vertex and face elements in header order, reading past any other
// element before them (what follows them is not read), and checks that the mesh
// can be sampled.
bool load_mesh(std::istream& stream, tf_model_ply& model) {
  std::vector<std::string> element_names;
  const std::unique_ptr<ply_file> ply = ply_read_header(stream, element_names);
  if (!ply) return false;
  bool have_vertices = false, have_faces = false;
  for (const std::string& name : element_names) {
    int32_t count = 0, property_count = 0;
    ply_element_description(*ply, name, count, property_count);
    if (name == "vertex") {
      model.vertex_count = count;
      if (!read_vertices(*ply, count, model.vertices)) return false;
      have_vertices = true;
    } else if (name == "face") {
      model.face_count = count;
      if (!read_faces(*ply, count, model.faces, model.vertex_indices)) return false;
      have_faces = true;
    } else if (!ply_skip_element(*ply, name)) {
      return false;
    }
    if (have_vertices && have_faces) break;
  }
  if (!have_vertices) return fail("the model has no vertex element");
  // apply draws a face index from face_count, so at least one face is required.
  if (!have_faces || model.face_count < 1) return fail("the model has no faces");
  // Checking each index here lets apply index vertices without bounds tests.
  for (int32_t index : model.vertex_indices)
    if (index < 0 || index >= model.vertex_count) return fail("a face names a vertex outside the vertex list");
  return true;
}

}  // namespace

std::string model_file_name(const std::string& name) {
  const std::string suffix = ".ply";
  // Appends .ply unless the name already ends with it, case-sensitively: model gives model.ply,
  // model.ply stays, and model.PLY becomes model.PLY.ply.
  if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return name + suffix;
  return name;
}

tf_model_ply::tf_model_ply(const std::string& file_name, double scale) : scale(scale) {
  std::fputs("tf_model_ply test 0\n", stderr);
  bool loaded = false;
  try {
    const std::string path = model_file_name(file_name);
    // errno is cleared so the message reports only what the open set; 0 gives the generic text.
    errno = 0;
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
      std::fprintf(stderr, "tf_model_ply: cannot open %s: %s\n", path.c_str(),
                   errno != 0 ? std::strerror(errno) : "unknown error");
    else
      loaded = load_mesh(stream, *this);
  } catch (const std::bad_alloc&) {
    // An allocation failure while loading becomes the same exception type as the other load
    // errors.
    throw std::runtime_error("Out of memory loading model");
  }
  // Every failure throws, so the constructor never returns with an unloaded mesh.
  if (!loaded) throw std::runtime_error("Error loading model " + file_name);
}

uint32_t tf_model_ply::apply(ifs_point& p) {
  const model_face& face = faces[rng_index(rng_next(), face_count)];
  // Fans the face from its first vertex into triangles (0, k, k + 1). The load checks make
  // vertex_count - 2 at least 1.
  const uint32_t k = rng_index(rng_next(), face.vertex_count - 2) + 1;
  const int32_t* index = &vertex_indices[face.first_index];
  const model_vertex& a = vertices[static_cast<uint32_t>(index[0])];
  const model_vertex& b = vertices[static_cast<uint32_t>(index[k])];
  const model_vertex& c = vertices[static_cast<uint32_t>(index[k + 1])];
  double u = rng_unit(rng_next());
  double v = rng_unit(rng_next());
  // A pair past the diagonal is folded back into the triangle: u = 0.7, v = 0.6 becomes u = 0.3, v
  // = 0.4.
  if (v + u >= 1.0) {
    u = 1.0 - u;
    v = 1.0 - v;
  }
  const double ax = a.x, ay = a.y, az = a.z;
  // The float coordinates are widened to double before the differences; the point a + u(b - a) +
  // v(c - a) is then scaled.
  p.x = ((static_cast<double>(b.x) - ax) * u + ax + (static_cast<double>(c.x) - ax) * v) * scale;
  p.y = ((static_cast<double>(b.y) - ay) * u + ay + (static_cast<double>(c.y) - ay) * v) * scale;
  p.z = ((static_cast<double>(b.z) - az) * u + az + (static_cast<double>(c.z) - az) * v) * scale;
  return 0;
}

void add_model_ply(xform& map, const std::string& file_name, double scale) {
  append<tf_model_ply>(map, file_name, scale);
}
