/*
 * Keeps the job's bank list and two bank buffers in the global banks, and walks the banks of one
 * pass so that the next bank loads while the current one is processed. open_banks resets this
 * state and reads the list. Each walk_banks call picks the first matching entry with
 * select_first_bank. It then waits for the current buffer, starts the next load into the other
 * buffer, processes the current bank and swaps the buffers. Successive walks run in opposite
 * directions. held_bank lets a walk reuse a bank that either buffer already holds.
 */
#include "renderer/config/bank_stream.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/text_utils.h"

bank_manager banks;

void bank_manager::join_loaders() {
  // A buffer that was never created is skipped.
  for (auto& buffer : bank_buffers)
    if (buffer) buffer->wait_load();
}

void bank_manager::reset() {
  // Loaders hold references into bank_list, so they are joined before the list is cleared.
  join_loaders();
  bank_list.clear();
  for (auto& buffer : bank_buffers) buffer.reset();
  current_buffer = 0;
  // -1 marks a buffer that holds no entry, so no list index matches it.
  held_bank[0] = held_bank[1] = -1;
  // Starting at -1 makes the first walk, which flips the direction first, run forward.
  scan_direction = -1;
  current_bank_index = 0;
  next_bank_index = 0;
}

bank_manager::~bank_manager() { join_loaders(); }

void join_bank_loaders() { banks.join_loaders(); }

int open_banks(const std::string& list_file_name) {
  banks.reset();
  banks.bank_buffers[0] = std::make_unique<memory_manager_half>();
  banks.bank_buffers[1] = std::make_unique<memory_manager_half>();
  return read_bank_list(list_file_name);
}

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) break;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

mem_bank_post parse_bank_line(const std::string& line) {
  mem_bank_post entry;
  std::vector<std::string> fields = split(line, ';');
  // split always returns at least one part, so fields[0] exists even for an empty line. The offset
  // needs all three coordinates, and the pass list needs a fifth field.
  entry.file_name = fields[0];
  if (fields.size() >= 4)
    for (int i = 0; i < 3; ++i) entry.offset[i] = static_cast<float>(std::atof(fields[i + 1].c_str()));
  if (fields.size() >= 5)
    for (const std::string& token : split(fields[4], ','))
      if (!token.empty()) entry.passes.push_back(parse_decimal32(token.c_str()));
  return entry;
}

}  // namespace

int read_bank_list(const std::string& list_file_name) {
  std::ifstream list(list_file_name);
  if (!list) {
    std::printf("Error opening file %s\n", list_file_name.c_str());
    return -1;
  }
  std::string line;
  while (std::getline(list, line)) {
    // Only a line ended by a line feed loses a trailing carriage return; a last line with no
    // newline keeps it.
    const bool ended_by_line_feed = !list.eof();
    if (ended_by_line_feed && !line.empty() && line.back() == '\r') line.pop_back();
    // Every line becomes an entry, empty lines included.
    banks.bank_list.push_back(parse_bank_line(line));
  }
  // A folder opens but cannot be read: that is no bank list either.
  if (list.bad()) {
    std::printf("Error opening file %s\n", list_file_name.c_str());
    return -1;
  }
  return 0;
}

static memory_manager_half& buffer_at(int32_t index) { return *banks.bank_buffers[index]; }

bool select_first_bank(int32_t pass_number) {
  // Flipping first makes each walk run the reverse of the previous one.
  banks.scan_direction = -banks.scan_direction;
  const int32_t count = static_cast<int32_t>(banks.bank_list.size());
  int32_t found = -1;
  if (banks.scan_direction > 0) {
    for (int32_t i = 0; i < count && found < 0; ++i)
      if (banks.bank_list[i].takes_part_in(pass_number)) found = i;
  } else {
    for (int32_t i = count - 1; i >= 0 && found < 0; --i)
      if (banks.bank_list[i].takes_part_in(pass_number)) found = i;
  }
  if (found < 0) return false;

  banks.current_bank_index = found;
  const int32_t current = banks.current_buffer;
  const int32_t other = 1 - current;
  // If the current buffer already holds the entry, nothing is loaded. If the other buffer holds
  // it, the buffers swap roles instead of loading it again.
  if (banks.held_bank[current] == found) return true;
  if (banks.held_bank[other] == found) {
    banks.current_buffer = other;
    return true;
  }
  banks.held_bank[current] = found;
  // held_bank records that a load was started, whatever its outcome, so an entry whose load failed
  // is not started again while a buffer holds its index.
  buffer_at(current).start_load(banks.bank_list[found]);
  return true;
}

std::pair<memory_manager_half*, bool> current_bank() {
  memory_manager_half& buffer = buffer_at(banks.current_buffer);
  // Blocks until the buffer's loader has finished.
  const bool ok = buffer.wait_load();
  return {&buffer, ok};
}

bool prefetch_next_bank(int32_t pass_number) {
  const int32_t count = static_cast<int32_t>(banks.bank_list.size());
  const int32_t step = banks.scan_direction > 0 ? 1 : -1;
  int32_t found = -1;
  // The search continues from the current entry in the walk's direction and skips entries that are
  // not in the pass.
  for (int32_t i = banks.current_bank_index + step; i >= 0 && i < count; i += step)
    if (banks.bank_list[i].takes_part_in(pass_number)) {
      found = i;
      break;
    }
  if (found < 0) return false;

  banks.next_bank_index = found;
  const int32_t other = 1 - banks.current_buffer;
  // An entry the other buffer already holds is not loaded again.
  if (banks.held_bank[other] != found) {
    banks.held_bank[other] = found;
    buffer_at(other).start_load(banks.bank_list[found]);
  }
  return true;
}

void walk_banks(int32_t pass_number, const std::function<void(memory_manager_half&)>& process) {
  if (!select_first_bank(pass_number)) return;
  for (;;) {
    auto [buffer, loaded] = current_bank();
    // Prefetching before process lets the next file load on its thread while this bank is worked
    // on.
    const bool more = prefetch_next_bank(pass_number);
    // A bank that failed to load or holds no spheres is skipped, and the walk goes on.
    if (loaded && buffer->sphere_count != 0) process(*buffer);
    if (!more) return;
    // The buffer that received the prefetch becomes current, and the next current_bank call waits
    // for it.
    banks.current_buffer = 1 - banks.current_buffer;
    banks.current_bank_index = banks.next_bank_index;
  }
}
