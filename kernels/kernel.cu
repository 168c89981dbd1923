// The CUDA module kernel.ptx: the tracing code of raytrace_half.cl and the ten
// kernels instantiated from distmap.meta.cl and shadow.meta.cl
// (kernel_variants.inc, written by the build).
#include "kernel_portability.h"
#include "raytrace_half.cl"
#include "kernel_variants.inc"
