// Script commands that open and close blocks (paths, flame blocks, stack blocks),
// place stack operations, add post filters and set the colour source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stack blocks and operations; a row prefix is refused.
bool cmd_stack(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
               std::size_t& position);
bool cmd_endstack(const std::vector<std::string>& prefix, std::string& error_text);
// command_id: id_runstack or id_clearstack.
bool cmd_stack_op(uint32_t command_id, const std::vector<std::string>& prefix, const std::string& text,
                  std::string& error_text, std::size_t& position);
void push_selection();
void pop_selection();

// Path blocks.
bool cmd_path(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
              std::size_t& position);
bool cmd_else(const std::vector<std::string>& prefix, std::string& error_text);
bool cmd_end(const std::vector<std::string>& prefix, std::string& error_text);

// Flame blocks (`flame`/`sum`, `endflame`/`endsum`).
bool cmd_flame(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
               std::size_t& position);
bool cmd_endflame(const std::vector<std::string>& prefix, std::string& error_text);

// Global settings: they ignore the selection and the prefix.
bool cmd_post_filter(const std::string& text, std::string& error_text, std::size_t& position);
// corner 0 to 3: color00, color01, color10, color11.
bool cmd_corner_color(uint32_t corner, const std::string& keyword, const std::string& text,
                      std::string& error_text, std::size_t& position);
bool cmd_color_png(const std::string& text, std::string& error_text, std::size_t& position);
