// The one place that names every global of sphere-render.
#pragma once

// Puts every global of the renderer back to its start, as at the start of a
// run: the common folder's state, the background, the bank list and buffers
// (joining their loaders), the timers, the host ray buffers and the band size, the random
// streams, the OpenCL buffer set and set-up (released) with its local-memory
// limit, and the shadow pass's scratch arrays.
void reset_renderer_globals();
