// Interfaces of point transforms and post filters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/transforms/ifs_point.h"

struct xform;
using xform_ptr_list = std::vector<std::unique_ptr<xform>>;

class transform {
 public:
  virtual ~transform() = default;
  // Changes the point; returns how many of the following transforms of the list
  // to pass over (read as a signed 32-bit number by whoever steps the list).
  virtual uint32_t apply(ifs_point& point) = 0;
  // Offered by `else`/`end` and `endflame` to the open blocks of a list, newest first.
  virtual bool close_path(uint32_t /*distance*/) { return false; }
  virtual bool close_flame(uint32_t /*distance*/) { return false; }
  // Called once when the owning map is finalized; writes error_text on failure.
  virtual bool check(uint64_t /*map_count*/, const xform_ptr_list& /*maps*/, std::string& /*error_text*/) {
    return true;
  }
  // The part of check that concerns the list itself: false (message in
  // error_text) for a block that was never closed. The final map and the stack
  // records are never finalized, but an unclosed block in them would step past
  // their list, so they get this check alone.
  virtual bool check_closed(std::string& /*error_text*/) { return true; }
};

class posttransform {
 public:
  virtual ~posttransform() = default;
  // True when the point passes; the filter may change it.
  virtual bool keep(ifs_point& point) = 0;
};
