// How much memory a run may count on: the machine's physical memory, or less
// when the process's limits allow less. Checked before an allocation sized by
// a setting, so that a huge count is refused with a message instead of failing
// (or swapping) part way.
#pragma once

#include <cstdint>

// The smaller of the physical memory and the address-space and data-segment
// limits of the process, in bytes.
uint64_t usable_memory_bytes();

// Bytes of count items of item_bytes each, saturated at UINT64_MAX.
uint64_t bytes_for(uint64_t count, uint64_t item_bytes);

// a + b bytes, saturated at UINT64_MAX.
uint64_t bytes_plus(uint64_t a, uint64_t b);
