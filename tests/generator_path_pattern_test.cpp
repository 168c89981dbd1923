// Path patterns and the index sets they compile to. Maps 0 and 2 carry the tag a,
// map 1 the tag b, map 3 the tags c and a (listed second).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generator/transforms/path_pattern.h"

namespace {

xform_ptr_list tagged_maps() {
  const std::vector<std::vector<std::string>> tags = {{"a"}, {"b"}, {"a"}, {"c", "a"}};
  xform_ptr_list maps;
  for (const auto& t : tags) {
    maps.push_back(std::make_unique<xform>());
    maps.back()->tags = t;
  }
  return maps;
}

// A compiled pattern written out: alternatives of positions of map indices.
using pattern_sets = std::vector<std::vector<std::vector<uint32_t>>>;

pattern_sets sets_of(const path_pattern& compiled) {
  pattern_sets out;
  for (const path_span& alternative : compiled.alternatives) {
    out.emplace_back();
    for (uint32_t k = 0; k < alternative.count; ++k) {
      const path_span set = compiled.alternative_positions(alternative)[k];
      out.back().emplace_back(compiled.set_indices(set), compiled.set_indices(set) + set.count);
    }
  }
  return out;
}

struct pattern_case {
  std::string text;
  pattern_sets expected;
};

}  // namespace

TEST(PathPattern, TextsCompileToAlternativesOfIndexSets) {
  const xform_ptr_list maps = tagged_maps();
  const std::vector<uint32_t> a = {0, 2, 3}, b = {1}, any = {};
  const pattern_case cases[] = {
      {"a", {{a}}},
      {"a, b", {{a, b}}},
      {"[a, b], b", {{{0, 2, 3, 1}, b}}},
      {"[b,a,b]", {{{1, 0, 2, 3}}}},
      {"[]", {{any}}},
      {"(a)(b, b)", {{a}, {b, b}}},
      {"(a), x, (b)", {{a}, {b}}},
      {"(a) trailing words", {{a}}},
      {"x", {{any}}},
      {"", {{any}}},
      {"   ", {{any}}},
      {"a b", {{any}}},
      {"  c  ", {{{3}}}},
      {"a\t", {{a}}},
      {"a,,b", {{a, any, b}}},
      {",", {{any, any}}},
      {"a) b", {{a}}},
      {"a ( b", {{a}}},
      {"(c,[a b, b])", {{{3}, b}}},
      // A blank after a comma starts a word, so a bracket after it ends the sequence.
      {"a, [b]", {{a, any}}},
      // Repeated words and lists: each position keeps its own order.
      {"[a, b],[b, a],a,[a],[b,a,b],b", {{{0, 2, 3, 1}, {1, 0, 2, 3}, a, a, {1, 0, 2, 3}, b}}},
  };
  for (const pattern_case& c : cases) {
    path_pattern compiled;
    std::string error;
    EXPECT_TRUE(compile_path_pattern(compiled, c.text, maps, error)) << "'" << c.text << "': " << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(sets_of(compiled), c.expected) << "'" << c.text << "'";
  }
}

TEST(PathPattern, UnclosedGroupsAndBracketsFail) {
  const xform_ptr_list maps = tagged_maps();
  const struct {
    std::string text, message;
    size_t alternatives_kept;
  } cases[] = {
      {"(a", "Error ')' expected.", 1},
      {"(a (b))", "Error ')' expected.", 1},
      {"(a)(b", "Error ')' expected.", 2},
      {"(a]", "Error ')' expected.", 1},
      {"[a", "[ must end with ].", 0},
      {"a,[b", "[ must end with ].", 0},
      {"(a)([b)", "[ must end with ].", 1},
  };
  for (const auto& c : cases) {
    path_pattern compiled;
    std::string error;
    EXPECT_FALSE(compile_path_pattern(compiled, c.text, maps, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(compiled.alternatives.size(), c.alternatives_kept) << c.text;
  }
}

TEST(PathPattern, CompilingAppendsToWhatIsThere) {
  const xform_ptr_list maps = tagged_maps();
  path_pattern compiled;
  std::string error;
  ASSERT_TRUE(compile_path_pattern(compiled, "a", maps, error));
  ASSERT_TRUE(compile_path_pattern(compiled, "(b)(b)", maps, error));
  EXPECT_EQ(sets_of(compiled), (pattern_sets{{{0, 2, 3}}, {{1}}, {{1}}}));
}
