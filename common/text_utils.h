// Text utilities and the fixed character sets of the script and settings readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Character classes of the token scanner. A byte belongs to a set when it equals
// one of the set's characters; NUL and bytes of 0x80 and above never do.
extern const std::string identifier_chars;  // '_' and a-z
extern const std::string number_chars;      // 0-9 and '.'
extern const std::string blank_chars;       // space, \t, \v, \f
extern const std::string line_end_chars;    // \n, \r

bool char_in_set(char c, const std::string& set);

// Erase leading / trailing white space (isspace in the C locale); return the string.
std::string& trim_left(std::string& text);
std::string& trim_right(std::string& text);
void to_lower(std::string& text);
// True when word equals one of the list's words, byte for byte.
bool is_listed(const std::vector<std::string>& list, const std::string& word);

// A decimal integer as atoi reads it: leading white space, optional sign, digits up
// to the first other character; no digits reads 0. Out-of-range values saturate.
int64_t parse_decimal(const char* text);
int32_t parse_decimal32(const char* text);
// A count written as decimal digits only (no sign, no blanks), within 64 bits;
// false for anything else.
bool parse_count(const char* text, uint64_t& count);
