#include "generator/transforms/path_pattern.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_map>

#include "common/text_utils.h"

namespace {

enum class pattern_char { open, close, comma, bracket_open, bracket_close, space, word, end };

// The tables address their entries by u32; a pattern that outgrows them could
// not be held anyway.
uint32_t table_offset(std::size_t size) {
  if (size > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  return static_cast<uint32_t>(size);
}

struct pattern_reader {
  const std::string& text;
  const xform_ptr_list& maps;
  path_pattern& pattern;
  std::string& error_text;
  std::size_t position = 0;
  // The sets stored by this compile, by the words that made them joined with
  // commas (which no word holds): a pattern that repeats a word keeps one set.
  std::unordered_map<std::string, path_span> stored_sets = {};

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

  // Adds the word (blanks inside it kept, around it trimmed) to those of a position.
  void read_pattern_word(std::vector<std::string>& words) {
    const std::size_t start = position;
    while (at_word()) ++position;
    std::string word = text.substr(start, position - start);
    trim_left(trim_right(word));
    if (!word.empty()) words.push_back(std::move(word));
  }

  // The set of the maps that carry one of the words, in the order of the words
  // and then of the maps, without repeats.
  path_span set_of(const std::vector<std::string>& words) {
    std::string key;
    for (std::size_t i = 0; i < words.size(); ++i) key += (i ? "," : "") + words[i];
    if (const auto found = stored_sets.find(key); found != stored_sets.end()) return found->second;
    std::vector<uint32_t>& indices = pattern.map_indices;
    path_span set;
    if (words.size() == 1) {
      set.first = table_offset(indices.size());
      for (std::size_t i = 0; i < maps.size(); ++i)
        if (is_listed(maps[i]->tags, words[0])) indices.push_back(static_cast<uint32_t>(i));
    } else {
      std::vector<path_span> parts;
      for (const std::string& word : words) parts.push_back(set_of({word}));
      set.first = table_offset(indices.size());
      for (const path_span& part : parts)
        for (uint32_t i = 0; i < part.count; ++i) {
          const uint32_t index = indices[part.first + i];
          if (std::find(indices.begin() + set.first, indices.end(), index) == indices.end())
            indices.push_back(index);
        }
    }
    set.count = table_offset(indices.size()) - set.first;
    stored_sets.emplace(std::move(key), set);
    return set;
  }

  bool read_pattern_element() {
    std::vector<std::string> words;
    if (at_word()) {
      read_pattern_word(words);
    } else if (peek_pattern_char() == pattern_char::bracket_open) {
      next_pattern_char();
      for (;;) {
        if (at_word()) read_pattern_word(words);
        else if (peek_pattern_char() == pattern_char::comma) next_pattern_char();
        else break;
      }
      if (peek_pattern_char() != pattern_char::bracket_close) {
        error_text = "[ must end with ].";
        return false;
      }
      next_pattern_char();
    }
    pattern.positions.push_back(set_of(words));
    return true;
  }

  bool read_pattern_sequence() {
    const path_span sequence_start{table_offset(pattern.positions.size()), 0};
    bool read = read_pattern_element();
    while (read && peek_pattern_char() == pattern_char::comma) {
      next_pattern_char();
      read = read_pattern_element();
    }
    if (!read) {
      // The positions of a sequence that failed belong to no alternative.
      pattern.positions.resize(sequence_start.first);
      return false;
    }
    pattern.alternatives.push_back({sequence_start.first, table_offset(pattern.positions.size()) - sequence_start.first});
    return true;
  }
};

}  // namespace

bool compile_path_pattern(path_pattern& pattern, const std::string& text, const xform_ptr_list& maps,
                          std::string& error_text) {
  pattern_reader reader{text, maps, pattern, error_text};
  if (reader.peek_pattern_char() != pattern_char::open) return reader.read_pattern_sequence();
  for (;;) {
    reader.next_pattern_char();  // the "(" of the group
    if (!reader.read_pattern_sequence()) return false;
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
