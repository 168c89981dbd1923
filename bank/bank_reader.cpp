/*
 * Reads a sphere bank file into reusable arrays in checked steps. open_bank_file opens only a
 * regular file, reads the raw header, and checks the file's length against bank_file_size.
 * read_bank_file then grows the capacities of bank_arrays and allocates any absent array. It hands
 * the open file to read_bank_cells, which reads the cell records and cell ends and checks the
 * ends, and then it reads the sphere and extra records. Each step returns a bank_read_status, and
 * bank_read_failure_text turns that status into a short phrase. The header is stored in the
 * caller's bank before any later check, so header_was_read tells whether bank.header holds a read
 * header after a failure.
 */
#include "bank/bank_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace {

// Allocates an array that is absent (freed because it was too small, or never
// allocated); an array large enough keeps its old contents beyond the new bank.
template <typename T>
bool allocate_if_absent(std::unique_ptr<T[]>& array, uint64_t capacity) {
  // A present array is never too small, because read_bank_file resets every array whose capacity
  // is exceeded before calling this; one that is large enough keeps its storage.
  if (array) return true;
  // The nothrow form yields null instead of throwing, so a huge count backed by a huge file ends
  // as out_of_memory. The elements are left uninitialised.
  array.reset(new (std::nothrow) T[capacity]);
  return static_cast<bool>(array);
}

bool read_block(std::FILE* file, void* target, uint64_t bytes) {
  // Zero bytes succeed without touching the file. A short count from fread, at end of file or on
  // an error, is a failure.
  return bytes == 0 || std::fread(target, 1, bytes, file) == bytes;
}

// The cell ends must rise to exactly the sphere count, so that no cell names a
// sphere beyond the sphere records.
bool cell_ends_fit(const uint32_t* cell_ends, uint32_t cell_count, uint32_t sphere_count) {
  // With no cells there is no range to hold a sphere, so only a bank with zero spheres passes.
  if (cell_count == 0) return sphere_count == 0;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < cell_count; ++i) {
    // Equal neighbours pass, as an empty cell. For example, ends 2, 2, 5 with 5 spheres pass; 2,
    // 1, 5 fails here, and 2, 3, 4 fails at the end for falling short of 5.
    if (cell_ends[i] < previous) return false;
    previous = cell_ends[i];
  }
  return previous == sphere_count;
}

}  // namespace

bool header_was_read(bank_read_status status) {
  // Only these three statuses are returned before the header read succeeds; every other status
  // comes after the header is in place.
  return status != bank_read_status::not_opened && status != bank_read_status::not_regular_file &&
         status != bank_read_status::no_header;
}

bank_read_status open_bank_file(const std::string& file_name, bank_header& header, bank_file& file) {
  using enum bank_read_status;
  // Opening without blocking: a FIFO without a writer would otherwise wait in
  // open itself. Its kind is known before anything is read.
  const int descriptor = open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // errno still holds open's reason here.
  if (descriptor < 0) return not_opened;
  struct stat file_status;
  // F_SETFL 0 clears O_NONBLOCK so that later reads block normally; it does not touch
  // close-on-exec, which is a descriptor flag. A failing fstat or fcntl is also reported as
  // not_regular_file.
  if (fstat(descriptor, &file_status) != 0 || !S_ISREG(file_status.st_mode) ||
      fcntl(descriptor, F_SETFL, 0) != 0) {
    // No FILE owns the descriptor yet, so it must be closed by hand on every early return before
    // fdopen succeeds.
    close(descriptor);
    return not_regular_file;
  }
  // From here the FILE owns the descriptor, and bank_file_closer's fclose closes both.
  file.reset(fdopen(descriptor, "rb"));
  if (!file) {
    close(descriptor);
    return read_failed;
  }
  // The header is read raw into the struct, relying on its 48-byte little-endian layout. A short
  // read may leave it partly filled.
  if (!read_block(file.get(), &header, sizeof header)) return no_header;

  // Trust the counts only as far as the file's length backs them, before any
  // allocation is sized from them.
  if (static_cast<uint64_t>(file_status.st_size) < bank_file_size(header)) return shorter_than_counts;
  // The file has at least the bytes the counts need. A longer file passes, and its surplus is
  // never read.
  return bank_read_ok;
}

