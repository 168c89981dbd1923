// One entry of the bank list and one of the renderer's two bank buffers, with the
// loader thread that reads a sphere bank file into a buffer while the main thread
// works on the other one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bank/bank_reader.h"
#include "renderer/config/sphere_groups.h"

// One line of the bank list file.
struct mem_bank_post {
  // Copies of header words 0 to 5, written by the loader of this entry; 0 until
  // the bank was loaded once. The main thread never reads them.
  uint32_t cell_count = 0;
  uint32_t sphere_count = 0;
  float bound_center[3] = {0.0f, 0.0f, 0.0f};
  float bound_radius = 0.0f;

  std::string file_name;                   // as written in the list
  float offset[3] = {0.0f, 0.0f, 0.0f};    // world offset of the bank
  std::vector<int32_t> passes;             // empty: every pass
  // Set by the loader once it has said on stderr why this bank is skipped, so a
  // bank that fails in every walk is named once. Only loaders touch it, one at a
  // time (a buffer's next load joins its previous loader first).
  bool failure_reported = false;

  bool takes_part_in(int32_t pass_number) const;
};

// A bank held as binary16 arrays, shifted by its entry's offset. The arrays only
// grow. The main thread touches a buffer only after wait_load has joined its
// loader; the join hands the loaded bank over.
class memory_manager_half : public bank_arrays {
 public:
  float center[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // bounding centre plus offset, bounding radius
  uint32_t cell_count = 0;
  uint32_t sphere_count = 0;
  sphere_groups groups;              // the spheres grouped for the tracing kernels
  std::thread loader;                // the last loader started; joined by wait_load
  std::atomic<bool> loading{false};  // set by start_load, cleared by the loader last
  bool loaded_ok = false;            // outcome of the last finished load

  memory_manager_half() = default;
  ~memory_manager_half();  // joins a loader that is still running
  memory_manager_half(const memory_manager_half&) = delete;
  memory_manager_half& operator=(const memory_manager_half&) = delete;

  // Main thread: waits (at most 31 one-second sleeps) while a load is running,
  // joins the previous loader, and starts a loader thread for the entry, which
  // must stay in place until the load is collected. Raises fatal_text
  // "Load by thread error, already loading!" when the wait gives up.
  void start_load(mem_bank_post& entry);
  // Main thread: joins the loader if it was not joined yet; the outcome of the
  // last finished load (false for a buffer never loaded).
  bool wait_load();
  // Loader thread: reads the file, moves the cells by the offset, groups the
  // spheres, clears `loading`.
  void load_thread_body(mem_bank_post& entry);
  // Reads the entry's file into the arrays (read_bank_file of the bank folder)
  // and copies the header words into the entry once read. False on any failure
  // of the reader but a lack of memory, which raises fatal_text "Out of memory".
  // The first failure of an entry is named on stderr with its reason.
  bool read_entry_file(mem_bank_post& entry);
};

// Whether a loaded bank can be traced: it needs cells as well as spheres.
bool bank_is_traceable(const memory_manager_half& bank);
