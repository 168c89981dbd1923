/*
 * Handles the script commands that open and close blocks, place stack operations and set global
 * post filters and colour sources, working on the maps in script_state.selection that pass the row
 * prefix. A stack block swaps the selection: cmd_stack saves the current selection and each chosen
 * record's stack_start on script_state.saved_selections, and cmd_endstack restores both after
 * placing the pushes, so stacks and endstacks pair up innermost first. Path, else and end, like
 * flame and endflame, close a block by offering a closing call to each map's transforms from the
 * newest back. Post filters and corner colours change model and color_source and ignore the
 * selection.
 */
#include "generator/script/block_commands.h"

#include <unordered_set>

#include "common/expression_evaluator.h"
#include "common/text_utils.h"
#include "common/token_scanner.h"
#include "generator/script/command_table.h"
#include "generator/script/script_file.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/named_stacks.h"
#include "generator/transforms/path_transforms.h"
#include "generator/transforms/post_filters.h"
#include "generator/transforms/transform_factory.h"

namespace {

// Only an empty prefix is accepted; true means refused, with the message already set, and the
// caller then returns false.
bool refuse_prefix(const std::vector<std::string>& prefix, std::string& error_text) {
  if (prefix.empty()) return false;
  error_text = "Error, prefixing not supported for stacks.";
  return true;
}

// Offers a closing operation to the transforms below index `below`, newest
// first, with distance base - index; true when one accepted.
bool close_newest(xform& map, uint32_t below, uint32_t base, bool (transform::*close)(uint32_t)) {
  // The index counts down from below - 1 to 0, so below 0 tries nothing and gives false. With
  // below = base = 5, the newest transform, at 4, is offered distance 1 and the oldest, at 0,
  // distance 5.
  for (uint32_t index = below; index-- > 0;)
    if ((map.transforms[index].get()->*close)(base - index)) return true;
  return false;
}

// `end` and `endflame`: the innermost open block of the kind, in each map.
bool close_blocks(const std::vector<std::string>& prefix, bool (transform::*close)(uint32_t),
                  const char* missing, std::string& error_text) {
  // Maps are handled in selection order; when one has no open block, those before it have already
  // closed theirs and stay closed.
  for (xform* map : script_state.selection) {
    if (!passes_prefix(*map, prefix)) continue;
    const uint32_t n = static_cast<uint32_t>(map->transforms.size());
    // A base equal to the size measures the distance to the end of the list, so the newest
    // transform gets 1.
    if (!close_newest(*map, n, n, close)) {
      error_text = missing;
      return false;
    }
  }
  return true;
}

// An empty list when the command ends here; otherwise an expression list.
bool read_optional_numbers(const std::string& text, std::size_t& position, std::vector<double>& numbers,
                           std::string& error_text) {
  // The false argument leaves the token in place (cmd_post_filter takes its comma with a second
  // call passing true), so the list reader starts at the first expression.
  const token_code next = scan_token(text, position, false);
  if (next == token_line_end || next == token_end_of_text) return true;
  return read_expression_list(text, numbers, error_text, position);
}

}  // namespace

// The entry starts with an empty list of stack starts; cmd_stack fills the list of the entry it
// has just pushed.
void push_selection() { script_state.saved_selections.push_back({script_state.selection, {}}); }

// With no saved entry the selection stays empty, which is what an endstack without a stack leaves
// behind.
void pop_selection() {
  script_state.selection.clear();
  if (script_state.saved_selections.empty()) return;
  script_state.selection = std::move(script_state.saved_selections.back().maps);
  script_state.saved_selections.pop_back();
}

