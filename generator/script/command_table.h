// The script's command words: lookup, dispatch, and the handlers that turn
// transform keywords into transforms through the factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the command word at the position and runs its handler; an unknown word
// fails with "Unknown command WORD.".
bool dispatch_command(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
                      std::size_t& position, bool print_messages);

// Transform commands: read the numbers (and for the plane form an optional plane
// word), then add the transform to each selected map that passes the prefix.
bool add_plain_transform(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                         const std::string& text, std::string& error_text, std::size_t& position);
bool add_plane_transform(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                         const std::string& text, std::string& error_text, std::size_t& position);
bool cmd_rotate(const std::string& keyword, const std::vector<std::string>& prefix, const std::string& text,
                std::string& error_text, std::size_t& position);

// Reads a transform command's numbers and its optional plane word (xy, xz, yz).
// The numbers after a plane word are read a second time, so each rnd in them
// draws twice.
bool read_plane_numbers(const std::string& text, std::size_t& position, std::vector<double>& numbers,
                        uint32_t& plane, std::string& error_text);

// Adds the transform to every map of the selection that passes the prefix; on a
// refused count writes arg_count_message(keyword) and stops.
bool apply_to_selection(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                        const std::vector<double>& numbers, uint32_t plane, std::string& error_text);

std::string arg_count_message(const std::string& keyword);
