// What raytrace_half.cl and its kernel templates take from OpenCL C, spelled
// for CUDA (nvcc, building kernel.ptx) and for plain C++ (the tests' stand-in
// driver, which runs the kernels on the CPU). Included right before
// raytrace_half.cl; includes nothing itself.
//
// The C++ includer provides, before this file: <cmath> and <cstddef>, the
// function half_to_float (binary16 bits to float) and, in the namespace it
// includes this file in, the work-item functions declared at the end.
#pragma once

typedef unsigned int uint;
typedef unsigned short half;  // binary16 bits; read through the LOAD_HALF macros only

#ifdef __CUDACC__

#define KERNEL extern "C" __global__
#define KERNEL_FUNCTION __device__ inline
#define LOCAL_RECORD(type, name) __shared__ type name
#define ITEM_ID() (blockIdx.x * blockDim.x + threadIdx.x)
#define LOCAL_ID() (threadIdx.x)
#define LOCAL_SIZE() (blockDim.x)
#define LOCAL_BARRIER() __syncthreads()
#define LOCAL_ATOMIC_OR(p, v) atomicOr(p, v)
#define LOCAL_ATOMIC_AND(p, v) atomicAnd(p, v)
#define FMA(a, b, c) fmaf(a, b, c)
#define AS_FLOAT(u) __uint_as_float(u)

__device__ inline float half_value(half h) {
  float f;
  asm("cvt.f32.f16 %0, %1;" : "=f"(f) : "h"(h));
  return f;
}

__device__ inline float3 MAKE_FLOAT3(float x, float y, float z) { return make_float3(x, y, z); }
__device__ inline float4 MAKE_FLOAT4(float x, float y, float z, float w) {
  return make_float4(x, y, z, w);
}

#else  // C++

struct float3 {
  float x, y, z;
};
struct float4 {
  float x, y, z, w;
};

#define KERNEL
#define KERNEL_FUNCTION inline
#define LOCAL_RECORD(type, name) type& name = *static_cast<type*>(block_memory(sizeof(type)))
#define ITEM_ID() item_global_id()
#define LOCAL_ID() item_local_id()
#define LOCAL_SIZE() item_local_size()
#define LOCAL_BARRIER() item_barrier()
// The items of a block take turns on one thread: plain updates are atomic.
#define LOCAL_ATOMIC_OR(p, v) (*(p) |= (v))
#define LOCAL_ATOMIC_AND(p, v) (*(p) &= (v))
#define FMA(a, b, c) std::fma(a, b, c)
#define AS_FLOAT(u) __builtin_bit_cast(float, (uint)(u))

inline float half_value(half h) { return half_to_float(h); }

inline float3 MAKE_FLOAT3(float x, float y, float z) { return float3{x, y, z}; }
inline float4 MAKE_FLOAT4(float x, float y, float z, float w) { return float4{x, y, z, w}; }

// OpenCL's built-ins on scalars, as this namespace sees them.
inline float sqrt(float a) { return std::sqrt(a); }
inline float fabs(float a) { return std::fabs(a); }
inline float min(float a, float b) { return std::fmin(a, b); }
inline float max(float a, float b) { return std::fmax(a, b); }
inline uint min(uint a, uint b) { return a < b ? a : b; }
inline uint max(uint a, uint b) { return a > b ? a : b; }

uint item_global_id();
uint item_local_id();
uint item_local_size();
void item_barrier();
void* block_memory(std::size_t size);

#endif

#define GLOBAL
#define LOCAL
#define ITEM_COUNT_PARAM , const uint item_count
#define ITEM_COUNT item_count
#define XYZ(v) MAKE_FLOAT3((v).x, (v).y, (v).z)

// OpenCL's vector arithmetic on float3, component by component; dot products
// sum in the order x, y, z, as OpenCL's do.
KERNEL_FUNCTION float3 operator+(float3 a, float3 b) {
  return MAKE_FLOAT3(a.x + b.x, a.y + b.y, a.z + b.z);
}
KERNEL_FUNCTION float3 operator-(float3 a, float3 b) {
  return MAKE_FLOAT3(a.x - b.x, a.y - b.y, a.z - b.z);
}
KERNEL_FUNCTION float3 operator-(float3 a) { return MAKE_FLOAT3(-a.x, -a.y, -a.z); }
KERNEL_FUNCTION float3 operator*(float s, float3 a) { return MAKE_FLOAT3(s * a.x, s * a.y, s * a.z); }
KERNEL_FUNCTION float3 operator/(float3 a, float s) { return MAKE_FLOAT3(a.x / s, a.y / s, a.z / s); }
KERNEL_FUNCTION float3& operator+=(float3& a, float3 b) {
  a = a + b;
  return a;
}
KERNEL_FUNCTION float dot(float3 a, float3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
KERNEL_FUNCTION float length(float3 a) { return sqrt(dot(a, a)); }

KERNEL_FUNCTION float LOAD_HALF(uint i, const half* p) { return half_value(p[i]); }
KERNEL_FUNCTION float3 LOAD_HALF3(uint i, const half* p) {
  return MAKE_FLOAT3(half_value(p[3 * i]), half_value(p[3 * i + 1]), half_value(p[3 * i + 2]));
}
KERNEL_FUNCTION float4 LOAD_HALF4(uint i, const half* p) {
  return MAKE_FLOAT4(half_value(p[4 * i]), half_value(p[4 * i + 1]), half_value(p[4 * i + 2]),
                     half_value(p[4 * i + 3]));
}
