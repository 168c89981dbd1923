/*
 * Keeps the program's one variable table: records in definition order plus a name index to their
 * positions. Look-ups return the first record of a name; setters rewrite every record of a name in
 * place, or append one when the name is new.
 */
#include "common/parameter_table.h"

#include <stdexcept>
#include <utility>

parameter_list parameter_table;

void parameter_list::push_back(parameter_record record) {
  // Positions are 32-bit: far more records than any settings file holds.
  if (records_.size() >= UINT32_MAX) throw std::length_error("Too many variables");
  const uint32_t position = static_cast<uint32_t>(records_.size());
  auto found = index_.find(std::string_view(record.name));
  // The key is copied from record.name here, before the record is moved into records_ below; the
  // other order would index a moved-from name.
  if (found == index_.end()) found = index_.emplace(record.name, std::vector<uint32_t>{}).first;
  found->second.push_back(position);
  records_.push_back(std::move(record));
}

void parameter_list::clear() {
  records_.clear();
  index_.clear();
}

const std::vector<uint32_t>& parameter_list::positions(std::string_view name) const {
  // An unknown name returns this empty vector, so the returned reference stays valid after the
  // call.
  static const std::vector<uint32_t> none;
  const auto found = index_.find(name);
  return found == index_.end() ? none : found->second;
}

void reset_parameter_table() { parameter_table.clear(); }

static const parameter_record* find_first(const std::string& name) {
  const std::vector<uint32_t>& at = parameter_table.positions(name);
  return at.empty() ? nullptr : &parameter_table[at[0]];
}

double get_parameter_number(const std::string& name) {
  const parameter_record* record = find_first(name);
  return record && !record->values.empty() ? record->values[0] : 0.0;
}

std::string get_parameter_text(const std::string& name) {
  const parameter_record* record = find_first(name);
  return record ? record->text : std::string();
}

void set_parameter(const std::string& name, const std::vector<double>& values, const std::string& text) {
  const std::vector<uint32_t>& at = parameter_table.positions(name);
  // A new name gets one record with an empty scope; a known name is rewritten at every position,
  // so all its records stay alike.
  if (at.empty()) {
    parameter_table.push_back({std::string(), name, text, values});
    return;
  }
  for (uint32_t i : at) {
    // The text may be the record's own (a caller passing a record's text back).
    if (&parameter_table[i].text != &text) parameter_table.set_text(i, text);
    parameter_table.set_values(i, values);
  }
}

void set_parameter_text(const std::string& name, const std::string& text) {
  const std::vector<uint32_t>& at = parameter_table.positions(name);
  if (at.empty()) {
    parameter_table.push_back({std::string(), name, text, {}});
    return;
  }
  for (uint32_t i : at) {
    if (&parameter_table[i].text != &text) parameter_table.set_text(i, text);
    // The values are emptied, so get_parameter_number gives 0.0 for this name afterwards.
    parameter_table.set_values(i, {});
  }
}

void define_builtin_parameters(double frame) {
  const std::pair<const char*, double> builtins[] = {
      {"anim", frame},
      {"pi", 3.141592653589793},
      {"e", 2.718281828459045},
      {"phi", 1.618033988749895},
      {"sphere_packing", 200.0},
      {"bounding_sphere_factor", 0.077},
      {"base_sphere_radius", 0.01},
      {"init_iterations", 1000.0},
  };
  // No check for an existing name: a second call without a reset appends a second record per
  // builtin, and look-ups keep seeing the first.
  for (const auto& [name, value] : builtins) parameter_table.push_back({std::string(), name, std::string(), {value}});
}
