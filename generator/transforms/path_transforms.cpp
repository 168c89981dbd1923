/*
 * Path blocks decide, on each visit, whether a map's transforms run. tf_path::apply reads the
 * chaos game's ring of map choices. It returns 0 when any compiled alternative matches, and
 * otherwise its end count, so the list steps over the block. tf_jump always returns its end count.
 * close_path fixes each block's end once, and it must be set before check, which also compiles the
 * pattern and raises the model's history length.
 */
#include "generator/transforms/path_transforms.h"

#include <memory>

chaos_game_state chaos_game;

namespace {

// Position k of a pattern is the entry k steps behind the newest, computed in u32.
inline bool alternative_matches(const path_pattern& pattern, const path_span& alternative, const uint32_t* history,
                                uint32_t length, uint32_t position) {
  const path_span* positions = pattern.alternative_positions(alternative);
  for (uint32_t k = 0; k < alternative.count; ++k) {
    const path_span set = positions[k];
    // An empty set accepts any choice, so its position is never looked up.
    if (set.count == 0) continue;
    if (length == 0) return false;  // no history at all: nothing has been chosen
    // k = 0 reads the newest entry at position; k = 1 with position 0 and length 8 reads slot 7,
    // wrapping back round the ring.
    const uint32_t entry = history[(length - k + position) % length];
    const uint32_t* indices = pattern.set_indices(set);
    bool found = false;
    for (uint32_t i = 0; i < set.count; ++i)
      if (indices[i] == entry) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

bool close_once(uint32_t& end, uint32_t distance) {
  // Returning false on an already closed block lets the caller offer the close to the next older
  // open block.
  if (end != block_end_unset) return false;
  // A distance of 4 stores 3, so apply makes the stepper pass over three transforms.
  end = distance - 1;
  return true;
}

}  // namespace

uint32_t tf_path::apply(ifs_point&) {
  if (alternatives.empty()) return end;
  const uint32_t* history = chaos_game.path_history.data();
  const uint32_t length = static_cast<uint32_t>(chaos_game.path_history.size());
  const uint32_t position = chaos_game.history_position;
  for (const path_span& alternative : alternatives.alternatives) {
    // An alternative with no positions matches every history.
    if (alternative.count == 0) return 0;
    if (alternative_matches(alternatives, alternative, history, length, position)) return 0;
  }
  return end;
}

bool tf_path::close_path(uint32_t distance) { return close_once(end, distance); }

bool tf_path::check_closed(std::string& error_text) {
  if (end != block_end_unset) return true;
  error_text = "Path command is missing end.";
  return false;
}

bool tf_path::check(uint64_t, const xform_ptr_list& maps, std::string& error_text) {
  if (!check_closed(error_text)) return false;
  if (!compile_path_pattern(alternatives, pattern_text, maps, error_text)) return false;
  for (const path_span& alternative : alternatives.alternatives)
    if (alternative.count > model.history_length) model.history_length = alternative.count;
  return true;
}

uint32_t tf_jump::apply(ifs_point&) { return end; }

bool tf_jump::close_path(uint32_t distance) { return close_once(end, distance); }

bool tf_jump::check_closed(std::string& error_text) {
  if (end != block_end_unset) return true;
  error_text = "Path command is missing end.";
  return false;
}

bool tf_jump::check(uint64_t, const xform_ptr_list&, std::string& error_text) { return check_closed(error_text); }

void add_path(xform& map, const std::string& pattern_text) {
  map.transforms.push_back(std::make_unique<tf_path>(pattern_text));
}

void add_jump(xform& map) { map.transforms.push_back(std::make_unique<tf_jump>()); }
