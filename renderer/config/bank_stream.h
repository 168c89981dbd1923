// The bank list and the bank walk: every GPU pass walks the banks of its pass
// number through two buffers, so that the next bank loads on a thread while the
// GPU works on the current one. Main thread only (the loaders are bank_buffer's).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "renderer/config/bank_buffer.h"

// All of the bank streaming state of one render job.
struct bank_manager {
  std::vector<mem_bank_post> bank_list;  // file order; fixed once read
  std::unique_ptr<memory_manager_half> bank_buffers[2];
  int32_t current_buffer = 0;          // buffer the current pass works on
  int32_t held_bank[2] = {-1, -1};     // bank_list index last started into each buffer
  int32_t scan_direction = -1;         // +1 forward, -1 backward; flipped by every walk
  int32_t current_bank_index = 0;      // entry in the current buffer
  int32_t next_bank_index = 0;         // entry found by the last successful prefetch

  // Waits for every loader thread still running or not yet collected. The
  // results stay in the buffers.
  void join_loaders();
  // Joins the loaders, then empties the list and drops the buffers.
  void reset();
  ~bank_manager();
};

extern bank_manager banks;

// Joins every bank loader; the render job calls it on every path out.
void join_bank_loaders();

// Calls join_bank_loaders when the scope ends, also by an exception.
struct bank_loaders_joined_on_exit {
  bank_loaders_joined_on_exit() = default;
  bank_loaders_joined_on_exit(const bank_loaders_joined_on_exit&) = delete;
  bank_loaders_joined_on_exit& operator=(const bank_loaders_joined_on_exit&) = delete;
  ~bank_loaders_joined_on_exit() { join_bank_loaders(); }
};

// Starts the job's streaming: empty state, two empty buffers, then the list.
// 0, or -1 when the list cannot be opened.
int open_banks(const std::string& list_file_name);
// Appends one entry per line: "file;x;y;z;pass,pass,...". Prints
// "Error opening file <name>" and returns -1 when the file cannot be opened.
int read_bank_list(const std::string& list_file_name);

// Starts a walk of pass_number in the direction opposite to the last walk;
// false when no entry takes part in the pass.
bool select_first_bank(int32_t pass_number);
// Waits for the current buffer; the buffer and whether its last load succeeded.
std::pair<memory_manager_half*, bool> current_bank();
// Finds the walk's next entry and starts loading it into the other buffer
// (unless that buffer already holds it); false when the walk has no more.
bool prefetch_next_bank(int32_t pass_number);

// The bank walk of a GPU pass: calls process for every bank of the pass that
// loaded and holds spheres, while the next one loads. An exception from process
// leaves the walk; the loader it may leave running is joined by join_bank_loaders.
void walk_banks(int32_t pass_number, const std::function<void(memory_manager_half&)>& process);
