// Path blocks: which steps of a known history a compiled path lets through, the
// skip counts that closing gives, the checks, and the history the chaos game
// writes for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/parameter_table.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/generator_state.h"
#include "generator/sphere_map.h"
#include "generator/transforms/path_transforms.h"

namespace {

struct counting_transform : transform {
  explicit counting_transform(int& calls) : calls(calls) {}
  uint32_t apply(ifs_point&) override {
    ++calls;
    return 0;
  }
  int& calls;
};

struct path_fixture : ::testing::Test {
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    reset_generator_state();
    define_builtin_parameters(0);
  }
  // Maps 0 and 2 carry a, map 1 b, map 3 c.
  static void tagged_maps() {
    for (const char* tag : {"a", "b", "a", "c"}) {
      model.xform_list.push_back(std::make_unique<xform>());
      model.xform_list.back()->tags = {tag};
    }
  }
  static void run(uint64_t iterations, double warm_up) {
    std::string error;
    ASSERT_TRUE(check_transforms(error)) << error;
    set_parameter("init_iterations", {warm_up}, "");
    settings.iteration_count = iterations;
    map_init(200, 0.077, 0);
    sphere_map.slice_count = 1;
    run_chaos_game(0.01);
  }
};

}  // namespace

TEST_F(path_fixture, SelectionOverAKnownHistory) {
  tagged_maps();
  // The ring as the loop leaves it while a map runs: the newest entry at the
  // position, older ones behind it (wrapping round).
  struct selection_case {
    std::string pattern;
    std::vector<uint32_t> ring;
    uint32_t position;
    bool runs;
  };
  const uint32_t never = chaos_game_state::unwritten;
  const selection_case cases[] = {
      {"a", {0}, 0, true},
      {"a", {2}, 0, true},
      {"a", {1}, 0, false},
      {"a", {never}, 0, false},
      {"a, b", {1, 0}, 1, true},         // now 0 (a), before it 1 (b)
      {"a, b", {0, 1}, 0, true},         // the entry behind position 0 is the last one
      {"a, b", {0, 2}, 0, false},
      {"a, b", {0, never}, 0, false},    // a step that has not happened matches nothing
      {"a, , c", {3, 1, 2}, 2, true},    // now 2, then 1 (any), then 3
      {"a, , c", {3, 1, 2}, 1, false},   // now 1
      {"[b, c], a", {0, 3}, 1, true},
      {"(b)(a, a)", {2, 0}, 1, true},    // the second alternative
      {"(b)(a, a)", {1, 0}, 1, false},
      {"(b)(a, a)", {0, 1}, 1, true},    // the first
      {"x", {1}, 0, true},               // a tag no map carries: any map
      {"", {never}, 0, true},
  };
  for (const selection_case& c : cases) {
    SCOPED_TRACE(c.pattern + " at " + std::to_string(c.position));
    tf_path path(c.pattern);
    ASSERT_TRUE(path.close_path(5));
    std::string error;
    ASSERT_TRUE(path.check(4, model.xform_list, error)) << error;
    chaos_game.path_history = c.ring;
    chaos_game.history_position = c.position;
    ifs_point p{};
    p.x = 3.0;
    EXPECT_EQ(path.apply(p), c.runs ? 0u : 4u);
    EXPECT_EQ(p.x, 3.0);
  }
}

TEST_F(path_fixture, ClosingSetsSkipCountsOnce) {
  tf_path path("a");
  tf_jump jump;
  ifs_point p{};
  EXPECT_TRUE(path.close_path(1));  // path immediately followed by end
  EXPECT_EQ(path.end, 0u);
  EXPECT_EQ(path.apply(p), 0u);     // never compiled: passes its (empty) block over
  EXPECT_FALSE(path.close_path(3));
  EXPECT_EQ(path.end, 0u);
  EXPECT_TRUE(jump.close_path(4));
  EXPECT_EQ(jump.apply(p), 3u);
  EXPECT_FALSE(jump.close_path(9));
  EXPECT_FALSE(jump.close_flame(9));
  EXPECT_FALSE(tf_path("a").close_flame(2));
}

