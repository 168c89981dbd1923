/*
 * Runs flame blocks. The block's transform hands each enclosed transform its own copy of the point
 * and sums the copies' x, y, z and w with the weights. It returns how many transforms the owner's
 * stepping must pass over. add_flame opens a block, close_flame fixes its end, and check reports a
 * block left open.
 */
#include "generator/transforms/flame_block.h"

#include <memory>

tf_flam3::tf_flam3(xform& owner, uint32_t first, std::vector<double> weights)
    : owner(&owner), first(first), weights(std::move(weights)) {
  if (this->weights.empty()) this->weights.push_back(1.0);
  last_weight = static_cast<int32_t>(this->weights.size()) - 1;
}

uint32_t tf_flam3::apply(ifs_point& p) {
  // Never past the list, whatever the end says.
  const uint32_t size = static_cast<uint32_t>(owner->transforms.size());
  const uint32_t stop = end < size ? end : size;
  double sx = 0.0, sy = 0.0, sz = 0.0, sw = 0.0;
  int32_t k = 0;
  int64_t i = first;
  while (i < stop) {
    ifs_point copy = p;
    const int32_t skip = static_cast<int32_t>(owner->transforms[i]->apply(copy));
    const double g = weights[k];
    sx += copy.x * g;
    sy += copy.y * g;
    sz += copy.z * g;
    sw += copy.w * g;
    // The weight index stops at the last weight: with weights {2, 1} and three enclosed
    // transforms, the weights used are 2, 1, 1.
    if (k < last_weight) ++k;
    const int64_t next = i + 1 + skip;
    if (next <= i) break;  // a skip that does not move forward ends the block
    i = next;
  }
  p.x = sx;
  p.y = sy;
  p.z = sz;
  p.w = sw;
  return stop > first ? stop - first : 0;
}

bool tf_flam3::close_flame(uint32_t distance) {
  if (end != 0xFFFFFFFFu) return false;
  end = distance - 1 + first;
  if (owner->open_flames > 0) --owner->open_flames;
  return true;
}

bool tf_flam3::check_closed(std::string& error_text) {
  if (end != 0xFFFFFFFFu) return true;
  error_text = "flame command is missing endflame.";
  return false;
}

bool tf_flam3::check(uint64_t, const xform_ptr_list&, std::string& error_text) { return check_closed(error_text); }

void add_flame(xform& map, std::vector<double> weights) {
  // The block itself takes index size, so its first enclosed transform is the next one appended.
  const uint32_t first = static_cast<uint32_t>(map.transforms.size()) + 1;
  ++map.open_flames;
  map.transforms.push_back(std::make_unique<tf_flam3>(map, first, std::move(weights)));
}
