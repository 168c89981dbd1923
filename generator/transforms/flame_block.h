// Flame blocks: `flame` [weights] ... `endflame`. The block's transform applies
// each enclosed transform to its own copy of the incoming point and replaces
// x, y, z and w by the weighted sum of the copies; the stepping then passes the
// enclosed transforms over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

class tf_flam3 final : public transform {
 public:
  // An empty weight list becomes the single weight 1.0.
  tf_flam3(xform& owner, uint32_t first, std::vector<double> weights);
  uint32_t apply(ifs_point& p) override;
  bool close_flame(uint32_t distance) override;
  bool check(uint64_t map_count, const xform_ptr_list& maps, std::string& error_text) override;
  bool check_closed(std::string& error_text) override;

  xform* owner;               // the map whose list holds the block
  uint32_t first;             // index of the first enclosed transform
  uint32_t end = 0xFFFFFFFFu; // one past the last enclosed transform; unset until closed
  int32_t last_weight;        // the last weight serves every further transform
  std::vector<double> weights;
};

void add_flame(xform& map, std::vector<double> weights);
