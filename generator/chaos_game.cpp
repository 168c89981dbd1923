#include "generator/chaos_game.h"

#include <cmath>
#include <cstring>
#include <iostream>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/generator_settings.h"
#include "generator/sphere_map.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/xform.h"

namespace {

// A map as the loop sees it: plain pointers into the model, gathered once so
// that a step does no container work.
struct map_view {
  const choice_entry* choices;
  uint32_t choice_count;
  transform* const* transforms;
  uint32_t transform_count;
  uint32_t grow_mode;
};

// Runs a list with the skip counts of its transforms (read as signed). A count
// that would not move forward (a block never closed) ends the list instead of
// looping forever.
inline void run_transforms(transform* const* list, uint32_t count, ifs_point& point) {
  int64_t position = 0;
  while (position < count) {
    const int64_t next = position + 1 + static_cast<int32_t>(list[position]->apply(point));
    if (next <= position) break;
    position = next;
  }
}

// init_iterations truncated toward zero, low 32 bits; 0 when not a finite number.
uint32_t warm_up_count() {
  const double value = std::trunc(get_parameter_number("init_iterations"));
  if (!(std::fabs(value) < 9.2e18)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Merges the recorded samples into the sphere map a few steps after they were
// drawn, in the order drawn, so the map comes out exactly as with direct
// insertion. The delay lets the memory the merge needs be fetched while the next
// steps are computed: insertion into a large map is bound by memory latency.
class sample_pipeline {
 public:
  void insert(const ifs_point& point, uint32_t grow_mode) {
    int16_t keys[6];
    if (!sample_keys(point, keys)) return;
    if (head_ - tail_ == depth) merge_oldest();
    entry& e = ring_[head_ & mask];
    std::memcpy(e.keys, keys, sizeof keys);
    e.point = point;
    e.grow_mode = grow_mode;
    prefetch_keys(keys);
    ++head_;
    if (head_ - tail_ > depth / 2) prefetch_leaf(ring_[(head_ - depth / 2) & mask].keys);
  }
  void drain() {
    while (tail_ != head_) merge_oldest();
  }

 private:
  static constexpr uint32_t depth = 16, mask = depth - 1;
  struct entry {
    int16_t keys[6];
    uint32_t grow_mode;
    ifs_point point;
  };
  void merge_oldest() {
    const entry& e = ring_[tail_ & mask];
    merge_sample(e.keys, e.point, e.grow_mode);
    ++tail_;
  }
  entry ring_[depth];
  uint64_t head_ = 0, tail_ = 0;
};

std::vector<transform*> raw_pointers(const std::vector<std::unique_ptr<transform>>& list) {
  std::vector<transform*> pointers;
  pointers.reserve(list.size());
  for (const auto& t : list) pointers.push_back(t.get());
  return pointers;
}

}  // namespace

void run_chaos_game(double base_sphere_radius) {
  const uint32_t warm_up = warm_up_count();

  const xform_ptr_list& maps = model.xform_list;
  std::vector<std::vector<transform*>> map_transforms;
  std::vector<map_view> views;
  map_transforms.reserve(maps.size());
  views.reserve(maps.size());
  for (const auto& map : maps) {
    map_transforms.push_back(raw_pointers(map->transforms));
    views.push_back({map->choice_table.data(), static_cast<uint32_t>(map->choice_table.size()),
                     map_transforms.back().data(), static_cast<uint32_t>(map_transforms.back().size()),
                     map->grow_mode});
  }
  std::vector<transform*> final_transforms;
  if (model.final_xform) final_transforms = raw_pointers(model.final_xform->transforms);
  const bool has_final = model.final_xform != nullptr;
  std::vector<posttransform*> filters;
  for (const auto& f : model.post_filter_list) filters.push_back(f.get());

  const rgb_color start_color = palette_color();
  ifs_point point{};
  point.x = point.y = point.z = 1.0;
  point.red = start_color.red;
  point.green = start_color.green;
  point.blue = start_color.blue;
  point.radius = static_cast<float>(base_sphere_radius);
  point.reflection = 0.0f;
  point.w = 0.0;
  point.max_radius = 0.0f;
  point.draw = true;
  ifs_point output = point;

  const uint32_t history_length = model.history_length ? model.history_length : 1;
  chaos_game.path_history.assign(history_length, chaos_game_state::unwritten);
  chaos_game.history_position = 0;
  uint32_t* const history = chaos_game.path_history.data();
  uint32_t& history_position = chaos_game.history_position;

  sample_pipeline pending;
  uint32_t current = 0;
  // One step: choose the next map from the current map's table, note it in the
  // history, run its transforms. Returns the chosen map.
  auto step = [&]() -> const map_view& {
    double u = rng_uniform();
    uint32_t next = 0;
    const map_view& from = views[current];
    for (uint32_t i = 0; i < from.choice_count; ++i) {
      u -= from.choices[i].probability;
      if (!(u > 0.0)) {
        next = from.choices[i].map_index;
        break;
      }
    }
    history[history_position] = next;
    const map_view& chosen = views[next];
    run_transforms(chosen.transforms, chosen.transform_count, point);
    history_position = history_position + 1 == history_length ? 0 : history_position + 1;
    current = next;
    return chosen;
  };

  if (!views.empty()) {
    for (uint32_t i = 0; i < warm_up; ++i) step();
    const uint64_t iterations = settings.iteration_count;
    for (uint64_t i = 0; i < iterations; ++i) {
      point.draw = true;
      const map_view& chosen = step();
      const bool output_draw = output.draw;
      output = point;
      output.draw = output_draw;
      if (!point.draw) continue;
      bool keep = true;
      for (posttransform* filter : filters) {
        if (!filter->keep(output)) {
          keep = false;
          break;
        }
      }
      if (!keep) continue;
      if (has_final) run_transforms(final_transforms.data(), static_cast<uint32_t>(final_transforms.size()), output);
      pending.insert(output, chosen.grow_mode);
    }
    pending.drain();
  }
  chaos_game.path_history.clear();
  chaos_game.path_history.shrink_to_fit();
}

void print_xforms() {
  for (size_t i = 0; i < model.xform_list.size(); ++i) {
    std::cout << "Xform: " << i << "\n";
    print_xaos(*model.xform_list[i]);
  }
}
