/*
 * Works out the bytes a run may count on, the minimum of physical memory and the soft
 * address-space and data limits, with saturating products and sums so that sizes taken from
 * settings cannot wrap around.
 */
#include "common/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

uint64_t soft_limit(int resource) {
  rlimit limit;
  // A failed query or an unlimited soft limit gives UINT64_MAX, which never lowers the minimum.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

}  // namespace

uint64_t usable_memory_bytes() {
  uint64_t physical = UINT64_MAX;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0)
    physical = bytes_for(static_cast<uint64_t>(pages), static_cast<uint64_t>(page_size));
  return std::min({physical, soft_limit(RLIMIT_AS), soft_limit(RLIMIT_DATA)});
}

uint64_t bytes_for(uint64_t count, uint64_t item_bytes) {
  if (item_bytes != 0 && count > UINT64_MAX / item_bytes) return UINT64_MAX;
  return count * item_bytes;
}

uint64_t bytes_plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
