/*
 * Tests check_transforms, which finalizes the global model: it builds each map's choice table from
 * the weights and that map's xaos row, sets map_count and runs every transform's check. Those
 * checks reach the xform list, the final xform and the stack records, and the first error text is
 * reported. print_xaos and xform_has_tag are tested as well. The model is global, so the fixture
 * resets it before and after every test.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "generator/generator_state.h"
#include "generator/transforms/xform.h"

namespace {

struct model_fixture : ::testing::Test {
  void SetUp() override { reset_generator_state(); }
  void TearDown() override { reset_generator_state(); }
  // The unique_ptr in xform_list owns the new map, so the returned reference stays valid while the
  // model lives.
  xform& add_map(double weight) {
    model.xform_list.push_back(std::make_unique<xform>());
    model.xform_list.back()->weight = weight;
    return *model.xform_list.back();
  }
};

// A transform whose check always fails with a fixed message, used to see how failures stop
// finalization.
struct failing_check : transform {
  uint32_t apply(ifs_point&) override { return 0; }
  bool check(uint64_t, const xform_ptr_list&, std::string& error_text) override { return check_closed(error_text); }
  bool check_closed(std::string& error_text) override {
    error_text = "Path command is missing end.";
    return false;
  }
};

// Redirects std::cout into a string stream and restores the old buffer before returning.
std::string captured_xaos(const xform& map) {
  std::ostringstream out;
  auto* old = std::cout.rdbuf(out.rdbuf());
  print_xaos(map);
  std::cout.rdbuf(old);
  return out.str();
}

}  // namespace

TEST_F(model_fixture, ChoiceTablesOfWeights) {
  struct entry { double p; uint32_t index; };
  // Expected tables, compared exactly: xaos {1, 0, 1} turns weights (2, 5, 1) into (2, 0, 1) and
  // gives 2/3 and 1/3. Zero and negative weights get no entry, and all-zero weights give an empty
  // table.
  struct { std::vector<double> weights; std::vector<double> xaos; std::vector<entry> table; } cases[] = {
      {{1, 1, 1}, {}, {{1.0 / 3, 0}, {1.0 / 3, 1}, {1.0 / 3 + 0.00001, 2}}},
      {{1, 2, 3}, {}, {{1.0 / 6, 0}, {2.0 / 6, 1}, {3.0 / 6, 2}}},
      {{2, 5, 1}, {1, 0, 1}, {{2.0 / 3, 0}, {1.0 / 3 + 0.00001, 2}}},
      {{0, 1, -2}, {}, {{1.0, 1}}},
      {{0, 0}, {}, {}},
  };
  for (auto& c : cases) {
    reset_model();
    for (double w : c.weights) add_map(w);
    model.xform_list[0]->xaos = c.xaos;
    std::string error;
    ASSERT_TRUE(check_transforms(error)) << error;
    const auto& table = model.xform_list[0]->choice_table;
    ASSERT_EQ(table.size(), c.table.size());
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].probability, c.table[i].p) << i;
      EXPECT_EQ(table[i].map_index, c.table[i].index) << i;
    }
    // map_count counts every map, including those without a table entry.
    EXPECT_EQ(model.xform_list[0]->map_count, c.weights.size());
  }
}

TEST_F(model_fixture, XaosRowBecomesProductsAndPrints) {
  add_map(2).xaos = {1, 0, 1};
  add_map(5);
  add_map(0.25);
  std::string error;
  ASSERT_TRUE(check_transforms(error));
  // The row prints the weights times the xaos factors. The second map has no xaos row, so its row
  // shows the plain weights.
  EXPECT_EQ(captured_xaos(*model.xform_list[0]), "Xaos: 2 0 0.25\n");
  EXPECT_EQ(captured_xaos(*model.xform_list[1]), "Xaos: 2 5 0.25\n");
}

TEST_F(model_fixture, CheckFailures) {
  std::string error;
  model.history_length = 7;
  EXPECT_FALSE(check_transforms(error));
  EXPECT_EQ(error, "No transforms found!");
  // A failed check on an empty model also resets history_length to 1.
  EXPECT_EQ(model.history_length, 1u);

  // Infinite sums of weights are refused instead of giving a broken table.
  add_map(1e308);
  // 1e308 + 1e308 overflows to infinity.
  add_map(1e308);
  error.clear();
  EXPECT_FALSE(check_transforms(error));
  EXPECT_NE(error.find("finite"), std::string::npos);

  // A failing transform check stops finalization; later maps keep no table.
  reset_model();
  add_map(1).transforms.push_back(std::make_unique<failing_check>());
  add_map(1);
  error.clear();
  EXPECT_FALSE(check_transforms(error));
  EXPECT_EQ(error, "Path command is missing end.");
  EXPECT_TRUE(model.xform_list[1]->choice_table.empty());
}

TEST_F(model_fixture, FinalMapAndStackRecordsAreCheckedToo) {
  add_map(1);
  model.final_xform = std::make_unique<xform>();
  model.final_xform->transforms.push_back(std::make_unique<failing_check>());
  std::string error;
  EXPECT_FALSE(check_transforms(error));
  EXPECT_EQ(error, "Path command is missing end.");

  // With the final xform removed, only the failing stack record can cause the second failure.
  model.final_xform.reset();
  model.stack_list.push_back(std::make_unique<xform>());
  model.stack_list.back()->transforms.push_back(std::make_unique<failing_check>());
  error.clear();
  EXPECT_FALSE(check_transforms(error));
}

TEST_F(model_fixture, HasTag) {
  xform& map = add_map(1);
  // An empty query never matches, the match needs only one shared tag, and it is case sensitive.
  EXPECT_FALSE(xform_has_tag(map, {}));
  map.tags = {"a", "b"};
  EXPECT_FALSE(xform_has_tag(map, {}));
  EXPECT_TRUE(xform_has_tag(map, {"c", "b"}));
  EXPECT_FALSE(xform_has_tag(map, {"B"}));
}
