#include "common/parameter_table.h"

std::vector<parameter_record> parameter_table;

void reset_parameter_table() { parameter_table.clear(); }

static const parameter_record* find_first(const std::string& name) {
  for (const parameter_record& record : parameter_table)
    if (record.name == name) return &record;
  return nullptr;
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
  bool matched = false;
  for (parameter_record& record : parameter_table) {
    if (record.name != name) continue;
    if (&record.text != &text) record.text = text;
    record.values = values;
    matched = true;
  }
  if (!matched) parameter_table.push_back({std::string(), name, text, values});
}

void set_parameter_text(const std::string& name, const std::string& text) {
  bool matched = false;
  for (parameter_record& record : parameter_table) {
    if (record.name != name) continue;
    if (&record.text != &text) record.text = text;
    record.values.clear();
    matched = true;
  }
  if (!matched) parameter_table.push_back({std::string(), name, text, {}});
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
  for (const auto& [name, value] : builtins) parameter_table.push_back({std::string(), name, std::string(), {value}});
}
