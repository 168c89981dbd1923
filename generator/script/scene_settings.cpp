#include "generator/script/scene_settings.h"

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/expression_evaluator.h"
#include "common/parameter_table.h"
#include "common/text_utils.h"

namespace {

// Keys whose values are words or file names, stored as text without evaluation.
const std::vector<std::string> text_keys = {"background_type", "background_skydome", "background_opencl",
                                            "outputformat"};

// What separates a key from its value (backspace included, unlike white space).
constexpr std::string_view separator_chars = " \t\r\n\v\b\f";

}  // namespace

bool read_scene_settings(const std::string& file_name) {
  std::ifstream in(file_name);
  if (!in) {
    std::cout << "Error opening file " << file_name << "\n";
    return false;
  }
  std::string line;
  std::string key;
  std::string value;
  std::vector<double> values;
  std::string error_text;
  long line_number = 1;
  for (; std::getline(in, line); ++line_number) {
    // Files written with CR LF line ends read the same as on their home system.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    trim_right(line);
    trim_left(line);
    std::size_t separator = line.find_first_of(separator_chars);
    if (separator == std::string::npos) continue;
    to_lower(line);
    key.assign(line, 0, separator);
    value.assign(line, separator + 1);
    trim_left(value);
    if (is_listed(text_keys, key)) {
      set_parameter_text(key, value);
      continue;
    }
    values.clear();
    error_text.clear();
    std::size_t position = 0;
    if (!read_expression_list(value, values, error_text, position)) {
      std::cout << "Error in " << file_name << " on line " << line_number << ". " << error_text << "\n";
      return false;
    }
    set_parameter(key, values, value);
  }
  // A stream that failed rather than ended (a folder, an I/O error) was not read whole.
  if (in.bad()) {
    std::cout << (line_number == 1 ? "Error opening file " : "Error reading file ") << file_name << "\n";
    return false;
  }
  return true;
}
