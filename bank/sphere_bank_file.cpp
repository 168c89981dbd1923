/*
 * Writes a bank file through replacing_file in the layout order: header, cell records, cell ends,
 * sphere records and then any extra records. Any write or commit failure discards the new file and
 * reports on stdout, and a creation failure reports on stderr.
 */
#include "bank/sphere_bank_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/replacing_file.h"

namespace {

bool write_block(std::FILE* file, const void* data, uint64_t bytes) {
  if (bytes == 0) return true;
  return std::fwrite(data, 1, bytes, file) == bytes;
}

}  // namespace

bool write_bank(const std::string& file_name, const bank_header& header, uint32_t sphere_length,
                uint32_t extra_length, const cell_record* cells, const cell_end* cell_ends,
                const uint16_t* spheres, const uint16_t* extras) {
  // The bank replaces an older one of the same name only when it is whole.
  replacing_file out(file_name);
  std::FILE* file = out.file();
  if (!file) {
    // errno is saved before the stream output, which may change it.
    const int error = errno;
    std::cerr << "Cannot create bank file " << file_name << ": " << std::strerror(error) << "\n";
    return false;
  }
  const uint64_t cell_count = header.cell_count;
  const uint64_t sphere_count = header.sphere_count;
  bool written = write_block(file, &header, sizeof header) &&
                 write_block(file, cells, cell_count * sizeof(cell_record)) &&
                 write_block(file, cell_ends, cell_count * sizeof(cell_end)) &&
                 write_block(file, spheres, sphere_count * 2u * sphere_length);
  // Each half is 2 bytes, so a record of extra_length halves takes 2 x extra_length bytes per
  // sphere.
  if (written && extra_length > 0) written = write_block(file, extras, sphere_count * 2u * extra_length);
  // commit runs only after every write has succeeded, and its failure also takes the discard path.
  written = written && out.commit();
  if (!written) {
    out.discard();
    std::cout << "Error writing bank file " << file_name << ".\n";
  }
  return written;
}
