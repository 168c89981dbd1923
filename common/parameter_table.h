// The variable table: every named number or text of a program, in order of definition.
#pragma once

#include <string>
#include <vector>

struct parameter_record {
  std::string scope;  // always empty in records the programs create
  std::string name;
  std::string text;   // source text of the value
  std::vector<double> values;
};

// The program's one table. The generator keeps one record per name; the renderer
// appends a record per definition.
extern std::vector<parameter_record> parameter_table;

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
