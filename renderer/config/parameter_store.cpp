/*
 * Both readers turn each entry into a record whose values come from evaluating its text as an
 * expression list against parameter_table. An entry can therefore use names that were read before
 * it, in the same file or an earlier one. The getters find the n-th record of a name through
 * parameter_table.positions, take values by index, and fall back to per-name defaults kept in the
 * small tables and conditions below. Records must be read before the getters ask for them, or
 * every getter answers with its default.
 */
#include "renderer/config/parameter_store.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "common/expression_evaluator.h"
#include "common/function_library.h"
#include "common/text_utils.h"

namespace {

// Evaluates a text in the renderer's mode against the records read so far. A
// failure is not reported: the record keeps whatever values were computed.
std::vector<double> evaluate(const std::string& text) {
  std::vector<double> values;
  std::string error_text;
  std::size_t position = 0;
  // Parsing starts at position 0, so the whole text is read; any error text is dropped here.
  read_expression_list({}, text, values, parameter_table, error_text, position);
  return values;
}

void append_record(const std::string& name, const std::string& text) {
  std::vector<double> values = evaluate(text);
  parameter_table.push_back({std::string(), name, text, std::move(values)});
}

// The n-th record of the name, counted from 0 in table order; null when absent.
const parameter_record* nth_record(const std::string& name, int32_t n) {
  const std::vector<uint32_t>& at = parameter_table.positions(name);
  // Negative n, or n at or past the record count, gives null so each getter falls back to its
  // default.
  if (n < 0 || static_cast<uint32_t>(n) >= at.size()) return nullptr;
  return &parameter_table[at[static_cast<uint32_t>(n)]];
}

float float_default(const std::string& name) {
  static const struct {
    const char* name;
    float value;
  } defaults[] = {{"gamma", 1.0f},           {"field_of_view", 1.0f},     {"material_ambience", 0.2f},
                  {"material_diffusion", 1.0f}, {"material_specular", 0.5f}, {"material_shininess", 20.0f}};
  // Linear search over the float defaults; a name not listed here gets 0.
  for (const auto& entry : defaults)
    if (name == entry.name) return entry.value;
  return 0.0f;
}

int32_t int_default(const std::string& name) { return name == "antialias" || name == "max_recursion" ? 1 : 0; }

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool read_param_xml(const std::string& file_name, std::string* failure) {
  tinyxml2::XMLDocument document;
  {
    // Opened in binary mode. The handle is closed when this block ends, before the parse result is
    // checked.
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name.c_str(), "rb"));
    if (!file) {
      if (failure) *failure = std::string("cannot be opened (") + std::strerror(errno) + ")";
      return false;
    }
    document.LoadFile(file.get());
  }
  if (document.ErrorID() != 0) {
    if (failure) *failure = std::string("is not well-formed XML (") + document.ErrorStr() + ")";
    return false;
  }

  const tinyxml2::XMLElement* parameters = nullptr;
  // A missing "param" element is still a success that appends nothing; any later top-level "param"
  // element is ignored.
  for (const tinyxml2::XMLNode* node = document.FirstChild(); node && !parameters; node = node->NextSibling()) {
    const tinyxml2::XMLElement* element = node->ToElement();
    if (element && std::strcmp(element->Name(), "param") == 0) parameters = element;
  }
  if (!parameters) return true;
  // Comments, text between elements and elements without text are passed over.
  for (const tinyxml2::XMLNode* node = parameters->FirstChild(); node; node = node->NextSibling()) {
    const tinyxml2::XMLElement* element = node->ToElement();
    if (!element || !element->GetText()) continue;
    append_record(element->Name(), element->GetText());
  }
  return true;
}

bool read_settings_file(const std::string& file_name) {
  std::ifstream file(file_name);
  if (!file) {
    std::printf("Error opening file %s\n", file_name.c_str());
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    // "//" anywhere on the line cuts off the rest, even when it sits inside a value.
    size_t comment = line.find("//");
    if (comment != std::string::npos) line.erase(comment);
    trim_right(line);
    trim_left(line);
    // Splits at the first whitespace after trimming, so a line with only a key, or an empty line,
    // is skipped. "Gamma  2.2 // x" gives key "gamma" and value "2.2".
    size_t split_at = line.find_first_of(" \t\r\n\v\b\f");
    if (split_at == std::string::npos) continue;
    std::string key = line.substr(0, split_at);
    std::string value = line.substr(split_at + 1);
    trim_right(key);
    trim_left(key);
    to_lower(key);
    trim_right(value);
    trim_left(value);
    // Values are lower-cased as well, so "TRUE" in this file reaches param_bool as "true". Text
    // from the XML file keeps its case.
    to_lower(value);
    append_record(key, value);
  }
  // bad() reports a read failure only; reaching end of file ends the loop normally.
  if (file.bad()) {
    std::printf("Error opening file %s\n", file_name.c_str());
    return false;
  }
  return true;
}

