// One map of the iterated function system, its choice table, and the model the
// script builds (all maps, the final map, stack records, post filters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/transforms/transform.h"

struct choice_entry {
  double probability;
  uint32_t map_index;
};

struct xform {
  double weight = 1.0;
  uint64_t map_count = 0;
  std::vector<choice_entry> choice_table;  // empty: the map has no table
  uint32_t grow_mode = 0;
  uint32_t stack_start = 0;
  std::string name;
  std::vector<std::string> xaos_tags;
  std::vector<std::string> tags;
  std::vector<double> xaos;
  std::vector<std::unique_ptr<transform>> transforms;
  std::vector<uint32_t> stack;
};

// The model a script builds. It lives for the whole process; tests reset it.
struct ifs_model {
  xform_ptr_list xform_list;                    // the maps; position = map index
  std::unique_ptr<xform> final_xform;           // applied to every output point
  xform_ptr_list stack_list;                    // named stack records
  std::vector<std::unique_ptr<posttransform>> post_filter_list;
  uint32_t history_length = 1;                  // entries of the path history ring
};
extern ifs_model model;

void reset_model();

void xform_init(xform& map);
bool xform_has_tag(const xform& map, const std::vector<std::string>& tags);
void print_xaos(const xform& map);
// Fails (false, message in error_text) only when the weights do not sum to a finite number.
bool build_choice_table(xform& map, uint64_t map_count, std::string& error_text);
bool xform_finalize(xform& map, uint64_t map_count, std::string& error_text);
bool check_transforms(std::string& error_text);
