// Path blocks: `path` PATTERN ... [`else` ...] `end`. A tf_path at the start of the
// block compares the recent choices of the chaos game with its compiled pattern
// and passes the block over when none of its alternatives matches; a tf_jump
// between the two blocks passes the else block over after the first has run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/path_pattern.h"
#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

// The history of map choices, written by the chaos-game loop and read by the
// paths. While a map's transforms run, the index of that map is at
// history_position and older choices lie behind it. The loop fills the ring with
// `unwritten` when it starts, a value that no map index takes, so a path never
// matches a step that has not happened.
struct chaos_game_state {
  static constexpr uint32_t unwritten = 0xFFFFFFFFu;
  std::vector<uint32_t> path_history;
  uint32_t history_position = 0;
};
extern chaos_game_state chaos_game;

// A block's skip count before `else` or `end` closes it.
constexpr uint32_t block_end_unset = 0xFFFFFFFFu;

class tf_path final : public transform {
 public:
  explicit tf_path(std::string pattern_text) : pattern_text(std::move(pattern_text)) {}
  // 0 when an alternative matches the history (the block runs), else `end`.
  uint32_t apply(ifs_point& p) override;
  bool close_path(uint32_t distance) override;
  // Fails on an unclosed block; compiles the pattern and raises the model's
  // history_length to its longest alternative.
  bool check(uint64_t map_count, const xform_ptr_list& maps, std::string& error_text) override;
  bool check_closed(std::string& error_text) override;

  std::string pattern_text;
  path_pattern alternatives;  // empty until check compiles the text
  uint32_t end = block_end_unset;
};

class tf_jump final : public transform {
 public:
  uint32_t apply(ifs_point& p) override;
  bool close_path(uint32_t distance) override;
  bool check(uint64_t map_count, const xform_ptr_list& maps, std::string& error_text) override;
  bool check_closed(std::string& error_text) override;

  uint32_t end = block_end_unset;
};

void add_path(xform& map, const std::string& pattern_text);
void add_jump(xform& map);
