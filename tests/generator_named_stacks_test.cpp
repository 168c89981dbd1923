// Named stacks: records, pushes, clears and runs over several steps, and the
// loops of records that run themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generator/generator_state.h"
#include "generator/transforms/named_stacks.h"

namespace {

// Notes its id when applied; x counts the applications.
struct logging_transform : transform {
  logging_transform(int id, std::vector<int>& log) : id(id), log(log) {}
  uint32_t apply(ifs_point& p) override {
    log.push_back(id);
    p.x += 1.0;
    return 7;  // a skip count that run_stack ignores
  }
  int id;
  std::vector<int>& log;
};

struct stack_fixture : ::testing::Test {
  void SetUp() override { reset_generator_state(); }
  void TearDown() override { reset_generator_state(); }
  std::vector<int> log;
  // A record holding transforms that log 1, 2, 3.
  xform& record_abc(const std::string& name) {
    xform& r = *model.stack_list[find_or_add_stack(name)];
    for (int id = 1; id <= 3; ++id) r.transforms.push_back(std::make_unique<logging_transform>(id, log));
    return r;
  }
  // One step of a map: its transforms in order (all of these return 0).
  static void step(xform& map, ifs_point& p) {
    for (auto& t : map.transforms) EXPECT_EQ(t->apply(p), 0u);
  }
};

}  // namespace

TEST_F(stack_fixture, RecordsAreFoundByTheirExactName) {
  EXPECT_EQ(find_or_add_stack("a"), 0u);
  EXPECT_EQ(find_or_add_stack(""), 1u);
  EXPECT_EQ(find_or_add_stack("a"), 0u);
  EXPECT_EQ(find_or_add_stack("a "), 2u);
  EXPECT_EQ(find_or_add_stack(""), 1u);
  ASSERT_EQ(model.stack_list.size(), 3u);
  EXPECT_EQ(model.stack_list[0]->tags, std::vector<std::string>{"a"});
  EXPECT_TRUE(model.stack_list[1]->tags.empty());
  EXPECT_EQ(model.stack_list[1]->name, "");
}

TEST_F(stack_fixture, PushClearAndRunOverSteps) {
  struct step_case {
    const char* name;
    bool clear_first;
    int first, last;        // the pushes
    int steps;
    std::vector<int> runs;  // what the last step's run applied
  };
  const step_case cases[] = {
      {"clear, push three, run", true, 0, 2, 3, {1, 2, 3}},
      {"no clear: the list grows every step", false, 0, 2, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
      {"pushes of the last two only", true, 1, 2, 2, {2, 3}},
      {"no push: an empty list changes nothing", true, 2, 1, 2, {}},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_generator_state();
    log.clear();
    record_abc("a");
    xform map;
    if (c.clear_first) add_stack_clear(map, "a");
    add_stack_pushes(map, "a", c.first, c.last);
    add_stack_run(map, "a");
    EXPECT_EQ(map.transforms.size(), (c.clear_first ? 2u : 1u) + (c.last >= c.first ? c.last - c.first + 1 : 0));
    ifs_point p{};
    for (int s = 0; s < c.steps; ++s) {
      log.clear();
      p.x = 0.0;
      step(map, p);
    }
    EXPECT_EQ(log, c.runs);
    EXPECT_EQ(p.x, static_cast<double>(c.runs.size()));
    EXPECT_EQ(model.stack_list.size(), 1u);
  }
}

TEST_F(stack_fixture, AnIndexListedTwiceRunsTwice) {
  xform& r = record_abc("s");
  stack_push(r, 2);
  stack_push(r, 0);
  stack_push(r, 2);
  ifs_point p{};
  run_stack(r, p);
  EXPECT_EQ(log, (std::vector<int>{3, 1, 3}));
}

TEST_F(stack_fixture, ARunReadsItsListLengthOnce) {
  // The record's library pushes onto its own list: each run applies only what
  // was listed when it started.
  xform& r = record_abc("s");
  r.transforms.push_back(std::make_unique<tf_stack_push>(0, 3));  // pushes itself
  stack_push(r, 3);
  ifs_point p{};
  run_stack(r, p);
  EXPECT_EQ(r.stack.size(), 2u);
  run_stack(r, p);
  EXPECT_EQ(r.stack.size(), 4u);
  EXPECT_TRUE(log.empty());
}

TEST_F(stack_fixture, ARunStopsWhereAListedClearEndsItsList) {
  xform& r = record_abc("s");
  r.transforms.push_back(std::make_unique<tf_stack_clear>(0));  // clears its own list
  for (uint32_t index : {0u, 3u, 1u, 2u}) stack_push(r, index);
  ifs_point p{};
  run_stack(r, p);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_TRUE(r.stack.empty());
}

TEST_F(stack_fixture, RecordsThatRunThemselvesAreRefused) {
  struct loop_case {
    const char* name;
    std::vector<std::string> records;               // names, in creation order
    std::vector<std::pair<int, std::string>> runs;  // record r holds runstack name
    std::string message;                            // empty: accepted
  };
  const loop_case cases[] = {
      {"runstack a inside a", {"a"}, {{0, "a"}},
       "Error, stack a runs itself, directly or through other stacks."},
      {"a and b run each other", {"a", "b"}, {{0, "b"}, {1, "a"}},
       "Error, stack a runs itself, directly or through other stacks."},
      {"a loop further down", {"a", "b", "c"}, {{0, "b"}, {1, "c"}, {2, "b"}},
       "Error, stack b runs itself, directly or through other stacks."},
      {"the unnamed record", {""}, {{0, ""}},
       "Error, stack (unnamed) runs itself, directly or through other stacks."},
      {"a chain and a shared record", {"a", "b", "c"}, {{0, "b"}, {0, "c"}, {1, "c"}}, ""},
  };
  for (const loop_case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_generator_state();
    for (const std::string& name : c.records) find_or_add_stack(name);
    for (const auto& [r, name] : c.runs) add_stack_run(*model.stack_list[r], name);
    std::string error;
    EXPECT_EQ(check_stack_runs(model.stack_list, error), c.message.empty());
    EXPECT_EQ(error, c.message);
    // check_transforms reports the same.
    model.xform_list.push_back(std::make_unique<xform>());
    error.clear();
    EXPECT_EQ(check_transforms(error), c.message.empty());
    EXPECT_EQ(error, c.message);
  }
}
