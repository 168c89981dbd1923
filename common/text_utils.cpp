/*
 * Defines the scanner's character sets and small string helpers: byte-wise trimming and lowering,
 * list membership, and decimal parsing in a lenient strtoll form and a strict digits-only form.
 */
#include "common/text_utils.h"

#include <cctype>
#include <cstdlib>
#include <limits>

const std::string identifier_chars = "_abcdefghijklmnopqrstuvwxyz";
const std::string number_chars = "0123456789.";
const std::string blank_chars = " \t\v\f";
const std::string line_end_chars = "\n\r";

bool char_in_set(char c, const std::string& set) {
  // NUL is refused before the search, so no set ever matches it.
  return c != '\0' && set.find(c) != std::string::npos;
}

static bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string& trim_left(std::string& text) {
  size_t first = 0;
  while (first < text.size() && is_white(text[first])) ++first;
  text.erase(0, first);
  return text;
}

std::string& trim_right(std::string& text) {
  size_t end = text.size();
  while (end > 0 && is_white(text[end - 1])) --end;
  text.erase(end);
  return text;
}

void to_lower(std::string& text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool is_listed(const std::vector<std::string>& list, const std::string& word) {
  for (const std::string& entry : list)
    if (entry == word) return true;
  return false;
}

int64_t parse_decimal(const char* text) { return std::strtoll(text, nullptr, 10); }

bool parse_count(const char* text, uint64_t& count) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*c - '0');
    // Tests before multiplying so that value*10+digit fits in 64 bits: "18446744073709551615" is
    // accepted, while "18446744073709551616" fails on its last digit.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  count = value;
  return true;
}

int32_t parse_decimal32(const char* text) {
  int64_t value = parse_decimal(text);
  // strtoll saturates at the int64 limits, and this clamps again to the int32 limits.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
