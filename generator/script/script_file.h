// Reading a transform script: comments, lower-casing, rows with their tag prefix,
// and the parser state that every command shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "generator/transforms/xform.h"

// A selection saved by `stack`, with the block starts that the stack block's
// records held before it, so a block nested on the same record gets them back.
struct saved_selection {
  std::vector<xform*> maps;
  std::vector<std::pair<xform*, uint32_t>> stack_starts;
};

// What the commands of one parse act on. The maps themselves live in `model`.
struct script_parser_state {
  std::vector<xform*> selection;                  // maps the next commands act on
  std::vector<saved_selection> saved_selections;  // pushed by stack, popped by endstack
};
extern script_parser_state script_state;
void reset_script_state();

// Reads and parses the script file, then gives each map with xaos tags its xaos
// row. False when the file cannot be read or a row fails (reported on standard
// output: an unreadable file always, a row only when print_messages, which the
// process of slice 0 sets).
bool read_script_file(const std::string& file_name, bool print_messages);
// Parses script text; a failing row is reported under the file name.
bool parse_script(const std::string& text, const std::string& file_name, bool print_messages);
// The text without its // and /* */ comments; line ends are kept.
std::string strip_comments(const std::string& text);
// One row from the position up to its line end, which it leaves unread.
bool parse_row(const std::string& text, std::size_t& position, std::string& error_text, bool print_messages);
// True when the map is one that a command with this row prefix acts on.
bool passes_prefix(const xform& map, const std::vector<std::string>& prefix);
