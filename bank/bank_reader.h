// The one reader of sphere bank files: a whole bank into memory, checked
// against its own header before anything is trusted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bank/sphere_bank_file.h"

// A bank's arrays as stored in the file. The arrays only grow: a read that
// fits the capacities reuses them (their contents beyond the bank are stale).
struct bank_arrays {
  bank_header header{};
  std::unique_ptr<uint64_t[]> cells;      // cell records: half x, y, z, radius
  std::unique_ptr<uint32_t[]> cell_ends;  // running sphere count per cell
  std::unique_ptr<uint16_t[]> spheres;    // 3 halves per sphere, 4 with radii
  std::unique_ptr<uint16_t[]> extras;     // colour and/or reflection halves; absent when none
  // Capacities in cells and in halves. 64-bit: 4 halves x 2^32 spheres does not
  // fit 32 bits.
  uint64_t cap_cells = 0;
  uint64_t cap_sphere_halves = 0;
  uint64_t cap_extra_halves = 0;
};

// Outcome of read_bank_file; every value but bank_read_ok is a failure.
enum class bank_read_status {
  bank_read_ok,
  not_opened,        // the file cannot be opened
  not_regular_file,  // a folder, a pipe, a device: never opened for reading
  no_header,         // shorter than a header
  shorter_than_counts,  // shorter than its header's counts announce
  read_failed,       // a read of the file failed
  cell_ends_unfit,   // cell ends that fall or do not rise to the sphere count
  out_of_memory,     // an array could not be allocated
};

// Whether the header was read (and so is in the arrays' header), whatever came after.
bool header_was_read(bank_read_status status);

struct bank_file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// A bank file open for reading; closed when it goes.
using bank_file = std::unique_ptr<std::FILE, bank_file_closer>;

// The first steps of every read: opens the file and reads its header, and checks
// the file's length against the header's counts. Only a regular file is read: a
// pipe or a device could block the reader for ever or never end. After
// not_opened, errno tells why. On bank_read_ok the file stands
// at the first cell record.
bank_read_status open_bank_file(const std::string& file_name, bank_header& header, bank_file& file);
// The next step: reads the header's cell records and cell ends, and checks that
// the ends rise to the sphere count. The sphere records follow.
bank_read_status read_bank_cells(std::FILE* file, const bank_header& header, uint64_t* cells,
                                 uint32_t* cell_ends);

// Reads a whole bank file into the arrays. The header is stored as soon as it
// is read; the arrays are sized from its counts only once the file's length
// backs them.
bank_read_status read_bank_file(const std::string& file_name, bank_arrays& bank);

// A short text for a failure, e.g. "cannot be opened" (empty for bank_read_ok).
const char* bank_read_failure_text(bank_read_status status);
