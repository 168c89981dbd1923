#include "generator/ply/ply_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <string_view>

namespace {

struct type_word {
  std::string_view word;
  int32_t code;
};
const type_word type_words[] = {
    {"char", ply_char},   {"short", ply_short},   {"int", ply_int},       {"uchar", ply_uchar},
    {"ushort", ply_ushort}, {"uint", ply_uint}, {"float", ply_float}, {"double", ply_double},
};

int32_t type_code(std::string_view word) {
  for (const type_word& t : type_words)
    if (t.word == word) return t.code;
  return ply_invalid;
}

bool valid_type(int32_t type) { return type >= ply_char && type <= ply_double; }

// Longest line content before its end, as the reader's 4096-byte line buffer holds.
constexpr std::size_t max_line_length = 4094;

enum class line_result { line, end_of_stream, too_long };

// One line split into words: runs of characters other than space and tab. A CR
// directly before the LF belongs to the line end.
struct word_line {
  std::string text;
  std::vector<std::string_view> words;
};

line_result read_words(std::istream& stream, word_line& line) {
  line.text.clear();
  line.words.clear();
  std::streambuf* buffer = stream.rdbuf();
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (!any) return line_result::end_of_stream;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.text.size() > max_line_length) return line_result::too_long;  // room for a CR before the LF
    line.text.push_back(static_cast<char>(c));
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  if (line.text.size() > max_line_length) return line_result::too_long;
  std::size_t i = 0;
  const std::string& t = line.text;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
    if (i > start) line.words.emplace_back(t.data() + start, i - start);
  }
  return line_result::line;
}

// Strict decimal count for the header: digits only, 0 to 2^31 - 1.
bool parse_count(std::string_view word, int32_t& count) {
  if (word.empty()) return false;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  count = static_cast<int32_t>(value);
  return true;
}

