// How a bank is cut into GPU slices of a given number of spheres. Shared by
// every pass that walks banks on the GPU.
#pragma once

#include <cstdint>
#include <vector>

// One launch: cells first_cell..last_cell (both included) and spheres
// [first_sphere, end_sphere).
struct gpu_slice {
  uint32_t first_cell;
  uint32_t last_cell;
  uint32_t first_sphere;
  uint32_t end_sphere;
  bool operator==(const gpu_slice&) const = default;
};

// Slices of slice_size consecutive spheres (the last takes the rest; a size of
// 0 or less, or not below sphere_count, gives one slice). A slice's last cell is
// the cell holding the next slice's first sphere, and the next slice starts
// there. cell_ends are the running sphere counts of the cells; the search for a
// slice's last cell never goes past the last cell, also when the cell ends do
// not reach sphere_count. A bank without cells or spheres gives no slice.
std::vector<gpu_slice> plan_gpu_slices(const uint32_t* cell_ends, uint32_t cell_count,
                                       uint32_t sphere_count, int32_t slice_size);

// Name under which every launch is timed.
inline constexpr const char* gpu_slice_timer = "GPU slice";

// The CUDA back end's cut: slices of slice_size spheres whose last cell is the
// first from the slice's first cell on whose running count reaches the
// slice's end (so at an exact cell boundary a slice ends, and the next one
// starts, one cell earlier than above); the next slice starts at that cell. A
// slice size of 0 or less gives one slice of every cell and sphere. The search
// never goes past the last cell; a bank without cells or spheres gives no slice.
std::vector<gpu_slice> plan_cuda_slices(const uint32_t* cell_ends, uint32_t cell_count,
                                        uint32_t sphere_count, int32_t slice_size);
