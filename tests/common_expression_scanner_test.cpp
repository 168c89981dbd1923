/*
 * Tests the token scanner under the expression reader. scan_token gives a small code for the kind
 * of the next token, either only looking or also consuming it. The other helpers read identifiers,
 * words, comma tag lists and string parameters from a position they move forward.
 */
#include <gtest/gtest.h>

#include "common/token_scanner.h"

TEST(TokenScanner, CodesOfEveryCharacterKind) {
  // Punctuation and line ends are consumed, one character each. Numbers (code 12), lowercase or
  // underscore names (13), the end or blanks alone (14) and other characters such as capitals (17)
  // are only recognised and leave the position at 0. Blanks are passed only when the token after
  // them is consumed: "\tQ" stays at 0, while "   ," reaches 4.
  struct { std::string text; int code; size_t consumed_to; } cases[] = {
      {",", 0, 1},   {"+", 1, 1},  {"-", 2, 1},   {"*", 3, 1},   {"/", 4, 1},  {"(", 5, 1},
      {")", 6, 1},   {"[", 7, 1},  {"]", 8, 1},   {"{", 9, 1},   {"}", 10, 1}, {"\n", 11, 1},
      {"\r", 11, 1}, {"7", 12, 0}, {".5", 12, 0}, {"a", 13, 0},  {"_x", 13, 0}, {"", 14, 0},
      {" \t\v\f", 14, 0}, {"'", 15, 1}, {"\"", 16, 1}, {"A", 17, 0}, {"#", 17, 0}, {";", 17, 0},
      {"\tQ", 17, 0}, {"\x80", 17, 0}, {"\b", 17, 0}, {"=", 17, 0},
      {"   ,", 0, 4},  // consuming passes the blanks before the token
  };
  for (const auto& c : cases) {
    size_t peek_position = 0;
    EXPECT_EQ(scan_token(c.text, peek_position, false), c.code) << c.text;
    EXPECT_EQ(peek_position, 0u) << "peeking moved the position on " << c.text;
    size_t position = 0;
    EXPECT_EQ(scan_token(c.text, position, true), c.code) << c.text;
    EXPECT_EQ(position, c.consumed_to) << c.text;
  }
}

// "\r\n" gives two line-end tokens. At the end of the text the position stays at 3.
TEST(TokenScanner, LineEndsAndEndOfText) {
  std::string text = "x\r\n";
  size_t position = 1;
  EXPECT_EQ(scan_token(text, position, true), token_line_end);
  EXPECT_EQ(scan_token(text, position, true), token_line_end);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(scan_token(text, position, true), token_end_of_text);
  EXPECT_EQ(position, 3u);

  size_t p = 0;
  std::string row = "  abc\n";
  // It stops on the line end and does not pass it, so the second call from 5 returns false and
  // does not move.
  EXPECT_TRUE(skip_to_line_end(row, p));
  EXPECT_EQ(p, 5u);
  EXPECT_FALSE(skip_to_line_end(row, p));
  EXPECT_EQ(p, 5u);
  p = 0;
  EXPECT_TRUE(skip_to_line_end(std::string("abc"), p));
  EXPECT_EQ(p, 3u);
}

TEST(TokenScanner, IdentifiersAndWords) {
  // Identifiers start with a lowercase letter or underscore and may hold digits and dots. Words
  // may also start with a digit. Both pass the blanks around them: the first case ends at 2 + 18 +
  // 2 = 22. When nothing is read, the leading blanks are still passed, so "  12ab" gives an empty
  // identifier at 2.
  struct { std::string text; std::string identifier; size_t identifier_end; std::string word; size_t word_end; } cases[] = {
      {"  base_sphere_radius  = 1", "base_sphere_radius", 22, "base_sphere_radius", 22},
      {"a.b+1", "a.b", 3, "a.b", 3},
      {"x1.5 ", "x1.5", 5, "x1.5", 5},
      {"  12ab", "", 2, "12ab", 6},
      {"Abc", "", 0, "", 0},
      {"", "", 0, "", 0},
      {"\t-x", "", 1, "", 1},
      {"a\nb", "a", 1, "a", 1},
  };
  for (const auto& c : cases) {
    size_t p = 0;
    EXPECT_EQ(read_identifier(c.text, p), c.identifier) << c.text;
    EXPECT_EQ(p, c.identifier_end) << c.text;
    p = 0;
    EXPECT_EQ(read_word(c.text, p), c.word) << c.text;
    EXPECT_EQ(p, c.word_end) << c.text;
  }
}

// Tags are added to the end of the list, so existing entries stay.
TEST(TokenScanner, TagLists) {
  std::vector<std::string> list = {"kept"};
  std::string text = "a, b,,c";
  size_t p = 0;
  read_tag_list(list, text, p);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "b"}));
  EXPECT_EQ(p, 5u);  // at the second of the two adjacent commas

  list.clear();
  p = 0;
  // Tags may start with a digit, and the list stops at the line end, at 10.
  text = "t1 ,2x , y\nz";
  read_tag_list(list, text, p);
  EXPECT_EQ(list, (std::vector<std::string>{"t1", "2x", "y"}));
  EXPECT_EQ(p, 10u);

  list.clear();
  p = 0;
  text = "a, +";  // a comma that no word follows is consumed
  read_tag_list(list, text, p);
  EXPECT_EQ(list, (std::vector<std::string>{"a"}));
  EXPECT_EQ(p, 3u);
}

TEST(TokenScanner, StringParameters) {
  // Blanks inside quotes are dropped at both ends, and one blank after the closing quote is passed
  // (end 11). An unquoted string runs to a comma or line end, so "f(1, 2)" gives "f(1". A line end
  // inside quotes is an error and leaves the position at 0. A line end before any string gives an
  // empty string with no error.
  struct { std::string text; std::string result; size_t end; std::string error; } cases[] = {
      {"' m.ply  ' ,", "m.ply", 11, ""},
      {"' m.ply  \n'", "", 0, "Quote missing, string not ended correctly."},
      {"'abc", "", 0, "Quote missing, string not ended correctly."},
      {"my file.png ,2", "my file.png", 11, ""},
      {"  \"it's a b\"x", "it's a b", 12, ""},
      {"'say \"hi\"'", "say \"hi\"", 10, ""},
      {"  \nrest", "", 2, ""},
      {"", "", 0, ""},
      {"f(1, 2)", "f(1", 3, ""},
      {"a'b\"c\n", "a'b\"c", 5, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    size_t p = 0;
    std::string s = read_string_parameter(c.text, error, p);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.error.empty()) {
      EXPECT_EQ(s, c.result) << c.text;
    }
    EXPECT_EQ(p, c.end) << c.text;
  }
}