// An optional sign and decimal digits up to the first other character; no digits
// give 0. Values beyond the 32-bit range saturate.
int32_t parse_signed(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int64_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
    if (value <= (int64_t{1} << 32)) value = value * 10 + (word[i] - '0');
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The same digits kept modulo 2^32 (a minus sign negates modulo 2^32).
uint32_t parse_unsigned(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  uint32_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(word[i] - '0');
  return negative ? 0u - value : value;
}

// Digits with an optional fraction and exponent; no number gives 0.
double parse_number(std::string_view word) {
  const std::string copy(word);
  return std::strtod(copy.c_str(), nullptr);
}

// Rounds to f32 as IEEE round-to-nearest does, with values beyond the f32 range
// becoming infinities instead of an undefined conversion.
float to_f32(double value) {
  constexpr double max_f32 = std::numeric_limits<float>::max();
  // Halfway between the largest f32 and 2^128: from here on the rounding gives infinity.
  constexpr double overflow = 3.4028235677973366e38;
  if (value >= overflow) return std::numeric_limits<float>::infinity();
  if (value <= -overflow) return -std::numeric_limits<float>::infinity();
  if (value > max_f32) return std::numeric_limits<float>::max();
  if (value < -max_f32) return std::numeric_limits<float>::lowest();
  return static_cast<float>(value);
}

// One value as read: integer types keep their exact value, floating types their
// double; each store converts only to the field's type.
struct ply_item {
  bool floating = false;
  int64_t integer = 0;  // the value of char, short, int, uchar, ushort and uint
  double f = 0.0;
};

// The value truncated toward zero into [low, high]; NaN gives 0.
int64_t truncated(double f, int64_t low, int64_t high) {
  if (std::isnan(f)) return 0;
  if (f <= static_cast<double>(low)) return low;
  if (f >= static_cast<double>(high)) return high;
  return static_cast<int64_t>(f);
}

int32_t item_as_int(const ply_item& item) {
  if (item.floating)
    return static_cast<int32_t>(
        truncated(item.f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(static_cast<uint32_t>(item.integer));  // a uint keeps its 32 bits
}
uint32_t item_as_unsigned(const ply_item& item) {
  if (item.floating) return static_cast<uint32_t>(truncated(item.f, 0, std::numeric_limits<uint32_t>::max()));
  return static_cast<uint32_t>(item.integer);  // the low 32 bits
}
double item_as_double(const ply_item& item) {
  return item.floating ? item.f : static_cast<double>(item.integer);
}

// The item's value as a list count, or -1 when it is not a whole count.
int64_t item_as_count(const ply_item& item) {
  if (!item.floating) return item.integer;
  if (!(item.f >= 0.0 && item.f < 2147483648.0) || std::trunc(item.f) != item.f) return -1;
  return static_cast<int64_t>(item.f);
}

ply_item ascii_item(std::string_view word, int32_t type) {
  ply_item item;
  switch (type) {
    case ply_char: case ply_short: case ply_int: case ply_uchar: case ply_ushort:
      item.integer = parse_signed(word);
      break;
    case ply_uint:
      item.integer = parse_unsigned(word);
      break;
    default:  // float, double
      item.floating = true;
      item.f = parse_number(word);
      break;
  }
  return item;
}

ply_item binary_item(const unsigned char* bytes, int32_t type, int32_t format) {
  unsigned char b[8];
  const std::size_t size = ply_type_size(type);
  const bool big = format == ply_binary_big_endian;
  // Bring the file's byte order to the machine's.
  const bool reverse = big != (std::endian::native == std::endian::big);
  for (std::size_t k = 0; k < size; ++k) b[k] = reverse ? bytes[size - 1 - k] : bytes[k];
  ply_item item;
  switch (type) {
    case ply_char: { int8_t v; std::memcpy(&v, b, 1); item.integer = v; break; }
    case ply_short: { int16_t v; std::memcpy(&v, b, 2); item.integer = v; break; }
    case ply_int: { int32_t v; std::memcpy(&v, b, 4); item.integer = v; break; }
    case ply_uchar: { uint8_t v; std::memcpy(&v, b, 1); item.integer = v; break; }
    case ply_ushort: { uint16_t v; std::memcpy(&v, b, 2); item.integer = v; break; }
    case ply_uint: { uint32_t v; std::memcpy(&v, b, 4); item.integer = v; break; }
    case ply_float: { float v; std::memcpy(&v, b, 4); item.floating = true; item.f = v; break; }
    default: { double v; std::memcpy(&v, b, 8); item.floating = true; item.f = v; break; }
  }
  return item;
}

// Writes the item as the internal type at `field` (size checked by the caller).
void store_item(unsigned char* field, int32_t type, const ply_item& item) {
  switch (type) {
    case ply_char: { const auto v = static_cast<int8_t>(item_as_int(item)); std::memcpy(field, &v, 1); break; }
    case ply_short: { const auto v = static_cast<int16_t>(item_as_int(item)); std::memcpy(field, &v, 2); break; }
    case ply_int: { const int32_t v = item_as_int(item); std::memcpy(field, &v, 4); break; }
    case ply_uchar: { const auto v = static_cast<uint8_t>(item_as_unsigned(item)); std::memcpy(field, &v, 1); break; }
    case ply_ushort: {
      const auto v = static_cast<uint16_t>(item_as_unsigned(item));
      std::memcpy(field, &v, 2);
      break;
    }
    case ply_uint: { const uint32_t v = item_as_unsigned(item); std::memcpy(field, &v, 4); break; }
    case ply_float: { const float v = to_f32(item_as_double(item)); std::memcpy(field, &v, 4); break; }
    default: { const double v = item_as_double(item); std::memcpy(field, &v, 8); break; }
  }
}

// Largest count that the count field's type holds exactly.
int64_t max_count_of(int32_t type) {
  switch (type) {
    case ply_char: return std::numeric_limits<int8_t>::max();
    case ply_short: return std::numeric_limits<int16_t>::max();
    case ply_uchar: return std::numeric_limits<uint8_t>::max();
    case ply_ushort: return std::numeric_limits<uint16_t>::max();
    default: return std::numeric_limits<int32_t>::max();
  }
}

bool field_fits(std::span<std::byte> record, int32_t offset, std::size_t size) {
  return offset >= 0 && static_cast<std::size_t>(offset) <= record.size() &&
         size <= record.size() - static_cast<std::size_t>(offset);
}

unsigned char* field_at(std::span<std::byte> record, int32_t offset) {
  return reinterpret_cast<unsigned char*>(record.data()) + offset;
}

// Items of a list from a stream of unknown length that get room before any has
// arrived.
constexpr int64_t first_list_block = 1024;

// Where the items of one instance come from: the words of an ASCII line, or the
// binary stream.
class item_source {
 public:
  item_source(ply_file& file, word_line& line) : file_(file), line_(line) {}

  bool next(int32_t type, ply_item& item) {
    if (!valid_type(type)) {
      std::fprintf(stderr, file_.format == ply_ascii ? "get_ascii_item: bad type = %d\n"
                                                     : "get_binary_item: bad type = %d\n",
                   static_cast<int>(type));
      return false;
    }
    if (file_.format == ply_ascii) {
      if (word_ >= line_.words.size()) {
        std::fputs("ply_get_element: too few words on a line\n", stderr);
        return false;
      }
      item = ascii_item(line_.words[word_++], type);
      return true;
    }
    const std::size_t size = ply_type_size(type);
    unsigned char bytes[8];
    if (file_.stream->rdbuf()->sgetn(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size)) !=
        static_cast<std::streamsize>(size)) {
      std::fputs("ply_get_element: unexpected end of file\n", stderr);
      return false;
    }
    file_.body_bytes_left -= static_cast<int64_t>(size);
    item = binary_item(bytes, type, file_.format);
    return true;
  }

  // How many more items of the type can still come: the words left on the
  // line, or what the rest of the body holds; -1 when the stream's length is
  // unknown.
  int64_t room_for(int32_t type) const {
    if (file_.format == ply_ascii) return static_cast<int64_t>(line_.words.size() - word_);
    if (!file_.body_size_known) return -1;
    return std::max<int64_t>(file_.body_bytes_left, 0) / static_cast<int64_t>(ply_type_size(type));
  }

 private:
  ply_file& file_;
  word_line& line_;
  std::size_t word_ = 0;
};

// Reads one instance of the element; with an empty record nothing is stored.
bool read_instance(ply_file& file, const ply_element& element, std::span<std::byte> record, bool store) {
  word_line line;
  if (file.format == ply_ascii) {
    const line_result r = read_words(*file.stream, line);
    if (r == line_result::end_of_stream) {
      std::fputs("ply_get_element: unexpected end of file\n", stderr);
      return false;
    }
    if (r == line_result::too_long) {
      std::fputs("ply_get_element: line longer than 4094 bytes\n", stderr);
      return false;
    }
    file.body_bytes_left -= static_cast<int64_t>(line.text.size()) + 1;
  }
  item_source source(file, line);
  for (std::size_t p = 0; p < element.properties.size(); ++p) {
    const ply_property& prop = element.properties[p];
    const bool keep = store && element.store_flags[p] != 0;
    ply_item item;
    if (!prop.is_list) {
      if (!source.next(prop.external_type, item)) return false;
      if (keep) store_item(field_at(record, prop.offset), prop.internal_type, item);
      continue;
    }
    if (!source.next(prop.count_external_type, item)) return false;
    const int64_t count = item_as_count(item);
    if (count < 0) {
      std::fprintf(stderr, "ply_get_element: bad list count in property '%s'\n", prop.name.c_str());
      return false;
    }
    if (!valid_type(prop.external_type)) return source.next(prop.external_type, item);  // reports the bad type
    const int64_t room = source.room_for(prop.external_type);
    if (room >= 0 && count > room) {
      std::fputs("ply_get_element: unexpected end of file\n", stderr);
      return false;
    }
    if (keep && count > max_count_of(prop.count_internal_type)) {
      std::fprintf(stderr, "ply_get_element: list '%s' longer than its count type holds\n", prop.name.c_str());
      return false;
    }
    unsigned char* items = nullptr;
    const std::size_t item_size = ply_type_size(prop.internal_type);
    // Room for every item at once when the rest is known to hold them; from a
    // stream of unknown length, room that doubles as the items arrive.
    int64_t capacity = room >= 0 ? count : std::min<int64_t>(count, first_list_block);
    if (keep) {
      store_item(field_at(record, prop.count_offset), prop.count_internal_type, item);
      if (count > 0) {
        items = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity) * item_size));
        if (!items) {
          std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", 1, "plyfile");
          return false;
        }
      }
      // The caller owns the array from here, also if a later item fails.
      std::memcpy(field_at(record, prop.offset), &items, sizeof items);
    }
    for (int64_t k = 0; k < count; ++k) {
      if (items && k == capacity) {
        capacity = std::min(count, 2 * capacity);
        void* grown = std::realloc(items, static_cast<std::size_t>(capacity) * item_size);
        if (!grown) {
          std::fprintf(stderr, "Memory allocation bombed on line %d in %s\n", 2, "plyfile");
          return false;
        }
        items = static_cast<unsigned char*>(grown);
        std::memcpy(field_at(record, prop.offset), &items, sizeof items);
      }
      if (!source.next(prop.external_type, item)) return false;
      if (items) store_item(items + static_cast<std::size_t>(k) * item_size, prop.internal_type, item);
    }
  }
  return true;
}

