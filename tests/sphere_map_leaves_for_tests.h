// Every leaf of the sphere map with its six keys, in the map's walk order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "generator/sphere_map.h"

// The six keys are those met at each nested level on the way to the leaf.
struct found_leaf {
  std::array<int16_t, 6> keys;
  sphere_map_leaf leaf;
};

inline std::vector<found_leaf> all_leaves() {
  std::vector<found_leaf> out;
  const node_pool& n = sphere_map.nodes;
  // Each level's callback index is the tree that the next level walks.
  walk_tree(n, 0, [&](int16_t a, uint32_t t1) {
    walk_tree(n, t1, [&](int16_t b, uint32_t t2) {
      walk_tree(n, t2, [&](int16_t c, uint32_t t3) {
        walk_tree(n, t3, [&](int16_t d, uint32_t t4) {
          walk_tree(n, t4, [&](int16_t e, uint32_t t5) {
            // The sixth level's index selects the leaf, and at() throws if it lies outside
            // sphere_map.leaves.
            walk_tree(n, t5, [&](int16_t f, uint32_t leaf) {
              out.push_back({{a, b, c, d, e, f}, sphere_map.leaves.at(leaf)});
            });
          });
        });
      });
    });
  });
  return out;
}
