// The renderer's fatal conditions ("Out of memory", "Load by thread error, already
// loading!", ...): raised anywhere below main, which prints the text without a line
// end and ends the run with -1.
#pragma once

#include <stdexcept>
#include <string>

struct fatal_text : std::runtime_error {
  explicit fatal_text(const std::string& text) : std::runtime_error(text) {}
};