const ply_element* find_element(const ply_file& file, const std::string& name, std::size_t* index = nullptr) {
  for (std::size_t e = 0; e < file.elements.size(); ++e)
    if (file.elements[e].name == name) {
      if (index) *index = e;
      return &file.elements[e];
    }
  return nullptr;
}

// Fewest bytes one instance of the element takes in the body.
int64_t min_instance_bytes(const ply_element& element, int32_t format) {
  if (format == ply_ascii) return std::max<int64_t>(1, 2 * static_cast<int64_t>(element.properties.size()));
  int64_t bytes = 0;
  for (const ply_property& p : element.properties)
    bytes += static_cast<int64_t>(ply_type_size(p.is_list ? p.count_external_type : p.external_type));
  return bytes;
}

bool header_error(const char* message) {
  std::fprintf(stderr, "ply_read_header: %s\n", message);
  return false;
}

// Parses the header lines after "ply"; false for a damaged header.
bool read_header_lines(ply_file& file) {
  word_line line;
  for (;;) {
    const line_result r = read_words(*file.stream, line);
    if (r == line_result::end_of_stream) return true;
    if (r == line_result::too_long) return header_error("header line longer than 4094 bytes");
    if (line.words.empty()) continue;
    const std::string_view first = line.words[0];
    const std::size_t n = line.words.size();
    if (first == "format") {
      if (n != 3) return header_error("bad format line");
      if (line.words[1] == "ascii") file.format = ply_ascii;
      else if (line.words[1] == "binary_big_endian") file.format = ply_binary_big_endian;
      else if (line.words[1] == "binary_little_endian") file.format = ply_binary_little_endian;
      else return header_error("bad format line");
      file.version = to_f32(parse_number(line.words[2]));
    } else if (first == "element") {
      if (n < 3) return header_error("element line with too few words");
      ply_element element;
      element.name = std::string(line.words[1]);
      if (!parse_count(line.words[2], element.count)) return header_error("element count is not a count");
      if (find_element(file, element.name)) return header_error("element declared twice");
      file.elements.push_back(std::move(element));
    } else if (first == "property") {
      if (file.elements.empty()) return header_error("property before any element");
      ply_property prop;
      if (n >= 2 && line.words[1] == "list") {
        if (n < 5) return header_error("list property line with too few words");
        prop.count_external_type = type_code(line.words[2]);
        prop.external_type = type_code(line.words[3]);
        prop.name = std::string(line.words[4]);
        prop.is_list = 1;
      } else {
        if (n < 3) return header_error("property line with too few words");
        prop.external_type = type_code(line.words[1]);
        prop.name = std::string(line.words[2]);
      }
      file.elements.back().properties.push_back(std::move(prop));
      file.elements.back().store_flags.push_back(0);
    } else if (first == "end_header") {
      return true;
    }
    // comment, obj_info and any other word: the line is passed over.
  }
}

