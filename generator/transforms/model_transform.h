// The model transform: replaces the point's coordinates by a random point on a
// random face of a polygon mesh read from a PLY file, scaled about the origin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

struct model_vertex {
  float x, y, z;
};

// A face's vertex indices are the `vertex_count` entries of the model's index
// list from `first_index` on, all checked against the vertex list at load time.
struct model_face {
  uint8_t intensity;
  uint8_t vertex_count;  // at least 3
  uint32_t first_index;
};

class tf_model_ply final : public transform {
 public:
  // Loads the mesh; throws std::runtime_error "Error loading model NAME" for a
  // file that cannot be opened, is no PLY file, is damaged or cannot be sampled
  // (the reason on standard error), and "Out of memory loading model".
  tf_model_ply(const std::string& file_name, double scale);
  uint32_t apply(ifs_point& p) override;

  double scale;
  int32_t vertex_count = 0;
  int32_t face_count = 0;
  std::vector<model_vertex> vertices;
  std::vector<model_face> faces;
  std::vector<int32_t> vertex_indices;
};

// The file actually opened for a model name: ".ply" appended unless the name
// already ends in it.
std::string model_file_name(const std::string& name);

void add_model_ply(xform& map, const std::string& file_name, double scale);
