// Tiles of rays: a picture is traced in bands of whole rows, so that the rays,
// hit records and shadow points of a sample take a fixed working set however
// large the picture is; only the accumulated picture grows with it.
#pragma once

#include <cstddef>
#include <cstdint>

// Most pixels traced at once (a band holds at least one whole row). Tests
// lower it to cut small pictures into many tiles; reset_renderer_globals
// restores the default.
extern size_t tile_pixel_limit;
constexpr size_t default_tile_pixel_limit = size_t{1} << 22;

// Rows of one band of a picture `width` pixels wide and `height` rows high:
// as many as the limit allows, in whole groups of 8 rows when it allows 8 or
// more (the distance kernels hand out pixels in 8 x 8 blocks), at least one,
// at most the picture.
int32_t tile_rows(int32_t width, int32_t height, size_t pixel_limit);

// Bytes a render of width x height pixels holds at once: the accumulated
// picture plus the working set of the largest band.
uint64_t picture_memory_bytes(int32_t width, int32_t height, size_t pixel_limit);