// The reader takes its bytes from the stream buffer itself, so a read that fails
// (a folder opened as a file, a disk error) arrives as the buffer's exception
// instead of as a failed stream. It fails the read like a damaged file.
void report_read_error(const std::ios_base::failure& e) {
  std::fprintf(stderr, "plyfile: error reading the file: %s\n", e.code().message().c_str());
}

std::unique_ptr<ply_file> read_header(std::istream& stream, std::vector<std::string>& element_names) {
  auto file = std::make_unique<ply_file>();
  file->stream = &stream;
  word_line line;
  if (read_words(stream, line) != line_result::line || line.words.empty() || line.words[0] != "ply") {
    header_error("not a PLY file");
    return nullptr;
  }
  if (!read_header_lines(*file)) return nullptr;
  if (file->format == 0 && !file->elements.empty()) {
    header_error("no format line");
    return nullptr;
  }

  // The body's length, when the stream can tell it (a pipe cannot), bounds the
  // counts that callers size arrays by (ply_element_room).
  const std::istream::pos_type body_start = stream.tellg();
  if (body_start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
    const std::istream::pos_type body_end = stream.tellg();
    if (!stream.seekg(body_start)) {
      header_error("the body cannot be found again after measuring it");
      return nullptr;
    }
    if (body_end != std::istream::pos_type(-1) && body_end >= body_start) {
      file->body_size_known = true;
      file->body_bytes = static_cast<int64_t>(body_end - body_start);
      file->body_bytes_left = file->body_bytes;
    }
  }
  stream.clear();
  for (const ply_element& e : file->elements) element_names.push_back(e.name);
  return file;
}

}  // namespace

std::size_t ply_type_size(int32_t type) {
  switch (type) {
    case ply_char: case ply_uchar: return 1;
    case ply_short: case ply_ushort: return 2;
    case ply_int: case ply_uint: case ply_float: return 4;
    case ply_double: return 8;
    default: return 0;
  }
}

