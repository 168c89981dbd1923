/*
 * Runs one merging thread per lane, fed through a ring of fixed-size batches shared with the
 * producing thread. The producer fills a lane's open batch and publishes it by raising the lane's
 * published count; the worker merges it and raises taken. close_and_join hands every worker a
 * batch marked last so each exits, and finish rethrows a worker's error before grafting the parts
 * into sphere_map.
 */
#include "generator/parallel_insertion.h"

#include <algorithm>

parallel_inserter::parallel_inserter(uint32_t workers) : worker_count_(workers) {
  // The parts' caches together stay within the cap of the whole's.
  const uint32_t cache_bits = std::min(sphere_map.leaf_cache.most_bits, part_cache_bits(workers));
  for (uint32_t i = 0; i < workers; ++i) {
    lanes_.push_back(std::make_unique<lane>());
    lane& l = *lanes_.back();
    if (i == 0) {
      l.map = &sphere_map;
      sphere_map.leaf_cache.most_bits = cache_bits;
    } else {
      l.map = &l.part;
      map_init_part(l.part, cache_bits);
    }
  }
  try {
    for (auto& l : lanes_) {
      lane* target = l.get();
      l->thread = std::thread([this, target] { work(*target); });
    }
  } catch (...) {
    close_and_join();
    throw;
  }
}

void parallel_inserter::open_batch(lane& l) {
  // Wait while every batch of the ring is still to be merged.
  uint64_t taken = l.taken.load(std::memory_order_acquire);
  // opened minus taken counts batches not yet merged; at 32 the slot to reuse is still being read,
  // e.g. opened 40, taken 8 waits.
  while (l.opened - taken >= ring_batches) {
    l.taken.wait(taken, std::memory_order_acquire);
    taken = l.taken.load(std::memory_order_acquire);
  }
  l.open = &l.ring[l.opened % ring_batches];
  l.open->count = 0;
  l.open->last = false;
}

void parallel_inserter::publish(lane& l) {
  l.open = nullptr;
  l.published.store(++l.opened, std::memory_order_release);
  l.published.notify_one();
  // A worker that failed stops the run now rather than after the last step.
  if (failed_.load(std::memory_order_acquire)) finish();
}

void parallel_inserter::work(lane& l) {
  uint64_t next = 0;
  for (;;) {
    uint64_t published = l.published.load(std::memory_order_acquire);
    while (published == next) {
      l.published.wait(published, std::memory_order_acquire);
      published = l.published.load(std::memory_order_acquire);
    }
    const batch& b = l.ring[next % ring_batches];
    // Read before taken is raised, since the producer may then refill this slot.
    const bool last = b.last;
    // A failed worker still raises taken, so the producer never blocks on it.
    if (!l.error) {
      try {
        merge_samples(*l.map, b.samples, b.count);
        if (last) finish_merging(*l.map);
      } catch (...) {
        l.error = std::current_exception();
        failed_.store(true, std::memory_order_release);
      }
    }
    l.taken.store(++next, std::memory_order_release);
    l.taken.notify_one();
    if (last) return;
  }
}

void parallel_inserter::close_and_join() {
  if (joined_) return;
  joined_ = true;
  for (auto& l : lanes_) {
    if (!l->thread.joinable()) continue;
    // A lane with no open batch gets an empty one, so its worker always sees a last batch.
    if (!l->open) open_batch(*l);
    l->open->last = true;
    l->open = nullptr;
    l->published.store(++l->opened, std::memory_order_release);
    l->published.notify_one();
  }
  for (auto& l : lanes_)
    if (l->thread.joinable()) l->thread.join();
}

void parallel_inserter::finish() {
  close_and_join();
  for (auto& l : lanes_)
    if (l->error) std::rethrow_exception(l->error);
  for (size_t i = 1; i < lanes_.size(); ++i) graft_map(sphere_map, lanes_[i]->part);
}
