#include "generator/script/script_file.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text_utils.h"
#include "common/token_scanner.h"
#include "generator/script/command_table.h"

script_parser_state script_state;

void reset_script_state() { script_state = script_parser_state(); }

namespace {

enum class comment_state { none, line, block };

// A CR LF pair becomes one LF; every other byte is kept as it is.
std::string join_crlf(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text.push_back(raw[i]);
  return text;
}

// Entry j of a map's xaos row is 1 when map j carries one of the map's xaos tags,
// else 0. The maps are indexed by tag once, so a script of many maps with long
// xaos rows costs time in proportion to its rows and tags, not to their product.
void build_xaos_rows() {
  const std::size_t count = model.xform_list.size();
  std::unordered_map<std::string_view, std::vector<uint32_t>> maps_by_tag;
  for (std::size_t j = 0; j < count; ++j)
    for (const std::string& tag : model.xform_list[j]->tags) {
      std::vector<uint32_t>& maps = maps_by_tag[tag];
      if (maps.empty() || maps.back() != j) maps.push_back(static_cast<uint32_t>(j));
    }
  for (auto& m : model.xform_list) {
    if (m->xaos_tags.empty()) continue;
    std::vector<double> row(count, 0.0);
    for (const std::string& tag : m->xaos_tags) {
      const auto found = maps_by_tag.find(tag);
      if (found == maps_by_tag.end()) continue;
      for (uint32_t j : found->second) row[j] = 1.0;
    }
    m->xaos.insert(m->xaos.end(), row.begin(), row.end());
  }
}

}  // namespace

bool passes_prefix(const xform& map, const std::vector<std::string>& prefix) {
  return prefix.empty() || xform_has_tag(map, prefix);
}

std::string strip_comments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  comment_state state = comment_state::none;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case comment_state::none:
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
          state = comment_state::line;
          ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
          state = comment_state::block;  // the '*' is looked at in the block state
        } else {
          out.push_back(c);
        }
        break;
      case comment_state::line:
        if (char_in_set(c, line_end_chars)) {
          out.push_back(c);
          state = comment_state::none;
        }
        break;
      case comment_state::block:
        if (i >= 3 && text[i - 2] == '*' && text[i - 1] == '/') {
          out.push_back(c);  // copied without testing it for a new comment
          state = comment_state::none;
        } else if (char_in_set(c, line_end_chars)) {
          out.push_back(c);
        }
        break;
    }
  }
  return out;
}

bool parse_row(const std::string& text, std::size_t& position, std::string& error_text, bool print_messages) {
  std::vector<std::string> prefix;
  if (scan_token(text, position, false) == token_open_bracket) {
    scan_token(text, position, true);
    skip_blanks(text, position);
    read_tag_list(prefix, text, position);
    if (scan_token(text, position, true) != token_close_bracket) {
      error_text = "Error, no closing bracket found in rowfilter.";
      return false;
    }
    skip_blanks(text, position);
  }
  if (scan_token(text, position, false) == token_identifier &&
      !dispatch_command(prefix, text, error_text, position, print_messages))
    return false;
  const token_code next = scan_token(text, position, false);
  if (next == token_line_end || next == token_end_of_text) return true;
  error_text = "Error parsing row.";
  return false;
}

bool parse_script(const std::string& script, const std::string& file_name, bool print_messages) {
  std::string text = strip_comments(script);
  // Only A-Z: bytes of other character sets stay as they are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::size_t position = 0;
  std::string error_text;
  uint64_t row = 1;
  bool ok = parse_row(text, position, error_text, print_messages);
  while (ok) {
    if (scan_token(text, position, false) == token_end_of_text) return true;
    scan_token(text, position, true);  // the line end that ended the row
    skip_blanks(text, position);
    ++row;
    ok = parse_row(text, position, error_text, print_messages);
  }
  if (print_messages)
    std::cout << "Error in " << file_name << " on line " << row << ". " << error_text << "\n";
  return false;
}

bool read_script_file(const std::string& file_name, bool print_messages) {
  std::string raw;
  bool read = false;
  if (std::FILE* file = std::fopen(file_name.c_str(), "rb")) {
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) raw.append(buffer, got);
    // A folder opens but cannot be read: report it like a file that is missing.
    read = !std::ferror(file);
    std::fclose(file);
  }
  if (!read) {
    std::cout << "Error opening file " << file_name << "\n";
    return false;
  }
  if (!parse_script(join_crlf(raw), file_name, print_messages)) return false;
  build_xaos_rows();
  return true;
}