float param_float(const std::string& name, int32_t n) {
  const parameter_record* record = nth_record(name, n);
  // Values are empty when the expression produced nothing, and then the default applies just as
  // for a missing record.
  if (!record || record->values.empty()) return float_default(name);
  return static_cast<float>(record->values[0]);
}

std::string param_string(const std::string& name) {
  const parameter_record* record = nth_record(name, 0);
  return record ? record->text : std::string();
}

int32_t param_int(const std::string& name) {
  const parameter_record* record = nth_record(name, 0);
  if (!record || record->values.empty()) return int_default(name);
  return truncate_to_int32(record->values[0]);
}

int32_t param_second_int(const std::string& name, int32_t n) {
  const parameter_record* record = nth_record(name, n);
  // A light_diffusion record with only one value gives 1 here, because it has no value 1.
  if (!record || record->values.size() < 2) return (int_default(name) != 0 || name == "light_diffusion") ? 1 : 0;
  return truncate_to_int32(record->values[1]);
}

bool param_bool(const std::string& name) {
  const parameter_record* record = nth_record(name, 0);
  // Compares the raw text, not the evaluated value: "2", "yes", or "True" from the XML file all
  // give false.
  return record && (record->text == "true" || record->text == "1");
}

std::array<float, 3> param_float3(const std::string& name, int32_t n) {
  const parameter_record* record = nth_record(name, n);
  if (!record) {
    // Checking record 0 tells "the name has records but fewer than n+1" apart from "the name has
    // no records at all".
    if (nth_record(name, 0) || name != "light_color") return {0.0f, 0.0f, 0.0f};
    return {1.0f, 1.0f, 1.0f};
  }
  std::array<float, 3> result = {0.0f, 0.0f, 0.0f};
  for (size_t j = 0; j < 3 && j < record->values.size(); ++j) result[j] = static_cast<float>(record->values[j]);
  return result;
}

std::array<float, 4> param_float4(const std::string& name) {
  const parameter_record* record = nth_record(name, 0);
  if (!record) {
    if (name == "camera_position") return {0.0f, 0.0f, -1.0f, 0.0f};
    if (name == "camera_up") return {0.0f, 1.0f, 0.0f, 0.0f};
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  std::array<float, 4> result = {0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t j = 0; j < 4 && j < record->values.size(); ++j) result[j] = static_cast<float>(record->values[j]);
  return result;
}

uint32_t param_count(const std::string& name) {
  return static_cast<uint32_t>(parameter_table.positions(name).size());
}

std::vector<float> param_float3_list(const std::string& name, uint32_t count) {
  std::vector<float> list;
  // Widening count to size_t before multiplying keeps count * 3 from being computed in 32 bits.
  list.reserve(size_t{count} * 3);
  for (uint32_t i = 0; i < count; ++i)
    for (float value : param_float3(name, static_cast<int32_t>(i))) list.push_back(value);
  return list;
}

std::vector<float> param_float5_list(const std::string& name, uint32_t count) {
  const float intensity_default = name == "lightsource" ? 1.0f : 0.0f;
  // Zero-filled, so every missing value stays 0 and only value 3 needs a default. A lightsource
  // record with three values gets 1.0 as value 3 and 0 as value 4.
  std::vector<float> list(size_t{count} * 5, 0.0f);
  for (uint32_t i = 0; i < count; ++i) {
    const parameter_record* record = nth_record(name, static_cast<int32_t>(i));
    for (size_t j = 0; j < 5; ++j) {
      if (record && record->values.size() > j)
        list[i * 5 + j] = static_cast<float>(record->values[j]);
      else if (j == 3)
        list[i * 5 + j] = intensity_default;
    }
  }
  return list;
}

std::vector<float> param_float_list(const std::string& name, uint32_t count) {
  std::vector<float> list;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) list.push_back(param_float(name, static_cast<int32_t>(i)));
  return list;
}

std::vector<diffusion_setting> param_diffusion_list(const std::string& name, uint32_t count) {
  std::vector<diffusion_setting> list;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    list.push_back({param_float(name, static_cast<int32_t>(i)), param_second_int(name, static_cast<int32_t>(i))});
  return list;
}
