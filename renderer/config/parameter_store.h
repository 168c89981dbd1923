// The renderer's parameter store: the XML parameter file and the scene settings
// file appended to parameter_table (after the built-in variables), and the typed
// getters through which the renderer reads every setting. The table is append-
// only here: a name may have several records; expressions see the last one with a
// value, the getters count records from the first. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/parameter_table.h"

// Appends one record per child element of the first top-level element "param",
// in document order, text taken as written. False (nothing appended, no message)
// when the file cannot be opened or is not well formed.
// `failure`, when given, receives why a false result came about.
bool read_param_xml(const std::string& file_name, std::string* failure = nullptr);
// Appends one record per "key value" line (comments after "//", key and value
// trimmed and lower-cased). Prints "Error opening file <name>" and returns false
// only when the file cannot be opened.
bool read_settings_file(const std::string& file_name);

// Value 0 of the n-th record of the name (counted from 0); the key's default when
// there is no n-th record or it has no value.
float param_float(const std::string& name, int32_t n = 0);
// Text of the first record; empty when absent.
std::string param_string(const std::string& name);
// Value 0 of the first record truncated toward zero; antialias and max_recursion
// default to 1, other names to 0.
int32_t param_int(const std::string& name);
// Value 1 of the n-th record truncated toward zero when it has two values;
// antialias, max_recursion and light_diffusion default to 1, other names to 0.
int32_t param_second_int(const std::string& name, int32_t n);
// True when the first record's text is exactly "true" or "1".
bool param_bool(const std::string& name);
// Values 0-2 of the n-th record padded with 0; (0,0,0) when the name has records
// but no n-th; (1,1,1) for light_color and (0,0,0) otherwise when it has none.
std::array<float, 3> param_float3(const std::string& name, int32_t n);
// Values 0-3 of the first record padded with 0; without any record camera_position
// is (0,0,-1,0), camera_up (0,1,0,0), other names (0,0,0,0).
std::array<float, 4> param_float4(const std::string& name);
// Number of records of the name.
uint32_t param_count(const std::string& name);

// Entry i (3 values each) = param_float3(name, i).
std::vector<float> param_float3_list(const std::string& name, uint32_t count);
// Entry i (5 values each), value j = value j of the i-th record when it has more
// than j values; otherwise 1.0 for value 3 (intensity) of lightsource, else 0.
std::vector<float> param_float5_list(const std::string& name, uint32_t count);
// Entry i = param_float(name, i).
std::vector<float> param_float_list(const std::string& name, uint32_t count);

struct diffusion_setting {
  float radius;
  int32_t samples;
};
// Entry i = {param_float(name, i), param_second_int(name, i)}.
std::vector<diffusion_setting> param_diffusion_list(const std::string& name, uint32_t count);
