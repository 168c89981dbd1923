// One render job of sphere-render: bank list, background, OpenCL, pipeline, report.
#pragma once

#include <cstdint>
#include <string>

// Returns the process exit code: 0 after the picture was written, -1 when the bank
// list cannot be opened, a setting is unusable, a GPU pass failed or the picture
// could not be written. Fatal texts and GPU errors outside the passes propagate to
// main. Every bank loader thread has been joined when it returns or throws.
int run_render_job(const std::string& bank_list_file, const std::string& output_file,
                   int32_t frame);
