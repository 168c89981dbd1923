// The variable table: every named number or text of a program, in order of definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct parameter_record {
  std::string scope;  // always empty in records the programs create
  std::string name;
  std::string text;   // source text of the value
  std::vector<double> values;
};

// The records in order of definition, with an index from each name to its
// records, so that a look-up by name costs the same in a table of ten records as
// in one of a hundred thousand. A record's name never changes once it is in the
// table; its text and values may.
class parameter_list {
 public:
  parameter_list() = default;
  parameter_list(const parameter_list& other) = default;
  parameter_list& operator=(const parameter_list& other) = default;

  void push_back(parameter_record record);
  void clear();
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const parameter_record& operator[](std::size_t i) const { return records_[i]; }
  const parameter_record& back() const { return records_.back(); }
  std::vector<parameter_record>::const_iterator begin() const { return records_.begin(); }
  std::vector<parameter_record>::const_iterator end() const { return records_.end(); }

  // Positions of the records of a name, in table order; empty when there is none.
  const std::vector<uint32_t>& positions(std::string_view name) const;
  // Text and values of a record may be rewritten in place.
  void set_text(std::size_t i, const std::string& text) { records_[i].text = text; }
  void set_values(std::size_t i, const std::vector<double>& values) { records_[i].values = values; }

 private:
  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<parameter_record> records_;
  std::unordered_map<std::string, std::vector<uint32_t>, name_hash, std::equal_to<>> index_;
};

// The program's one table. The generator keeps one record per name; the renderer
// appends a record per definition.
extern parameter_list parameter_table;

// Empties the table (tests; each program fills it once per run).
void reset_parameter_table();

// First value of the first record named `name`; 0.0 when absent or valueless.
double get_parameter_number(const std::string& name);
// Text of the first record named `name`; empty when absent.
std::string get_parameter_text(const std::string& name);
// Rewrites every record of the name in place, or appends one.
void set_parameter(const std::string& name, const std::vector<double>& values, const std::string& text);
void set_parameter_text(const std::string& name, const std::string& text);
// Appends anim, pi, e, phi, sphere_packing, bounding_sphere_factor,
// base_sphere_radius and init_iterations, in that order.
void define_builtin_parameters(double frame);