TEST_F(path_fixture, ChecksReportUnclosedBlocksAndBadPatternsAndRaiseTheHistory) {
  tagged_maps();
  std::string error;
  tf_path open("a");
  EXPECT_FALSE(open.check(4, model.xform_list, error));
  EXPECT_EQ(error, "Path command is missing end.");
  error.clear();
  tf_jump open_jump;
  EXPECT_FALSE(open_jump.check(4, model.xform_list, error));
  EXPECT_EQ(error, "Path command is missing end.");
  error.clear();
  tf_path bad("(a");
  bad.close_path(1);
  EXPECT_FALSE(bad.check(4, model.xform_list, error));
  EXPECT_EQ(error, "Error ')' expected.");

  // check_transforms: the longest alternative of any path sets the ring length.
  add_path(*model.xform_list[1], "(a)(a, b, c)");
  model.xform_list[1]->transforms.back()->close_path(1);
  add_path(*model.xform_list[3], "b, b");
  model.xform_list[3]->transforms.back()->close_path(1);
  error.clear();
  ASSERT_TRUE(check_transforms(error)) << error;
  EXPECT_EQ(model.history_length, 3u);
}

TEST_F(path_fixture, OpenBlocksInTheFinalMapOrAStackRecordAreRefused) {
  tagged_maps();
  for (int where = 0; where < 2; ++where) {
    reset();
    tagged_maps();
    auto holder = std::make_unique<xform>();
    add_path(*holder, "a");
    add_jump(*holder);
    holder->transforms[1]->close_path(1);  // the jump is closed, the path is not
    if (where == 0) model.final_xform = std::move(holder);
    else model.stack_list.push_back(std::move(holder));
    std::string error;
    EXPECT_FALSE(check_transforms(error)) << where;
    EXPECT_EQ(error, "Path command is missing end.");
  }
}

// The final map and the stack records are never finalized: a closed path there
// stays uncompiled and always passes its block over, whatever the history.
TEST_F(path_fixture, PathsOutsideTheChosenMapsPassTheirBlockOver) {
  for (int where = 0; where < 2; ++where) {
    reset();
    tagged_maps();
    auto holder = std::make_unique<xform>();
    add_path(*holder, "a");
    int calls = 0;
    holder->transforms.push_back(std::make_unique<counting_transform>(calls));
    holder->transforms[0]->close_path(2);  // the end after the one enclosed transform
    tf_path* path = dynamic_cast<tf_path*>(holder->transforms[0].get());
    if (where == 0) model.final_xform = std::move(holder);
    else model.stack_list.push_back(std::move(holder));
    std::string error;
    ASSERT_TRUE(check_transforms(error)) << error;
    EXPECT_TRUE(path->alternatives.empty()) << where;
    chaos_game.path_history.assign(4, 0);  // every step chose a map tagged a
    ifs_point p{};
    EXPECT_EQ(path->apply(p), 1u) << where;
  }
}

TEST_F(path_fixture, StepsBeforeTheFirstMatchNothing) {
  // One map tagged a: from its second step on, "a, a" matches every step. Steps
  // that have not happened hold no map, so the very first step does not match.
  model.xform_list.push_back(std::make_unique<xform>());
  model.xform_list[0]->tags = {"a"};
  int calls = 0;
  add_path(*model.xform_list[0], "a, a");
  model.xform_list[0]->transforms.push_back(std::make_unique<counting_transform>(calls));
  model.xform_list[0]->transforms[0]->close_path(2);
  run(1, 0);
  EXPECT_EQ(calls, 0);
  reset();
  model.xform_list.push_back(std::make_unique<xform>());
  model.xform_list[0]->tags = {"a"};
  add_path(*model.xform_list[0], "a, a");
  model.xform_list[0]->transforms.push_back(std::make_unique<counting_transform>(calls));
  model.xform_list[0]->transforms[0]->close_path(2);
  run(5, 0);
  EXPECT_EQ(calls, 4);
}