bool cmd_stack(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
               std::size_t& position) {
  if (refuse_prefix(prefix, error_text)) return false;
  std::vector<std::string> names;
  read_tag_list(names, text, position);
  push_selection();
  std::vector<xform*>& selection = script_state.selection;
  selection.clear();
  // With no tags every record of model.stack_list is selected; otherwise each record tagged by any
  // name, in the order found, with the set keeping a record found under two tags to one entry.
  if (names.empty()) {
    for (auto& record : model.stack_list) selection.push_back(record.get());
  } else {
    std::unordered_set<const xform*> selected;
    for (const std::string& name : names)
      for (uint32_t index : find_stacks_tagged(name)) {
        xform* record = model.stack_list[index].get();
        if (selected.insert(record).second) selection.push_back(record);
      }
  }
  note_selected_stacks(selection);
  // The entry push_selection just added keeps each record's previous start, so an enclosing stack
  // block on the same record gets its start back at this block's endstack.
  auto& saved_starts = script_state.saved_selections.back().stack_starts;
  for (xform* record : selection) {
    saved_starts.emplace_back(record, record->stack_start);
    // The start is the index of the last transform before the block: with 3 transforms it becomes
    // 2, and if the block adds two, endstack pushes indices 3 to 4. An empty list gives the
    // all-ones value, which endstack's int32 cast plus one turns into 0.
    record->stack_start = static_cast<uint32_t>(record->transforms.size()) - 1;
  }
  return true;
}

bool cmd_endstack(const std::vector<std::string>& prefix, std::string& error_text) {
  if (refuse_prefix(prefix, error_text)) return false;
  // A copy, since pop_selection below replaces the selection with the outer one.
  const std::vector<xform*> block = script_state.selection;
  std::vector<std::pair<xform*, uint32_t>> outer_starts;
  // Moved out before pop_selection removes the entry; an endstack with no open stack finds no
  // entry and leaves every start as it is.
  if (!script_state.saved_selections.empty())
    outer_starts = std::move(script_state.saved_selections.back().stack_starts);
  pop_selection();
  note_selected_stacks(script_state.selection);
  // Each map of the outer selection gets, for each record of the block, a push of that record's
  // transforms from stack_start + 1 to its last one; this must read stack_start before the outer
  // starts are restored below.
  for (xform* map : script_state.selection)
    for (xform* record : block) {
      // A block nested on its own record: the outer block's endstack pushes its
      // transforms; the record does not push onto itself.
      if (map == record) continue;
      add_stack_pushes(*map, record->name, static_cast<int32_t>(record->stack_start) + 1,
                       static_cast<int32_t>(record->transforms.size()) - 1);
    }
  // Restoring last keeps the block's starts valid for the pushes above and gives each record back
  // the start of its enclosing block.
  for (const auto& [record, start] : outer_starts) record->stack_start = start;
  return true;
}

bool cmd_stack_op(uint32_t command_id, const std::vector<std::string>& prefix, const std::string& text,
                  std::string& error_text, std::size_t& position) {
  if (refuse_prefix(prefix, error_text)) return false;
  std::vector<std::string> names;
  read_tag_list(names, text, position);
  // With no tags the operation is placed once, under an empty name.
  if (names.empty()) names.emplace_back();
  // A copy: running or clearing a new name adds a record, never a selected map.
  const std::vector<xform*> selection = script_state.selection;
  // Names form the outer loop, so each map gets the operations in the order written; a failed run
  // stops there, and the operations already placed stay.
  for (const std::string& name : names)
    for (xform* map : selection) {
      if (command_id == id_clearstack) {
        add_stack_clear(*map, name);
      } else if (!add_stack_run(*map, name)) {
        error_text = run_nesting_message;
        return false;
      }
    }
  return true;
}

bool cmd_path(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
              std::size_t& position) {
  // The pattern is the raw rest of the row up to the line end, kept as text; position moves past
  // it only when the row has one.
  std::size_t line_end = position;
  if (!skip_to_line_end(text, line_end)) {
    error_text = "path must be followed by a list of tags";
    return false;
  }
  const std::string pattern = text.substr(position, line_end - position);
  for (xform* map : script_state.selection)
    if (passes_prefix(*map, prefix)) add_path(*map, pattern);
  position = line_end;
  return true;
}

