// Distance kernel template. The host makes eight copies, replacing the three
// placeholders by the bank flags has_reflection, has_radius and has_color
// ("0" or "1"); each copy is the kernel distmap<bits>. Arguments that a bank
// does not need are left out of its variant. The last argument (before the
// CUDA item count) is the bank's sphere groups, built when the bank is loaded.
// The CUDA build makes the same copies; its kernels take the item count as a
// last argument.
KERNEL void distmap%0%1%2(GLOBAL const half* positions, GLOBAL const half* cells,
                          GLOBAL const uint* cell_ends,
#if %0 || %2
                          GLOBAL const half* extras,
#endif
                          GLOBAL const float4* origins, const float4 bank,
                          const uint first_cell, const uint last_cell,
                          const uint first_sphere, const uint end_sphere,
                          GLOBAL const float4* directions, GLOBAL hit_record* hits
#if !(%0 && %2)
                          , const float4 defaults
#endif
#if !%1
                          , const float default_radius
#endif
                          , GLOBAL const uint* groups
                          ITEM_COUNT_PARAM
) {
#if !(%0 || %2)
  GLOBAL const half* extras = 0;
#endif
#if %0 && %2
  const float4 defaults = MAKE_FLOAT4(0.0f, 0.0f, 0.0f, 0.0f);
#endif
#if %1
  const float default_radius = 0.0f;
#endif
  LOCAL_RECORD(group_local, shared);
  trace_distance(positions, cells, cell_ends, extras, origins, bank, first_cell, last_cell,
                 first_sphere, end_sphere, directions, hits, defaults, default_radius, %0, %1, %2,
                 ITEM_COUNT, groups, &shared);
}
