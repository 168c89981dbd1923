/*
 * Loads one entry of the bank list into a bank buffer on a separate thread and hands the result to
 * the main thread. start_load waits for any running load, joins the previous thread and starts
 * load_thread_body. That body reads the file through read_entry_file, shifts the cells by the
 * entry's offset, builds the sphere groups and clears loading last. wait_load joins the thread and
 * returns loaded_ok. The loader writes the buffer's fields without locks, so the main thread reads
 * them only after wait_load.
 */
#include "renderer/config/bank_buffer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "bank/half_float.h"
#include "renderer/config/fatal_text.h"

bool mem_bank_post::takes_part_in(int32_t pass_number) const {
  // An entry with no pass list takes part in every pass; otherwise it takes part only in the
  // listed pass numbers.
  if (passes.empty()) return true;
  for (int32_t pass : passes)
    if (pass == pass_number) return true;
  return false;
}

bool bank_is_traceable(const memory_manager_half& bank) {
  return bank.sphere_count != 0 && bank.cell_count != 0;
}

memory_manager_half::~memory_manager_half() {
  // A std::thread that is still joinable when destroyed calls std::terminate, so the loader is
  // joined here.
  if (loader.joinable()) loader.join();
}

void memory_manager_half::start_load(mem_bank_post& entry) {
  int sleeps = 0;
  // The loader clears loading only as its last step, so this loop waits out a load in flight.
  while (loading.load(std::memory_order_acquire)) {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (++sleeps == 31) throw fatal_text("Load by thread error, already loading!");
  }
  // A finished loader can still be joinable, and assigning a new thread to a joinable std::thread
  // would terminate the program.
  if (loader.joinable()) loader.join();
  // loading is set before the thread exists, so the new loader's final clear cannot be lost. It is
  // cleared again if creation fails, so the next start_load does not wait.
  loading.store(true, std::memory_order_release);
  try {
    loader = std::thread(&memory_manager_half::load_thread_body, this, std::ref(entry));
  } catch (const std::system_error& error) {
    loading.store(false, std::memory_order_release);
    throw fatal_text(error.what());
  }
}

bool memory_manager_half::wait_load() {
  if (loader.joinable()) loader.join();
  return loaded_ok;
}

namespace {

// One line on stderr (standard output stays as it is): a render farm's logs show
// the frame that lacks a bank.
void report_skipped_bank(mem_bank_post& entry, bank_read_status status, int error) {
  if (entry.failure_reported) return;
  entry.failure_reported = true;
  std::string reason = status == bank_read_status::out_of_memory
                           ? std::string("does not fit in memory")
                           : std::string(bank_read_failure_text(status));
  if (status == bank_read_status::not_opened) reason += std::string(" (") + std::strerror(error) + ")";
  std::fprintf(stderr, "Bank file %s %s; it is skipped.\n", entry.file_name.c_str(), reason.c_str());
}

}  // namespace

bool memory_manager_half::read_entry_file(mem_bank_post& entry) {
  const bank_read_status status = read_bank_file(entry.file_name, *this);
  // errno is taken right after the reader, before the reporting calls can change it.
  const int error = errno;
  if (status != bank_read_status::bank_read_ok) report_skipped_bank(entry, status, error);
  // The header words are copied whenever the header was read, even if a later part of the file
  // failed.
  if (header_was_read(status)) {
    entry.cell_count = header.cell_count;
    entry.sphere_count = header.sphere_count;
    std::memcpy(entry.bound_center, header.bound_center, sizeof entry.bound_center);
    entry.bound_radius = header.bound_radius;
  }
  // A lack of memory is reported first and then raised; load_thread_body catches it and prints it.
  if (status == bank_read_status::out_of_memory) throw fatal_text("Out of memory");
  return status == bank_read_status::bank_read_ok;
}

void memory_manager_half::load_thread_body(mem_bank_post& entry) {
  bool ok = false;
  // Every exception is caught, because one that leaves a thread function ends the program.
  try {
    ok = read_entry_file(entry);
  } catch (const fatal_text& text) {
    std::printf("%s\n", text.what());
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
  } catch (...) {
    // Nothing may escape a thread; the bank is skipped like any failed load.
  }
  // loaded_ok is written before the release store on loading, so a thread that sees loading false,
  // or joins, also sees the outcome.
  if (!ok) {
    loaded_ok = false;
    loading.store(false, std::memory_order_release);
    return;
  }

  // These come from the entry, which read_entry_file has just filled from the header.
  cell_count = entry.cell_count;
  sphere_count = entry.sphere_count;
  center[0] = entry.bound_center[0];
  center[1] = entry.bound_center[1];
  center[2] = entry.bound_center[2];
  center[3] = entry.bound_radius;
  const float ox = entry.offset[0], oy = entry.offset[1], oz = entry.offset[2];
  // A zero offset skips the rewrite. Otherwise each centre goes to float, is shifted and is
  // rounded back to binary16, so the offset adds rounding error.
  if (ox != 0.0f || oy != 0.0f || oz != 0.0f) {
    center[0] += ox;
    center[1] += oy;
    center[2] += oz;
    for (uint32_t i = 0; i < cell_count; ++i) {
      cell_record cell;
      // memcpy moves the bytes of cells[i] in and out as a cell_record.
      std::memcpy(&cell, &cells[i], sizeof cell);
      const float x = half_to_float(cell.x) + ox;
      const float y = half_to_float(cell.y) + oy;
      const float z = half_to_float(cell.z) + oz;
      const float radius = half_to_float(cell.radius);
      cell = {float_to_half(x), float_to_half(y), float_to_half(z), float_to_half(radius)};
      std::memcpy(&cells[i], &cell, sizeof cell);
    }
  }
  bool grouped = false;
  try {
    // If grouping fails, any partial groups are dropped and the load counts as failed, so the bank
    // is skipped like an unreadable file.
    build_sphere_groups(*this, cell_count, sphere_count, groups);
    grouped = true;
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
  } catch (const std::length_error& e) {
    std::fprintf(stderr, "Bank file %s has %s; it is skipped.\n", entry.file_name.c_str(),
                 e.what());
  }
  if (!grouped) {
    groups = sphere_groups{};
    loaded_ok = false;
    loading.store(false, std::memory_order_release);
    return;
  }
  // Success is recorded before loading is released, for the same ordering reason as the failure
  // paths.
  loaded_ok = true;
  loading.store(false, std::memory_order_release);
}
