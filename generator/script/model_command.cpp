/*
 * Reads the model command's file name and optional numbers, then has each selected map that passes
 * the prefix load the model through add_model.
 */
#include "generator/script/model_command.h"

#include "common/expression_evaluator.h"
#include "common/token_scanner.h"
#include "generator/script/command_table.h"
#include "generator/script/script_file.h"
#include "generator/transforms/transform_factory.h"

bool cmd_model(const std::string& keyword, const std::vector<std::string>& prefix, const std::string& text,
               std::string& error_text, std::size_t& position) {
  std::vector<double> numbers;
  std::vector<std::string> strings;
  // With nothing after the keyword, add_model gets empty numbers and strings.
  const token_code next = scan_token(text, position, false);
  if (next != token_line_end && next != token_end_of_text &&
      !read_string_and_numbers(text, numbers, strings, error_text, position))
    return false;
  for (xform* map : script_state.selection) {
    if (!passes_prefix(*map, prefix)) continue;
    // The command id is not used by the model's door.
    if (!add_model(*map, 0, numbers, strings)) {
      error_text = arg_count_message(keyword);
      return false;
    }
  }
  return true;
}
