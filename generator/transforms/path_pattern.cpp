#include "generator/transforms/path_pattern.h"

#include <algorithm>

#include "common/text_utils.h"

namespace {

enum class pattern_char { open, close, comma, bracket_open, bracket_close, space, word, end };

struct pattern_reader {
  const std::string& text;
  const xform_ptr_list& maps;
  std::string& error_text;
  std::size_t position = 0;

  pattern_char peek_pattern_char() const {
    if (position >= text.size()) return pattern_char::end;
    switch (text[position]) {
      case '(': return pattern_char::open;
      case ')': return pattern_char::close;
      case ',': return pattern_char::comma;
      case '[': return pattern_char::bracket_open;
      case ']': return pattern_char::bracket_close;
      case ' ': return pattern_char::space;
      default: return pattern_char::word;
    }
  }
  pattern_char next_pattern_char() {
    const pattern_char c = peek_pattern_char();
    if (c != pattern_char::end) ++position;
    return c;
  }
  bool at_word() const {
    const pattern_char c = peek_pattern_char();
    return c == pattern_char::word || c == pattern_char::space;
  }

  // Adds the maps that carry the word (blanks inside it kept, around it trimmed).
  void read_pattern_word(path_position& set) {
    const std::size_t start = position;
    while (at_word()) ++position;
    std::string word = text.substr(start, position - start);
    trim_left(trim_right(word));
    if (word.empty()) return;
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const uint32_t index = static_cast<uint32_t>(i);
      if (is_listed(maps[i]->tags, word) && std::find(set.begin(), set.end(), index) == set.end())
        set.push_back(index);
    }
  }

  bool read_pattern_element(path_alternative& sequence) {
    path_position set;
    if (at_word()) {
      read_pattern_word(set);
    } else if (peek_pattern_char() == pattern_char::bracket_open) {
      next_pattern_char();
      for (;;) {
        if (at_word()) read_pattern_word(set);
        else if (peek_pattern_char() == pattern_char::comma) next_pattern_char();
        else break;
      }
      if (peek_pattern_char() != pattern_char::bracket_close) {
        error_text = "[ must end with ].";
        return false;
      }
      next_pattern_char();
    }
    sequence.push_back(std::move(set));
    return true;
  }

  bool read_pattern_sequence(path_pattern& pattern) {
    path_alternative sequence;
    if (!read_pattern_element(sequence)) return false;
    while (peek_pattern_char() == pattern_char::comma) {
      next_pattern_char();
      if (!read_pattern_element(sequence)) return false;
    }
    pattern.push_back(std::move(sequence));
    return true;
  }
};

}  // namespace

bool compile_path_pattern(path_pattern& pattern, const std::string& text, const xform_ptr_list& maps,
                          std::string& error_text) {
  pattern_reader reader{text, maps, error_text};
  if (reader.peek_pattern_char() != pattern_char::open) return reader.read_pattern_sequence(pattern);
  for (;;) {
    reader.next_pattern_char();  // the "(" of the group
    if (!reader.read_pattern_sequence(pattern)) return false;
    if (reader.next_pattern_char() != pattern_char::close) {
      error_text = "Error ')' expected.";
      return false;
    }
    // Whatever stands between groups is passed over.
    for (;;) {
      const pattern_char c = reader.peek_pattern_char();
      if (c == pattern_char::end) return true;
      if (c == pattern_char::open) break;
      reader.next_pattern_char();
    }
  }
}
