#include "generator/transforms/xform.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/text_utils.h"
#include "generator/transforms/named_stacks.h"

ifs_model model;

void reset_model() { model = ifs_model(); }

void xform_init(xform& map) { map = xform(); }

bool xform_has_tag(const xform& map, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags)
    if (is_listed(map.tags, tag)) return true;
  return false;
}

void print_xaos(const xform& map) {
  std::cout << "Xaos: ";
  // A finalized map without its own row chose by the weights: they are its row.
  const bool by_weight = map.xaos.empty() && map.map_count > 0;
  const uint64_t count = by_weight ? std::min<uint64_t>(map.map_count, model.xform_list.size()) : map.xaos.size();
  for (uint64_t i = 0; i < count; ++i) {
    if (i) std::cout << " ";
    std::cout << (by_weight ? model.xform_list[i]->weight : map.xaos[i]);
  }
  std::cout << "\n";
}

bool build_choice_table(xform& map, uint64_t map_count, std::string& error_text, weight_choice_cache* shared) {
  map.map_count = map_count;
  const bool by_weight = map.xaos.empty();
  if (by_weight && shared && shared->built) {
    map.choice_table = shared->table;
    return true;
  }
  std::vector<double> products(map_count);
  for (uint64_t j = 0; j < map_count; ++j) {
    double weight = model.xform_list[j]->weight;
    products[j] = j < map.xaos.size() ? map.xaos[j] * weight : weight;
  }
  // A map without a row of its own keeps none: its row is the weights.
  if (!by_weight) map.xaos = products;

  double sum = 0.0;
  size_t count = 0;
  for (double p : products)
    if (p > 0) {
      sum += p;
      ++count;
    }
  // An infinite sum would turn every probability into 0 or NaN and the chaos
  // game's walk would run off the table.
  if (!std::isfinite(sum)) {
    error_text = "The weights of map " + (map.name.empty() ? std::string("(unnamed)") : map.name) +
                 " do not add up to a finite number.";
    return false;
  }
  auto table = std::make_shared<choice_table_ref::table>();
  if (sum > 0) {
    table->reserve(count);
    for (uint64_t j = 0; j < map_count; ++j)
      if (products[j] > 0) table->push_back({products[j] / sum, static_cast<uint32_t>(j)});
    double rest = 1.0;
    for (const choice_entry& entry : *table) rest -= entry.probability;
    if (rest > 0) table->back().probability += 0.00001;
  }
  map.choice_table = choice_table_ref(std::move(table));
  if (by_weight && shared) {
    shared->table = map.choice_table;
    shared->built = true;
  }
  return true;
}

static bool check_list(xform& map, uint64_t map_count, std::string& error_text) {
  for (auto& t : map.transforms)
    if (!t->check(map_count, model.xform_list, error_text)) return false;
  return true;
}

static bool check_blocks_closed(const xform& map, std::string& error_text) {
  for (const auto& t : map.transforms)
    if (!t->check_closed(error_text)) return false;
  return true;
}

bool xform_finalize(xform& map, uint64_t map_count, std::string& error_text, weight_choice_cache* shared) {
  if (!build_choice_table(map, map_count, error_text, shared)) return false;
  return check_list(map, map_count, error_text);
}

bool check_transforms(std::string& error_text) {
  model.history_length = 1;
  if (model.xform_list.empty()) {
    error_text = "No transforms found!";
    return false;
  }
  const uint64_t count = model.xform_list.size();
  weight_choice_cache shared;
  for (auto& map : model.xform_list)
    if (!xform_finalize(*map, count, error_text, &shared)) return false;
  // The final map and the stack records are never finalized (their paths stay
  // uncompiled, so a path there always passes its block over), but an unclosed
  // block inside them would step forever or past the list.
  if (model.final_xform && !check_blocks_closed(*model.final_xform, error_text)) return false;
  for (auto& record : model.stack_list)
    if (!check_blocks_closed(*record, error_text)) return false;
  return check_stack_runs(model.stack_list, error_text);
}
