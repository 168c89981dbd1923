/*
 * Script commands that build and select the maps later commands act on, plus variable definition
 * and printing. The xform and final commands create maps owned by model and make them the
 * selection in script_state. The ifs command picks maps out of model.xform_list again. The tag and
 * xaos commands only change maps in the current selection, so they act on whatever the last xform,
 * final or ifs selected.
 */
#include "generator/script/map_commands.h"

#include <iostream>
#include <memory>

#include "common/expression_evaluator.h"
#include "common/parameter_table.h"
#include "common/token_scanner.h"
#include "generator/script/script_file.h"
#include "generator/transforms/xform.h"

bool cmd_xform(const std::string& text, std::size_t& position) {
  std::vector<std::string> names;
  read_tag_list(names, text, position);
  // An empty tag list still makes one map, with an empty name and no tag.
  if (names.empty()) names.emplace_back();
  // The new maps replace the selection; two names give two maps, both selected.
  script_state.selection.clear();
  for (const std::string& name : names) {
    auto map = std::make_unique<xform>();
    xform_init(*map);
    map->name = name;
    if (!name.empty()) map->tags.push_back(name);
    // The pointer stays valid after the move, because moving the unique_ptr leaves the xform where
    // it is.
    script_state.selection.push_back(map.get());
    model.xform_list.push_back(std::move(map));
  }
  return true;
}

bool cmd_final(const std::vector<std::string>& prefix, std::string& error_text) {
  if (!prefix.empty()) {
    error_text = "Error, prefixing not supported on final transforms.";
    return false;
  }
  if (model.final_xform) {
    error_text = "Error, there can be only one final transform.";
    return false;
  }
  model.final_xform = std::make_unique<xform>();
  xform_init(*model.final_xform);
  // Only the final map is selected, so the next commands act on it alone.
  script_state.selection = {model.final_xform.get()};
  return true;
}

// The final map is not in xform_list, so ifs never selects it again.
bool cmd_ifs(const std::vector<std::string>& prefix) {
  script_state.selection.clear();
  for (auto& map : model.xform_list)
    if (passes_prefix(*map, prefix)) script_state.selection.push_back(map.get());
  return true;
}

bool cmd_tag(const std::vector<std::string>& prefix, const std::string& text, std::size_t& position) {
  std::vector<std::string> words;
  read_tag_list(words, text, position);
  // Words are appended as they are, so a repeated word is stored twice.
  for (xform* map : script_state.selection)
    if (passes_prefix(*map, prefix)) map->tags.insert(map->tags.end(), words.begin(), words.end());
  return true;
}

bool cmd_xaos(const std::vector<std::string>& prefix, const std::string& text, std::size_t& position) {
  std::vector<std::string> words;
  read_tag_list(words, text, position);
  for (xform* map : script_state.selection)
    if (passes_prefix(*map, prefix)) map->xaos_tags.insert(map->xaos_tags.end(), words.begin(), words.end());
  return true;
}

bool cmd_let(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
             std::size_t& position) {
  if (!prefix.empty()) {
    error_text = "Error, prefixing not supported for let.";
    return false;
  }
  if (scan_token(text, position, false) != token_identifier) {
    error_text = "let must be followed by an identifier.";
    return false;
  }
  const std::string name = read_identifier(text, position);
  if (scan_token(text, position, false) != token_comma) {
    error_text = "let identifier must be followed by a comma.";
    return false;
  }
  // The comma is consumed and blanks skipped, so the stored source text starts at the first
  // expression character.
  scan_token(text, position, true);
  skip_blanks(text, position);
  const std::size_t source_start = position;
  std::vector<double> values;
  if (!read_expression_list(text, values, error_text, position)) return false;
  // Stores the values together with the text they were read from, up to where reading stopped.
  set_parameter(name, values, text.substr(source_start, position - source_start));
  return true;
}

bool cmd_print(const std::string& text, std::string& error_text, std::size_t& position, bool print_messages) {
  std::vector<double> values;
  const bool ok = read_expression_list(text, values, error_text, position);
  // Values are evaluated, and errors returned, even when nothing is printed.
  if (ok && print_messages) {
    for (std::size_t i = 0; i < values.size(); ++i) std::cout << (i ? ", " : "") << values[i];
    std::cout << "\n";
  }
  return ok;
}
