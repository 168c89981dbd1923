#include "generator/parallel_draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/random.h"

namespace {

// Bit for bit, so that a guess is taken only when it is the very point.
bool same_position(const loop_position& a, const loop_position& b) {
  const ifs_point &p = a.point, &q = b.point;
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.current == b.current && a.state == b.state && same(p.x, q.x) && same(p.y, q.y) && same(p.z, q.z) &&
         same(p.red, q.red) && same(p.green, q.green) && same(p.blue, q.blue) && same(p.radius, q.radius) &&
         same(p.reflection, q.reflection) && same(p.w, q.w) && same(p.max_radius, q.max_radius);
}

// One block's samples, sorted by owner (stable, so each owner's are in draw order).
struct block_slot {
  std::unique_ptr<map_sample[]> drawn, sorted;
  std::unique_ptr<uint8_t[]> owner;
  std::vector<uint32_t> starts;  // owner o's samples: sorted[starts[o] .. starts[o + 1])
  loop_position guess{}, end{};  // where the block was drawn from, and where it ended
  uint32_t steps = 0;
  std::atomic<uint64_t> ready_for{0};      // the block that may be drawn into the slot
  std::atomic<uint64_t> drawn_block{0};    // the block drawn into it, plus one
  std::atomic<uint32_t> owners_left{0};    // owners still to merge its block
};

class drawing_run {
 public:
  drawing_run(const block_walker& walker, const loop_position& start, uint64_t iterations,
              const parallel_draw_plan& plan)
      : walker_(walker),
        plan_(plan),
        iterations_(iterations),
        block_count_((iterations + plan.block_length - 1) / plan.block_length),
        block_jump_(xorshift_jump_of(plan.block_length)),
        guess_jump_(xorshift_jump_of(plan.block_length - plan.guess_steps)),
        start_(start),
        issued_state_(start.state),
        chain_end_(start),
        slots_(2 * plan.drawers) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      block_slot& s = slots_[i];
      s.drawn.reset(new map_sample[plan.block_length]);
      s.sorted.reset(new map_sample[plan.block_length]);
      s.owner.reset(new uint8_t[plan.block_length]);
      s.starts.assign(plan.owners + 1, 0);
      s.ready_for.store(i, std::memory_order_relaxed);
      s.owners_left.store(plan.owners, std::memory_order_relaxed);
    }
    parts_.resize(plan.owners);
    errors_.resize(plan.owners);
    const uint32_t cache_bits = std::min(sphere_map.leaf_cache.most_bits, part_cache_bits(plan.owners));
    sphere_map.leaf_cache.most_bits = cache_bits;
    try {
      for (uint32_t o = 1; o < plan.owners; ++o) map_init_part(parts_[o], cache_bits);
    } catch (...) {
      for (auto& part : parts_) map_release(part);
      throw;
    }
  }
  ~drawing_run() {
    for (size_t o = 1; o < parts_.size(); ++o) map_release(parts_[o]);
  }

  // Returns the blocks drawn again; `at` goes to the end.
  uint64_t run(loop_position& at) {
    std::vector<std::thread> threads;
    threads.reserve(plan_.owners + plan_.drawers);
    try {
      for (uint32_t o = 0; o < plan_.owners; ++o) threads.emplace_back([this, o] { own(o); });
      for (uint32_t d = 0; d < plan_.drawers; ++d) threads.emplace_back([this] { draw(); });
    } catch (...) {
      // Without all its threads the run cannot go on: the started ones are let go.
      abandoned_.store(true);
      {
        std::lock_guard<std::mutex> lock(check_mutex_);
        checked_.store(block_count_, std::memory_order_release);
      }
      checked_.notify_all();
      for (auto& t : threads) t.join();
      throw;
    }
    for (auto& t : threads) t.join();
    for (const auto& e : errors_)
      if (e) std::rethrow_exception(e);
    for (uint32_t o = 1; o < plan_.owners; ++o) graft_map(sphere_map, parts_[o]);
    at = chain_end_;
    return redrawn_;
  }

 private:
  // Draws from `at` into the slot and sorts the samples by owner.
  void draw_block(block_slot& s, loop_position at) {
    const uint32_t made = walker_.draw(at, s.steps, s.drawn.get());
    s.end = at;
    std::vector<uint32_t>& starts = s.starts;
    std::fill(starts.begin(), starts.end(), 0);
    for (uint32_t i = 0; i < made; ++i) {
      const uint32_t o = sample_owner(s.drawn[i], plan_.owners);
      s.owner[i] = static_cast<uint8_t>(o);
      ++starts[o + 1];
    }
    for (uint32_t o = 0; o < plan_.owners; ++o) starts[o + 1] += starts[o];
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (uint32_t i = 0; i < made; ++i) s.sorted[next[s.owner[i]]++] = s.drawn[i];
  }

  void draw() {
    for (;;) {
      uint64_t block, guess_state = 0;
      {
        std::lock_guard<std::mutex> lock(issue_mutex_);
        if (next_block_ == block_count_ || abandoned_.load()) return;
        block = next_block_++;
        if (block > 0) {
          guess_state = jump_ahead(guess_jump_, issued_state_);
          issued_state_ = jump_ahead(block_jump_, issued_state_);
        }
      }
      block_slot& s = slots_[block % slots_.size()];
      for (uint64_t ready = s.ready_for.load(std::memory_order_acquire); ready != block;
           ready = s.ready_for.load(std::memory_order_acquire))
        s.ready_for.wait(ready, std::memory_order_acquire);
      s.steps = static_cast<uint32_t>(std::min<uint64_t>(plan_.block_length, iterations_ - block * plan_.block_length));
      loop_position at = start_;
      if (block > 0) {
        at.state = guess_state;
        walker_.walk(at, plan_.guess_steps);
      }
      s.guess = at;
      draw_block(s, at);
      s.drawn_block.store(block + 1, std::memory_order_release);
      check_blocks();
    }
  }

  // Takes the drawn blocks that follow the checked ones, in order, drawing again
  // those whose guess was not the end of the block before.
  void check_blocks() {
    std::lock_guard<std::mutex> lock(check_mutex_);
    for (;;) {
      const uint64_t block = checked_.load(std::memory_order_relaxed);
      if (block == block_count_) return;
      block_slot& s = slots_[block % slots_.size()];
      if (s.drawn_block.load(std::memory_order_acquire) != block + 1) return;
      if (!same_position(s.guess, chain_end_)) {
        draw_block(s, chain_end_);
        ++redrawn_;
      }
      chain_end_ = s.end;
      checked_.store(block + 1, std::memory_order_release);
      checked_.notify_all();
    }
  }

  void own(uint32_t o) {
    sphere_map_state& map = o == 0 ? sphere_map : parts_[o];
    for (uint64_t block = 0; block < block_count_; ++block) {
      for (uint64_t checked = checked_.load(std::memory_order_acquire); checked <= block;
           checked = checked_.load(std::memory_order_acquire))
        checked_.wait(checked, std::memory_order_acquire);
      block_slot& s = slots_[block % slots_.size()];
      // An owner that failed goes on releasing blocks, so that the run ends.
      if (!errors_[o] && !abandoned_.load(std::memory_order_relaxed)) {
        try {
          merge_samples(map, s.sorted.get() + s.starts[o], s.starts[o + 1] - s.starts[o]);
        } catch (...) {
          errors_[o] = std::current_exception();
        }
      }
      if (s.owners_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        s.owners_left.store(plan_.owners, std::memory_order_relaxed);
        s.ready_for.store(block + slots_.size(), std::memory_order_release);
        s.ready_for.notify_all();
      }
    }
    if (!errors_[o] && !abandoned_.load()) {
      try {
        finish_merging(map);
      } catch (...) {
        errors_[o] = std::current_exception();
      }
    }
  }

  const block_walker& walker_;
  const parallel_draw_plan plan_;
  const uint64_t iterations_, block_count_;
  const xorshift_jump block_jump_, guess_jump_;
  const loop_position start_;

  std::mutex issue_mutex_;
  uint64_t next_block_ = 0;
  uint64_t issued_state_;  // the state at the start of the last block handed out

  std::mutex check_mutex_;
  std::atomic<uint64_t> checked_{0};  // blocks checked (their samples final)
  loop_position chain_end_;           // the true end of the last checked block
  uint64_t redrawn_ = 0;

  std::vector<block_slot> slots_;
  std::vector<sphere_map_state> parts_;  // owner o > 0 fills parts_[o]
  std::vector<std::exception_ptr> errors_;
  std::atomic<bool> abandoned_{false};
};

}  // namespace

uint64_t draw_in_parallel(const block_walker& walker, loop_position& at, uint64_t iterations,
                          const parallel_draw_plan& plan) {
  parallel_draw_plan p = plan;
  p.drawers = std::max(p.drawers, 1u);
  p.owners = std::clamp(p.owners, 1u, 255u);
  p.block_length = std::max(p.block_length, 1u);
  p.guess_steps = std::min(p.guess_steps, p.block_length);
  auto run = std::make_unique<drawing_run>(walker, at, iterations, p);
  return run->run(at);
}
