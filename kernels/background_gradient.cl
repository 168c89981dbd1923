// Example background kernel (parameter background_opencl): the sky gradient,
// written into the colour words of every ray that missed. Rays of later
// passes get alpha 1, like the CPU background.
__kernel void background(__global const float4* directions, __global hit_record* hits,
                         const uint pass_number) {
  size_t pixel = get_global_id(0);
  __global hit_record* hit = hits + pixel;
  if (hit->state != RAY_TO_TRACE || !(hit->weight > 0.0f)) return;
  float3 d = directions[pixel].xyz;
  float len = length(d);
  float4 c = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
  if (len > 0.0f) {
    float t = 2.0f * d.z / len;
    if (t > 1.0f) {
      float a = t - 1.0f;
      float q = 1.0f - a;
      c = (float4)(a * 0.30588236f, a * 0.19215687f, a * 0.17254902f, a + q);
    } else {
      float q = 1.0f - t;
      c = (float4)(t * 0.93333334f + q * 0.17254902f, t * 0.93333334f + q * 0.41568628f,
                   t * 1.0f + q * 0.7607843f, t + q);
    }
  }
  if (pass_number > 0) c.w = 1.0f;
  hit->color[0] = c.x;
  hit->color[1] = c.y;
  hit->color[2] = c.z;
  hit->reflection = c.w;
}