bool cmd_else(const std::vector<std::string>& prefix, std::string& error_text) {
  for (xform* map : script_state.selection) {
    if (!passes_prefix(*map, prefix)) continue;
    const uint32_t n = static_cast<uint32_t>(map->transforms.size());
    // The jump is added first and then left out of the search (below = n), while base n + 1 makes
    // the distance reach past it: the transform just before the jump is offered 2. On a missing
    // path the jump stays in the map.
    add_jump(*map);
    if (!close_newest(*map, n, n + 1, &transform::close_path)) {
      error_text = "Missing path command before else.";
      return false;
    }
  }
  return true;
}

bool cmd_end(const std::vector<std::string>& prefix, std::string& error_text) {
  return close_blocks(prefix, &transform::close_path, "Missing path command before end.", error_text);
}

bool cmd_flame(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
               std::size_t& position) {
  std::vector<double> weights;
  if (!read_optional_numbers(text, position, weights, error_text)) return false;
  for (xform* map : script_state.selection) {
    if (!passes_prefix(*map, prefix)) continue;
    // The block is a level below those already open in the map.
    if (!raise_run_nesting(*map, map->open_flames + 1)) {
      error_text = run_nesting_message;
      return false;
    }
    // The weights, empty when the row ends after the keyword, go in as the transform's numbers
    // with no plane; every add_transform failure gets the same message.
    if (!add_transform(*map, id_flame, weights, plane_none)) {
      error_text = "Error adding flam3.";
      return false;
    }
  }
  return true;
}

bool cmd_endflame(const std::vector<std::string>& prefix, std::string& error_text) {
  return close_blocks(prefix, &transform::close_flame, "Missing flam3 command before endflam3.", error_text);
}

bool cmd_post_filter(const std::string& text, std::string& error_text, std::size_t& position) {
  const std::string kind = read_identifier(text, position);
  std::vector<double> numbers;
  // A comma after the kind brings the numbers; without one the filter gets an empty list.
  if (scan_token(text, position, false) == token_comma) {
    scan_token(text, position, true);
    skip_blanks(text, position);
    if (!read_expression_list(text, numbers, error_text, position)) return false;
  }
  // make_post_filter sets the message when it returns null.
  auto filter = make_post_filter(kind, numbers, error_text);
  if (!filter) return false;
  model.post_filter_list.push_back(std::move(filter));
  return true;
}

bool cmd_corner_color(uint32_t corner, const std::string& keyword, const std::string& text,
                      std::string& error_text, std::size_t& position) {
  // Indexed by corner, so corner must be 0 to 3.
  static constexpr rgb_color corner_color_set::*corners[] = {
      &corner_color_set::color00, &corner_color_set::color01, &corner_color_set::color10,
      &corner_color_set::color11};
  std::vector<double> values;
  if (!read_expression_list(text, values, error_text, position)) return false;
  // Exactly three values, stored as floats in the order given.
  if (values.size() != 3) {
    error_text = arg_count_message(keyword);
    return false;
  }
  color_source.corner_colors.*corners[corner] = {static_cast<float>(values[0]), static_cast<float>(values[1]),
                                                 static_cast<float>(values[2])};
  return true;
}

bool cmd_color_png(const std::string& text, std::string& error_text, std::size_t& position) {
  std::size_t line_end = position;
  if (!skip_to_line_end(text, line_end)) {
    error_text = "color_png must be followed by a filename.";
    return false;
  }
  // Blanks at the end of the row are not part of the name.
  std::string name = text.substr(position, line_end - position);
  trim_right(name);
  const int32_t result = load_color_image(name);
  // -1 is a read failure and 1 an unsupported image; any other result is success, and only then
  // does position move to the line end.
  if (result == -1) {
    error_text = "error reading png. " + name;
    return false;
  }
  if (result == 1) {
    error_text = "unsupported image type, only png files with RGB and RGBA supported. " + name;
    return false;
  }
  position = line_end;
  return true;
}
