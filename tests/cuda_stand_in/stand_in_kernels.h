// The stand-in driver's kernels: the tracing kernels of kernel.ptx compiled as
// C++ and run on the CPU, block after block, the items of a block taking
// turns between barriers.
#pragma once

struct stand_in_kernel {
  const char* name;
  // Runs grid blocks of block items with the arguments as cuLaunchKernel gets them.
  void (*launch)(void** arguments, unsigned grid, unsigned block);
};

// The kernel of that name, or null.
const stand_in_kernel* find_stand_in_kernel(const char* name);
