// The script command that loads a PLY model into each selected map.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// model NAME[, SCALE]: each selected map that passes the prefix loads the file
// itself. A file that cannot be loaded throws (and so ends the run).
bool cmd_model(const std::string& keyword, const std::vector<std::string>& prefix, const std::string& text,
               std::string& error_text, std::size_t& position);