bank_read_status read_bank_cells(std::FILE* file, const bank_header& header, uint64_t* cells,
                                 uint32_t* cell_ends) {
  using enum bank_read_status;
  // The byte counts are computed in 64 bits, because 8 times a 32-bit cell count can exceed 32
  // bits; 8 and 4 are the sizes of cell_record and cell_end.
  if (!read_block(file, cells, uint64_t{header.cell_count} * 8) ||
      !read_block(file, cell_ends, uint64_t{header.cell_count} * 4))
    return read_failed;
  // The ends are checked only after they are read, so on cell_ends_unfit the arrays hold the
  // file's values.
  if (!cell_ends_fit(cell_ends, header.cell_count, header.sphere_count)) return cell_ends_unfit;
  return bank_read_ok;
}

bank_read_status read_bank_file(const std::string& file_name, bank_arrays& bank) {
  using enum bank_read_status;
  bank_file file;
  // bank.header is filled by this call even when a later step fails.
  const bank_read_status opened = open_bank_file(file_name, bank.header, file);
  if (opened != bank_read_ok) return opened;
  const bank_header& header = bank.header;

  const uint64_t cells_wanted = header.cell_count;
  // For example, flags with radius, colour and reflection and 1000 spheres give 4000 sphere halves
  // and 4000 extra halves.
  const uint64_t sphere_halves = uint64_t{sphere_record_length(header.flags)} * header.sphere_count;
  const uint64_t extra_halves = uint64_t{extra_record_length(header.flags)} * header.sphere_count;
  // Capacities only grow. cells and cell_ends share cap_cells, so both are dropped together and
  // then reallocated at the new size.
  if (bank.cap_cells < cells_wanted) {
    bank.cells.reset();
    bank.cell_ends.reset();
    bank.cap_cells = cells_wanted;
  }
  if (bank.cap_sphere_halves < sphere_halves) {
    bank.spheres.reset();
    bank.cap_sphere_halves = sphere_halves;
  }
  if (bank.cap_extra_halves < extra_halves) {
    bank.extras.reset();
    bank.cap_extra_halves = extra_halves;
  }
  // A zero capacity still allocates a non-null empty array. The extras array is allocated only
  // when this bank has extras; an older extras array is kept either way.
  if (!allocate_if_absent(bank.cells, bank.cap_cells) ||
      !allocate_if_absent(bank.cell_ends, bank.cap_cells) ||
      !allocate_if_absent(bank.spheres, bank.cap_sphere_halves) ||
      (extra_halves != 0 && !allocate_if_absent(bank.extras, bank.cap_extra_halves)))
    return out_of_memory;

  // After open_bank_file the file stands at the first cell record, which is where read_bank_cells
  // starts.
  const bank_read_status cells = read_bank_cells(file.get(), header, bank.cells.get(), bank.cell_ends.get());
  if (cells != bank_read_ok) return cells;
  // Each half is 2 bytes. The records follow the cell ends directly, in the file's layout order.
  if (!read_block(file.get(), bank.spheres.get(), sphere_halves * 2) ||
      (extra_halves != 0 && !read_block(file.get(), bank.extras.get(), extra_halves * 2)))
    return read_failed;
  return bank_read_ok;
}

const char* bank_read_failure_text(bank_read_status status) {
  switch (status) {
    case bank_read_status::bank_read_ok:
      return "";
    case bank_read_status::not_opened:
      return "cannot be opened";
    case bank_read_status::not_regular_file:
      return "is not a regular file";
    case bank_read_status::no_header:
      return "is shorter than a bank header";
    case bank_read_status::shorter_than_counts:
      return "is shorter than its header announces";
    case bank_read_status::read_failed:
      return "cannot be read";
    case bank_read_status::cell_ends_unfit:
      return "has cell ends that do not fit its sphere count";
    case bank_read_status::out_of_memory:
      return "Out of memory";
  }
  // This is reached only for a value outside the enumerators, such as one cast from an integer.
  return "cannot be read";
}
