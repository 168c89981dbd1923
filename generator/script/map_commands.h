// Commands that create maps, select them, tag them, name their xaos targets,
// define variables and print values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

bool cmd_xform(const std::string& text, std::size_t& position);  // xform and newmap
bool cmd_final(const std::vector<std::string>& prefix, std::string& error_text);
bool cmd_ifs(const std::vector<std::string>& prefix);
bool cmd_tag(const std::vector<std::string>& prefix, const std::string& text, std::size_t& position);
bool cmd_xaos(const std::vector<std::string>& prefix, const std::string& text, std::size_t& position);
bool cmd_let(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
             std::size_t& position);
bool cmd_print(const std::string& text, std::string& error_text, std::size_t& position, bool print_messages);
