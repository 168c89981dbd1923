// Reader of PLY files (ASCII, binary big-endian and binary little-endian). The
// header becomes a list of elements and their properties; the caller selects the
// properties it wants, each with a type and an offset in its own record, and then
// reads the instances of one element after the other into such records.
//
// The reader only reads. It trusts nothing in the file: a damaged header or body,
// or a stream that fails to read, gives a failed result and one message on
// standard error (the reader calls itself `plyfile`), never a read or write
// outside the caller's record and never an allocation larger than the rest of the
// file can fill, or, from a stream of unknown length such as a pipe, larger than
// twice what the stream delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Type codes, for the file's types (external) and the record's fields (internal).
enum ply_type : int32_t {
  ply_invalid = 0,  // a type word the reader does not know
  ply_char = 1,
  ply_short = 2,
  ply_int = 3,
  ply_uchar = 4,
  ply_ushort = 5,
  ply_uint = 6,
  ply_float = 7,
  ply_double = 8,
};

// Bytes of one value of the type; 0 for ply_invalid and unknown codes.
std::size_t ply_type_size(int32_t type);

enum ply_format : int32_t { ply_ascii = 1, ply_binary_big_endian = 2, ply_binary_little_endian = 3 };

struct ply_property {
  std::string name;
  int32_t external_type = ply_invalid;
  int32_t internal_type = ply_invalid;
  int32_t offset = 0;  // in the caller's record; for a list, where the item pointer goes
  int32_t is_list = 0;
  int32_t count_external_type = ply_invalid;
  int32_t count_internal_type = ply_invalid;
  int32_t count_offset = 0;
};

struct ply_element {
  std::string name;
  int32_t count = 0;  // instances
  std::vector<ply_property> properties;
  std::vector<uint8_t> store_flags;  // one per property; 0 until selected
};

struct ply_file {
  std::istream* stream = nullptr;
  int32_t format = 0;
  float version = 0.0f;
  std::vector<ply_element> elements;
  std::size_t current_element = 0;  // index into elements, set by ply_select_property
  bool body_size_known = false;     // false for a stream that cannot seek (a pipe)
  int64_t body_bytes = 0;           // bytes after the header, when known
  int64_t body_bytes_left = 0;      // of those, the bytes not yet read
};

// What the caller wants of one property: the record field it goes to and its type
// there. For a list, `offset` receives a pointer to a std::malloc'ed array of the
// items (null for an empty list) and `count_offset` the item count.
struct ply_property_request {
  std::string name;
  int32_t internal_type = ply_invalid;
  int32_t offset = 0;
  int32_t is_list = 0;
  int32_t count_internal_type = ply_invalid;
  int32_t count_offset = 0;
};

// Reads the header from the stream (opened in binary mode). Null when it is not a
// PLY header, is damaged or cannot be read (a message on standard error says
// why); otherwise the file, whose element names are appended to `element_names`
// in header order. The file refers to the stream, which must outlive it.
std::unique_ptr<ply_file> ply_read_header(std::istream& stream, std::vector<std::string>& element_names);

// Instance count and property count of the element of that name; false when the
// file has no such element.
bool ply_element_description(const ply_file& file, const std::string& element_name, int32_t& instance_count,
                             int32_t& property_count);

// How many instances of the element a caller may make room for before reading
// them: its count, when the body can hold that many after the elements before
// it; 0 when the stream's length is unknown (the caller then grows its room as
// instances arrive). False, with a message, when the element does not exist or
// the body is too short for the counts up to it. Elements after it do not count.
bool ply_element_room(const ply_file& file, const std::string& element_name, int32_t& room);

// Makes the element current and selects its property of the request's name. A
// property the element lacks, or one that is a list where the request wants a
// plain value (or the reverse), is not selected: a warning, and false.
bool ply_select_property(ply_file& file, const std::string& element_name, const ply_property_request& request);

// Reads the next instance of the current element into the record. Unselected
// properties are read and dropped. False on a damaged or short body (message on
// standard error). List pointers already stored belong to the caller, also when
// the read fails, and are released with std::free.
bool ply_get_element(ply_file& file, std::span<std::byte> record);

// Reads every instance of the named element and drops them; for elements the
// caller does not use, so that the elements after them are read in place.
bool ply_skip_element(ply_file& file, const std::string& element_name);