std::unique_ptr<ply_file> ply_read_header(std::istream& stream, std::vector<std::string>& element_names) {
  try {
    return read_header(stream, element_names);
  } catch (const std::ios_base::failure& e) {
    report_read_error(e);
    return nullptr;
  }
}

bool ply_element_description(const ply_file& file, const std::string& element_name, int32_t& instance_count,
                             int32_t& property_count) {
  const ply_element* element = find_element(file, element_name);
  if (!element) return false;
  instance_count = element->count;
  property_count = static_cast<int32_t>(element->properties.size());
  return true;
}

bool ply_element_room(const ply_file& file, const std::string& element_name, int32_t& room) {
  std::size_t index = 0;
  if (!find_element(file, element_name, &index)) {
    std::fprintf(stderr, "Warning:  Can't find element '%s'\n", element_name.c_str());
    return false;
  }
  room = 0;
  if (!file.body_size_known) return true;
  // This element and every one before it take at least their fewest bytes each;
  // a last ASCII line may lack its line end.
  int64_t budget = file.body_bytes + 1;
  for (std::size_t e = 0; e <= index; ++e) {
    const ply_element& element = file.elements[e];
    const int64_t per_instance = min_instance_bytes(element, file.format);
    if (per_instance == 0) continue;
    if (element.count > budget / per_instance) {
      std::fprintf(stderr, "ply_element_room: element counts exceed what the file holds ('%s')\n",
                   element_name.c_str());
      return false;
    }
    budget -= element.count * per_instance;
  }
  // Instances without bytes: nothing in the file vouches for them.
  if (min_instance_bytes(file.elements[index], file.format) > 0) room = file.elements[index].count;
  return true;
}

bool ply_select_property(ply_file& file, const std::string& element_name, const ply_property_request& request) {
  std::size_t index = 0;
  if (!find_element(file, element_name, &index)) {
    std::fprintf(stderr, "Warning:  Can't find element '%s'\n", element_name.c_str());
    return false;
  }
  file.current_element = index;
  ply_element& element = file.elements[index];
  if (!valid_type(request.internal_type) || (request.is_list && !valid_type(request.count_internal_type))) {
    std::fprintf(stderr, "store_item: bad type = %d\n", static_cast<int>(request.internal_type));
    return false;
  }
  for (std::size_t p = 0; p < element.properties.size(); ++p) {
    ply_property& prop = element.properties[p];
    if (prop.name != request.name) continue;
    if ((prop.is_list != 0) != (request.is_list != 0)) {
      std::fprintf(stderr, "Warning:  Property '%s' in element '%s' is %s\n", request.name.c_str(),
                   element_name.c_str(), prop.is_list ? "a list, not a value" : "a value, not a list");
      return false;
    }
    prop.internal_type = request.internal_type;
    prop.offset = request.offset;
    prop.count_internal_type = request.count_internal_type;
    prop.count_offset = request.count_offset;
    element.store_flags[p] = 1;
    return true;
  }
  std::fprintf(stderr, "Warning:  Can't find property '%s' in element '%s'\n", request.name.c_str(),
               element_name.c_str());
  return false;
}

bool ply_get_element(ply_file& file, std::span<std::byte> record) {
  if (file.current_element >= file.elements.size()) return false;
  const ply_element& element = file.elements[file.current_element];
  // Every selected field must lie inside the record.
  for (std::size_t p = 0; p < element.properties.size(); ++p) {
    if (!element.store_flags[p]) continue;
    const ply_property& prop = element.properties[p];
    const bool fits = prop.is_list ? field_fits(record, prop.offset, sizeof(void*)) &&
                                         field_fits(record, prop.count_offset, ply_type_size(prop.count_internal_type))
                                   : field_fits(record, prop.offset, ply_type_size(prop.internal_type));
    if (!fits) {
      std::fprintf(stderr, "store_item: field of property '%s' outside the record\n", prop.name.c_str());
      return false;
    }
  }
  try {
    return read_instance(file, element, record, true);
  } catch (const std::ios_base::failure& e) {
    report_read_error(e);
    return false;
  }
}

bool ply_skip_element(ply_file& file, const std::string& element_name) {
  const ply_element* element = find_element(file, element_name);
  if (!element) return false;
  // Binary instances without properties take no bytes, however many there are.
  if (file.format != ply_ascii && element->properties.empty()) return true;
  try {
    for (int32_t k = 0; k < element->count; ++k)
      if (!read_instance(file, *element, {}, false)) return false;
  } catch (const std::ios_base::failure& e) {
    report_read_error(e);
    return false;
  }
  return true;
}
