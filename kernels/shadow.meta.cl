// Shadow kernel template. The host makes two copies, replacing the
// placeholder by "1" for banks with per-sphere radii and "0" for the others,
// which pass their one radius after the points. Every copy then takes the
// bank's sphere groups, built when the bank is loaded. The CUDA build makes
// the same copies; its kernels take the item count as a last argument.
KERNEL void shadow%0(GLOBAL const half* positions, GLOBAL const half* cells,
                     GLOBAL const uint* cell_ends, const float4 bank, const uint first_cell,
                     const uint last_cell, const uint first_sphere, const uint end_sphere,
                     const float4 light, const uint mask_bit, GLOBAL shadow_point* points
#if !%0
                     , const float default_radius
#endif
                     , GLOBAL const uint* groups
                     ITEM_COUNT_PARAM
) {
#if %0
  const float default_radius = 0.0f;
#endif
  LOCAL_RECORD(group_local, shared);
  trace_shadow(positions, cells, cell_ends, bank, first_cell, last_cell, first_sphere, end_sphere,
               light, mask_bit, points, default_radius, %0, ITEM_COUNT, groups, &shared);
}
