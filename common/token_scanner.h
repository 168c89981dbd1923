// The lexical layer of the generator's script language and expressions: a blank
// skipper, a token scanner that peeks at (or consumes) the next token, and readers
// of identifiers, words, tag lists and string parameters. Every reader works on a
// text held whole in memory and a position that the caller owns and the reader
// advances.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Class of the next token. The numeric values are part of the script language's
// definition; callers may compare against them.
enum token_code : int {
  token_comma = 0,
  token_plus = 1,
  token_minus = 2,
  token_star = 3,
  token_slash = 4,
  token_open_paren = 5,
  token_close_paren = 6,
  token_open_bracket = 7,
  token_close_bracket = 8,
  token_open_brace = 9,
  token_close_brace = 10,
  token_line_end = 11,
  token_number = 12,      // next character is a digit or '.' (never consumed)
  token_identifier = 13,  // next character is '_' or a-z (never consumed)
  token_end_of_text = 14, // only blanks remain (never consumed)
  token_apostrophe = 15,
  token_double_quote = 16,
  token_other = 17,       // anything else (never consumed)
};

// True for the token kinds that scan_token moves past when asked to consume.
bool token_is_consumed(token_code code);

// Advances past space, tab, vertical tab and form feed (not line ends).
void skip_blanks(const std::string& text, std::size_t& position);
// Advances up to (not past) the next line end or the end of the text; true when
// the position moved.
bool skip_to_line_end(const std::string& text, std::size_t& position);
// Class of the next token after blanks. With consume false the position never
// changes; with consume true a consumed kind moves it past the blanks and the token.
token_code scan_token(const std::string& text, std::size_t& position, bool consume);

// An identifier ('_' or a-z, then those and digits and '.'), with the blanks
// around it passed; empty (leading blanks still passed) when none starts here.
std::string read_identifier(const std::string& text, std::size_t& position);
// Like read_identifier, but the first character may also be a digit or '.'.
std::string read_word(const std::string& text, std::size_t& position);
// Appends a comma-separated list of words to `list` (not cleared first).
void read_tag_list(std::vector<std::string>& list, const std::string& text, std::size_t& position);
// A quoted ('...' or "...") or unquoted (up to the next comma or line end) string.
// An unterminated quote sets the error text and leaves the position unchanged.
std::string read_string_parameter(const std::string& text, std::string& error_text, std::size_t& position);
