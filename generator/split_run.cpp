/*
 * Splits a bank file into the cells of one parity, even (part 0) or odd (part 1), written to the
 * input name with the part digit appended. split_bank reads the header and cell table, builds a
 * header whose cell ends count only kept spheres, and writes it with the kept cells and ends. It
 * then streams the sphere records and then the extra records, copying those of kept cells and
 * reading past the rest. The new file replaces an older one only when all of it was written;
 * run_split checks the part and turns exceptions into a message.
 */
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bank/bank_reader.h"
#include "common/replacing_file.h"
#include "generator/generator_modes.h"
#include "generator/generator_settings.h"

namespace {

enum class copy_outcome { copied, read_failed, write_failed };

// Copies `count` records of `bytes` each from `in` to `out`, or reads past them
// when `out` is null; one record at a time, so a bank of any size streams through.
copy_outcome pass_records(std::FILE* in, std::FILE* out, uint64_t count, uint32_t bytes) {
  char record[8];
  // A record size of zero ends the loop at once, so there is nothing to read or write.
  for (uint64_t i = 0; i < count && bytes != 0; ++i) {
    if (std::fread(record, 1, bytes, in) != bytes) return copy_outcome::read_failed;
    if (out && std::fwrite(record, 1, bytes, out) != bytes) return copy_outcome::write_failed;
  }
  return copy_outcome::copied;
}

// An empty block succeeds without calling fwrite.
bool write_block(std::FILE* out, const void* data, uint64_t bytes) {
  return bytes == 0 || std::fwrite(data, 1, bytes, out) == bytes;
}

bool split_bank(const std::string& input_name, int32_t part) {
  bank_file in;
  bank_header header{};
  bank_read_status status = open_bank_file(input_name, header, in);
  // A bank of zero or one cell returns false with no message.
  if (status == bank_read_status::bank_read_ok && header.cell_count <= 1) return false;  // nothing to split
  std::vector<uint64_t> cells;
  std::vector<uint32_t> cell_ends;
  if (status == bank_read_status::bank_read_ok) {
    cells.resize(header.cell_count);
    cell_ends.resize(header.cell_count);
    status = read_bank_cells(in.get(), header, cells.data(), cell_ends.data());
  }
  if (status != bank_read_status::bank_read_ok) {
    std::cout << "Bank file " << input_name << " " << bank_read_failure_text(status) << ".\n";
    return false;
  }

  // Kept cells: those whose index has the part's parity. Their cell ends lose
  // the spheres of the cells skipped before them.
  bank_header out_header = header;
  out_header.cell_count = 0;
  out_header.sphere_count = 0;
  std::vector<uint64_t> kept_cells;
  std::vector<uint32_t> kept_ends;
  uint32_t previous_end = 0;
  for (uint32_t c = 0; c < header.cell_count; ++c) {
    // Cell ends are running totals. With ends 3, 5, 9 and part 1, only cell 1 is kept; it holds 5
    // - 3 = 2 spheres, so its new end is 2.
    const uint32_t spheres = cell_ends[c] - previous_end;
    previous_end = cell_ends[c];
    if (c % 2 != static_cast<uint32_t>(part)) continue;
    out_header.sphere_count += spheres;
    kept_cells.push_back(cells[c]);
    kept_ends.push_back(out_header.sphere_count);
  }
  out_header.cell_count = static_cast<uint32_t>(kept_cells.size());

  const std::string output_name = input_name + std::to_string(part);
  // An older part of the same name stays until this one is complete.
  replacing_file output(output_name);
  std::FILE* out = output.file();
  if (!out) {
    std::cout << "Error opening file " << output_name << "\n";
    return false;
  }
  copy_outcome outcome = write_block(out, &out_header, sizeof out_header) &&
                                 write_block(out, kept_cells.data(), kept_cells.size() * sizeof(uint64_t)) &&
                                 write_block(out, kept_ends.data(), kept_ends.size() * sizeof(uint32_t))
                             ? copy_outcome::copied
                             : copy_outcome::write_failed;
  // Sphere records, then extra records, each walked cell by cell.
  const uint32_t record_bytes[2] = {2 * sphere_record_length(header.flags), 2 * extra_record_length(header.flags)};
  for (uint32_t bytes : record_bytes) {
    previous_end = 0;
    // The first failure stops this loop and every later pass before it reads anything.
    for (uint32_t c = 0; c < header.cell_count && outcome == copy_outcome::copied; ++c) {
      const bool keep = c % 2 == static_cast<uint32_t>(part);
      outcome = pass_records(in.get(), keep ? out : nullptr, cell_ends[c] - previous_end, bytes);
      previous_end = cell_ends[c];
    }
  }
  // A failed write is discarded, so any older part file stays as it was.
  if (outcome != copy_outcome::copied) output.discard();
  else if (!output.commit()) outcome = copy_outcome::write_failed;
  if (outcome != copy_outcome::copied) {
    if (outcome == copy_outcome::read_failed)
      std::cout << "Bank file " << input_name << " " << bank_read_failure_text(bank_read_status::read_failed) << ".\n";
    else
      std::cout << "Error writing file " << output_name << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool run_split() {
  if (settings.split_part != 0 && settings.split_part != 1) {
    std::cout << "The part must be 0 (even cells) or 1 (odd cells), not " << settings.split_part << ".\n";
    return false;
  }
  // Errors thrown while reading or writing become a message and a false result.
  try {
    return split_bank(settings.input_file, settings.split_part);
  } catch (const std::exception& e) {
    std::cout << e.what() << "\n";
    return false;
  }
}
