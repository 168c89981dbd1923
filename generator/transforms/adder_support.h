// What every family's adders share: appending an object to a map and the
// identity test that lets an adder append nothing.
#pragma once

#include <memory>
#include <utility>

#include "generator/transforms/xform.h"

template <typename T, typename... Args>
void append(xform& map, Args&&... args) {
  map.transforms.push_back(std::make_unique<T>(std::forward<Args>(args)...));
}

// Equal to the identity value unless less or greater: a NaN counts as equal.
inline bool same_as(double value, double identity) { return !(value < identity || value > identity); }
