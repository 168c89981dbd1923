// Merges the chaos game's samples into the sphere map on worker threads while the
// loop goes on drawing. Each worker owns the cells that sample_owner gives it and
// merges their samples in the order they were made, so every sphere comes out as
// with direct insertion; worker 0 fills the process's map, the others parts that
// are grafted into it at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "generator/sphere_map.h"

class parallel_inserter {
 public:
  // Starts `workers` threads (at least 2); sphere_map must have been set up.
  explicit parallel_inserter(uint32_t workers);
  // Stops and joins the workers if finish did not; the parts are released.
  ~parallel_inserter() { close_and_join(); }
  parallel_inserter(const parallel_inserter&) = delete;
  parallel_inserter& operator=(const parallel_inserter&) = delete;

  void add(const map_sample& sample) {
    lane& l = *lanes_[sample_owner(sample, worker_count_)];
    if (!l.open) open_batch(l);
    l.open->samples[l.open->count++] = sample;
    if (l.open->count == batch_capacity) publish(l);
  }
  // Hands over the last samples, waits for the workers and grafts the parts into
  // sphere_map. Rethrows the exception that stopped a worker ("Out of memory").
  void finish();

 private:
  // 1.5 MiB of batches a worker: slack enough for the loop to run ahead while a
  // worker waits for the processor (fewer cost the large maps time).
  static constexpr uint32_t batch_capacity = 1024, ring_batches = 32;
  struct batch {
    uint32_t count = 0;
    bool last = false;
    map_sample samples[batch_capacity];
  };
  struct lane {
    ~lane() { map_release(part); }
    std::unique_ptr<batch[]> ring{new batch[ring_batches]};
    std::atomic<uint64_t> published{0}, taken{0};  // batches handed over, batches merged
    uint64_t opened = 0;                           // producer side: batches handed over so far
    batch* open = nullptr;                         // the batch being filled
    sphere_map_state part;                         // workers after the first fill a part of their own
    sphere_map_state* map = nullptr;
    std::exception_ptr error;
    std::thread thread;
  };

  void open_batch(lane& l);
  void publish(lane& l);
  void close_and_join();
  void work(lane& l);

  uint32_t worker_count_;
  std::vector<std::unique_ptr<lane>> lanes_;
  std::atomic<bool> failed_{false};
  bool joined_ = false;
};
