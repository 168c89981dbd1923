// One map of the iterated function system, its choice table, and the model the
// script builds (all maps, the final map, stack records, post filters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generator/transforms/transform.h"

struct choice_entry {
  double probability;
  uint32_t map_index;
};

// A map's choice table, read like a vector. Maps without an xaos row of their own
// choose by the weights alone, so they hold one shared table instead of one each
// (a script of n maps would otherwise hold n tables of n entries).
class choice_table_ref {
 public:
  using table = std::vector<choice_entry>;
  choice_table_ref() = default;
  explicit choice_table_ref(std::shared_ptr<const table> shared) : table_(std::move(shared)) {}
  bool empty() const { return !table_ || table_->empty(); }
  std::size_t size() const { return table_ ? table_->size() : 0; }
  const choice_entry& operator[](std::size_t i) const { return (*table_)[i]; }
  const choice_entry* begin() const { return table_ ? table_->data() : nullptr; }
  const choice_entry* end() const { return table_ ? table_->data() + table_->size() : nullptr; }
  // This map alone then has no table; a shared table stays as it is for the others.
  void clear() { table_.reset(); }

 private:
  std::shared_ptr<const table> table_;
};

struct xform {
  double weight = 1.0;
  uint64_t map_count = 0;
  choice_table_ref choice_table;  // empty: the map has no table
  uint32_t grow_mode = 0;
  uint32_t stack_start = 0;
  std::string name;
  std::vector<std::string> xaos_tags;
  std::vector<std::string> tags;
  // The map's own xaos row; after finalizing, the products of the row and the
  // weights. Empty for a map without a row of its own, which chooses by weight.
  std::vector<double> xaos;
  std::vector<std::unique_ptr<transform>> transforms;
  std::vector<uint32_t> stack;
  // Kept while the script is read, to bound how deep running this list nests
  // flame blocks and stack runs (named_stacks.h): the deepest nesting found so
  // far, the flame blocks still open in the list, and for a stack record the
  // lists that run it, each with the nesting at which its run stands.
  uint32_t run_depth = 0;
  uint32_t open_flames = 0;
  std::vector<std::pair<xform*, uint32_t>> runners;
};

// Finds stack records by name and by tag while a script is read, so that a
// script of many records does not search them all on every row.
struct stack_record_lookup {
  std::unordered_map<std::string, uint32_t> by_name;
  std::unordered_map<std::string, std::vector<uint32_t>> by_tag;  // record indices, ascending
  // Each record's index and how many of its tags by_tag holds: the `tag`
  // command may add tags to a record while `stack` has it selected.
  std::unordered_map<const xform*, std::pair<uint32_t, std::size_t>> records;
  std::vector<const xform*> selected_since_lookup;  // their new tags are indexed at the next look-up
  // Some record runs itself: nesting depths no longer mean anything, and the
  // check before iterating reports the loop.
  bool runs_loop = false;
};

// The model a script builds. It lives for the whole process; tests reset it.
struct ifs_model {
  xform_ptr_list xform_list;                    // the maps; position = map index
  std::unique_ptr<xform> final_xform;           // applied to every output point
  xform_ptr_list stack_list;                    // named stack records
  stack_record_lookup stack_lookup;             // of stack_list
  std::vector<std::unique_ptr<posttransform>> post_filter_list;
  uint32_t history_length = 1;                  // entries of the path history ring
};
extern ifs_model model;

void reset_model();

void xform_init(xform& map);
bool xform_has_tag(const xform& map, const std::vector<std::string>& tags);
void print_xaos(const xform& map);
// Fails (false, message in error_text) only when the weights do not sum to a finite number.
// The choice table of the maps without their own xaos row, built by the first of
// them that one finalizing round meets and shared by the others.
struct weight_choice_cache {
  bool built = false;
  choice_table_ref table;
};
bool build_choice_table(xform& map, uint64_t map_count, std::string& error_text,
                        weight_choice_cache* shared = nullptr);
bool xform_finalize(xform& map, uint64_t map_count, std::string& error_text, weight_choice_cache* shared = nullptr);
bool check_transforms(std::string& error_text);
