/*
 * Splits script and settings text into tokens, using a byte class table built from the shared
 * character sets. scan_token peeks at or consumes one token from a caller-held position. The read_
 * functions build on it to take identifiers, words, comma-separated tag lists and quoted or bare
 * string parameters.
 */
#include "common/token_scanner.h"

#include "common/text_utils.h"

namespace {

// The scanner's character classes, precomputed so that classifying a byte is a
// table lookup. Bytes of 0x80 and above and NUL belong to no class.
enum char_class : unsigned char { class_none, class_identifier, class_number, class_blank, class_line_end };

struct class_table {
  unsigned char entries[256] = {};
  class_table() {
    auto mark = [this](const std::string& set, char_class kind) {
      for (char c : set) entries[static_cast<unsigned char>(c)] = kind;
    };
    mark(identifier_chars, class_identifier);
    mark(number_chars, class_number);
    mark(blank_chars, class_blank);
    mark(line_end_chars, class_line_end);
  }
};

char_class class_of(char c) {
  // Built on the first call rather than at load time, so it does not rely on the order in which
  // other files' globals are constructed.
  static const class_table table;
  return static_cast<char_class>(table.entries[static_cast<unsigned char>(c)]);
}

bool is_word_char(char c) {
  char_class k = class_of(c);
  return k == class_identifier || k == class_number;
}

token_code single_char_token(char c) {
  switch (c) {
    case ',': return token_comma;
    case '+': return token_plus;
    case '-': return token_minus;
    case '*': return token_star;
    case '/': return token_slash;
    case '(': return token_open_paren;
    case ')': return token_close_paren;
    case '[': return token_open_bracket;
    case ']': return token_close_bracket;
    case '{': return token_open_brace;
    case '}': return token_close_brace;
    case '\'': return token_apostrophe;
    case '"': return token_double_quote;
    default: return token_other;
  }
}

// Reads a run of word characters from p (the first one must satisfy `first_ok`),
// then passes the blanks after it.
template <class first_test>
std::string read_run(const std::string& text, std::size_t& position, first_test first_ok) {
  std::size_t p = position;
  skip_blanks(text, p);
  std::size_t start = p;
  // When the first byte fails first_ok, the run is empty, but the blanks are still passed and
  // position still moves.
  if (p < text.size() && first_ok(text[p])) {
    ++p;
    while (p < text.size() && is_word_char(text[p])) ++p;
  }
  std::string result = text.substr(start, p - start);
  skip_blanks(text, p);
  position = p;
  return result;
}

}  // namespace

bool token_is_consumed(token_code code) {
  // Only single bytes that are stepped over advance: punctuation, quotes and line ends. Numbers,
  // identifiers, the end of text and token_other leave the position where it is.
  return code != token_number && code != token_identifier && code != token_end_of_text && code != token_other;
}

void skip_blanks(const std::string& text, std::size_t& position) {
  while (position < text.size() && class_of(text[position]) == class_blank) ++position;
}

bool skip_to_line_end(const std::string& text, std::size_t& position) {
  std::size_t start = position;
  while (position < text.size() && class_of(text[position]) != class_line_end) ++position;
  // True when any byte was passed; the line-end byte itself is left in place.
  return position != start;
}

token_code scan_token(const std::string& text, std::size_t& position, bool consume) {
  std::size_t p = position;
  skip_blanks(text, p);
  if (p >= text.size()) return token_end_of_text;
  char c = text[p];
  token_code code;
  switch (class_of(c)) {
    case class_identifier: code = token_identifier; break;
    case class_number: code = token_number; break;
    case class_line_end: code = token_line_end; break;
    default: code = single_char_token(c); break;
  }
  // A consume moves position one past the token byte, and so also past the blanks before it; a
  // peek leaves position untouched.
  if (consume && token_is_consumed(code)) position = p + 1;
  return code;
}

std::string read_identifier(const std::string& text, std::size_t& position) {
  // The first byte must be a letter or '_', so "2x" gives an empty identifier, while read_word
  // reads all of "2x".
  return read_run(text, position, [](char c) { return class_of(c) == class_identifier; });
}

std::string read_word(const std::string& text, std::size_t& position) {
  return read_run(text, position, is_word_char);
}

void read_tag_list(std::vector<std::string>& list, const std::string& text, std::size_t& position) {
  std::string word = read_word(text, position);
  while (!word.empty()) {
    list.push_back(word);
    // Example "a, b c": reads a, consumes the comma, reads b, then stops at c because no comma
    // follows it.
    if (scan_token(text, position, false) != token_comma) return;
    scan_token(text, position, true);
    skip_blanks(text, position);
    word = read_word(text, position);
  }
}

std::string read_string_parameter(const std::string& text, std::string& error_text, std::size_t& position) {
  std::string s;
  std::size_t p = position;
  skip_blanks(text, p);
  token_code first = scan_token(text, p, false);
  if (first == token_line_end) {
    position = p;
    return s;
  }
  if (first == token_apostrophe || first == token_double_quote) {
    scan_token(text, p, true);
    // Each peek skips blanks, so blanks just before the closing quote are dropped too: ' a b '
    // reads "a b".
    skip_blanks(text, p);
    for (;;) {
      token_code next = scan_token(text, p, false);
      if (next == first) {
        scan_token(text, p, true);
        skip_blanks(text, p);
        position = p;
        return s;
      }
      // On a missing closing quote the error is set, position stays where it was, and the
      // characters gathered so far are returned.
      if (p >= text.size() || next == token_line_end) {
        error_text = "Quote missing, string not ended correctly.";
        return s;
      }
      s += text[p];
      ++p;
    }
  }
  for (;;) {
    if (p >= text.size()) break;
    token_code next = scan_token(text, p, false);
    // The comma or line end is not consumed, and neither are the blanks in front of it. Blanks
    // before the end of text are added, then removed by trim_right.
    if (next == token_comma || next == token_line_end) break;
    s += text[p];
    ++p;
  }
  position = p;
  return trim_right(s);
}
