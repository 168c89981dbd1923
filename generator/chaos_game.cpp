#include "generator/chaos_game.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/generator_settings.h"
#include "generator/parallel_draw.h"
#include "generator/parallel_insertion.h"
#include "generator/sphere_map.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/xform.h"

chaos_loop_options chaos_loop;

namespace {

// The choice of the next map as thresholds on the raw generator state: walking
// the table subtracts the probabilities from u, and since every subtraction (and
// the conversion of the state to u) never decreases as the state grows, the
// position the walk stops at never decreases either. Position k is passed once
// the state reaches thresholds[k]; the position past the table means map 0.
constexpr uint32_t max_threshold_entries = 32;

struct map_choice {
  uint32_t threshold_count = 0;              // thresholds that some state reaches
  uint64_t thresholds[max_threshold_entries];
  uint32_t targets[max_threshold_entries + 1];  // map index of each position
};

// The position where the table walk stops for state s.
uint32_t walk_position(const choice_table_ref& table, uint64_t s) {
  double u = rng_unit(s);
  for (uint32_t i = 0; i < table.size(); ++i) {
    u -= table[i].probability;
    if (!(u > 0.0)) return i;
  }
  return static_cast<uint32_t>(table.size());
}

// False when the table is too long for thresholds (the walk serves then).
bool build_choice(const choice_table_ref& table, map_choice& choice) {
  if (table.size() > max_threshold_entries) return false;
  const uint32_t entries = static_cast<uint32_t>(table.size());
  for (uint32_t k = 0; k < entries; ++k) choice.targets[k] = table[k].map_index;
  choice.targets[entries] = 0;
  choice.threshold_count = 0;
  for (uint32_t k = 0; k < entries; ++k) {
    if (walk_position(table, UINT64_MAX) <= k) break;
    uint64_t low = 0, high = UINT64_MAX;  // the first state past position k lies in [low, high]
    while (low < high) {
      const uint64_t middle = low + (high - low) / 2;
      if (walk_position(table, middle) > k) high = middle;
      else low = middle + 1;
    }
    choice.thresholds[choice.threshold_count++] = low;
  }
  return true;
}

inline uint32_t chosen_map(const map_choice& choice, uint64_t s) {
  uint32_t position = 0;
  for (uint32_t k = 0; k < choice.threshold_count; ++k) position += s >= choice.thresholds[k];
  return choice.targets[position];
}

// A map as the loop sees it: plain pointers into the model, gathered once so
// that a step does no container work.
struct map_view {
  const choice_table_ref* table;
  bool by_threshold;
  map_choice choice;
  transform* const* transforms;
  uint32_t transform_count;
  uint32_t grow_mode;
};

[[gnu::always_inline]] inline uint32_t next_map(const map_view& from, uint64_t s) {
  if (from.by_threshold) return chosen_map(from.choice, s);
  const uint32_t position = walk_position(*from.table, s);
  return position < from.table->size() ? (*from.table)[position].map_index : 0;
}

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

std::vector<transform*> raw_pointers(const std::vector<std::unique_ptr<transform>>& list) {
  std::vector<transform*> pointers;
  pointers.reserve(list.size());
  for (const auto& t : list) pointers.push_back(t.get());
  return pointers;
}

// A map made only of simple transforms, as straight-line arithmetic: on every
// axis p := p * scale per step, then the step's turn (a plane rotation), then
// p := p + shift, and at the end the colour and the draw flag the map leaves.
// Products and sums are the ones the transform objects compute, in their order
// (nothing is fused), so the result is the same: a scale followed by a turn
// and a translate is one step; a lone scale adds -0, a lone translate or turn
// multiplies by 1, both exact. A step without a turn turns two scratch slots
// instead, so all maps run the same code whatever plane they turn. Maps with
// fewer steps than the longest start with identity steps.
constexpr uint32_t max_inline_steps = 4;

// Slots of the point during an inline step: x, y, z, w, then two scratch slots.
constexpr uint8_t slot_x = 0, slot_y = 1, slot_z = 2, slot_w = 3, slot_scratch = 4, slot_count = 6;

struct inline_turn {
  uint8_t a = slot_scratch, b = slot_scratch + 1;  // a towards b
  double cos_angle = 1.0, sin_angle = 0.0;
};

struct inline_map {
  double scale[max_inline_steps][3];
  double shift[max_inline_steps][3];
  inline_turn turn[max_inline_steps];
  uint32_t step_count = 0;
  bool turns = false;  // some step turns a plane
  bool sets_colour = false, sets_draw = false, draw = true;
  float colour[3] = {0, 0, 0};
  uint32_t grow_mode = 0;
};

constexpr uint8_t slot_of(double ifs_point::*coordinate) {
  return coordinate == &ifs_point::x   ? slot_x
         : coordinate == &ifs_point::y ? slot_y
         : coordinate == &ifs_point::z ? slot_z
                                       : slot_w;
}

// The turn of a plane rotation on any of the planes in Pairs; false for any other transform.
template <typename... Pairs>
bool turn_of(const transform* t, inline_turn& turn) {
  auto match = [&]<typename Pair>(Pair) {
    const auto* r = dynamic_cast<const on_plane<plane_rotation, Pair>*>(t);
    if (r) turn = {slot_of(Pair::a), slot_of(Pair::b), r->cos_angle, r->sin_angle};
    return r != nullptr;
  };
  return (match(Pairs{}) || ...);
}

bool inline_form(const std::vector<std::unique_ptr<transform>>& list, inline_map& map) {
  // What the last step can still take: a turn and a shift after a scale, a
  // shift after a turn, nothing after a shift.
  enum { closed, shift_open, turn_open } last = closed;
  auto add_step = [&](const double (&scale)[3], const double (&shift)[3]) {
    if (map.step_count == max_inline_steps) return false;
    for (int a = 0; a < 3; ++a) {
      map.scale[map.step_count][a] = scale[a];
      map.shift[map.step_count][a] = shift[a];
    }
    map.turn[map.step_count] = inline_turn();
    ++map.step_count;
    return true;
  };
  inline_turn turn;
  for (const auto& t : list) {
    if (const auto* s = dynamic_cast<const tf_scale*>(t.get())) {
      if (!add_step({s->sx, s->sy, s->sz}, {-0.0, -0.0, -0.0})) return false;
      last = turn_open;
    } else if (const auto* tr = dynamic_cast<const tf_translate*>(t.get())) {
      if (last != closed) {
        double* shift = map.shift[map.step_count - 1];
        shift[0] = tr->tx; shift[1] = tr->ty; shift[2] = tr->tz;
      } else if (!add_step({1.0, 1.0, 1.0}, {tr->tx, tr->ty, tr->tz})) {
        return false;
      }
      last = closed;
    } else if (turn_of<coordinate_pair<&ifs_point::y, &ifs_point::z>, coordinate_pair<&ifs_point::z, &ifs_point::x>,
                       coordinate_pair<&ifs_point::x, &ifs_point::y>, coordinate_pair<&ifs_point::w, &ifs_point::z>,
                       coordinate_pair<&ifs_point::w, &ifs_point::x>, coordinate_pair<&ifs_point::w, &ifs_point::y>>(
                   t.get(), turn)) {
      if (last != turn_open && !add_step({1.0, 1.0, 1.0}, {-0.0, -0.0, -0.0})) return false;
      map.turn[map.step_count - 1] = turn;
      map.turns = true;
      last = shift_open;
    } else if (const auto* l = dynamic_cast<const tf_linear*>(t.get())) {
      if (!add_step({l->sx, l->sy, l->sz}, {l->tx, l->ty, l->tz})) return false;
      last = closed;
    } else if (const auto* c = dynamic_cast<const tf_color_rgb*>(t.get())) {
      map.sets_colour = true;
      map.colour[0] = c->red; map.colour[1] = c->green; map.colour[2] = c->blue;
    } else if (const auto* d = dynamic_cast<const tf_drawsphere*>(t.get())) {
      map.sets_draw = true;
      map.draw = d->draw;
    } else {
      return false;
    }
  }
  return true;
}

// Pads a map with identity steps in front to `steps` steps.
void pad_steps(inline_map& map, uint32_t steps) {
  const uint32_t missing = steps - map.step_count;
  for (int32_t i = static_cast<int32_t>(map.step_count) - 1; i >= 0; --i) {
    for (int a = 0; a < 3; ++a) {
      map.scale[i + missing][a] = map.scale[i][a];
      map.shift[i + missing][a] = map.shift[i][a];
    }
    map.turn[i + missing] = map.turn[i];
  }
  for (uint32_t i = 0; i < missing; ++i) {
    for (int a = 0; a < 3; ++a) {
      map.scale[i][a] = 1.0;
      map.shift[i][a] = -0.0;
    }
    map.turn[i] = inline_turn();
  }
  map.step_count = steps;
}

// `turns`: whether any map turns; maps without turns keep the loop without them.
template <uint32_t steps, bool turns>
inline void run_inline(const inline_map& map, ifs_point& p) {
  if constexpr (turns) {
    double slot[slot_count] = {p.x, p.y, p.z, p.w, 0.0, 0.0};
    for (uint32_t i = 0; i < steps; ++i) {
      for (int a = 0; a < 3; ++a) slot[a] = slot[a] * map.scale[i][a];
      const inline_turn& t = map.turn[i];
      const double c = t.cos_angle, s = t.sin_angle, old_a = slot[t.a], old_b = slot[t.b];
      slot[t.a] = c * old_a - s * old_b;
      slot[t.b] = c * old_b + s * old_a;
      for (int a = 0; a < 3; ++a) slot[a] = slot[a] + map.shift[i][a];
    }
    p.x = slot[slot_x]; p.y = slot[slot_y]; p.z = slot[slot_z]; p.w = slot[slot_w];
  } else {
    for (uint32_t i = 0; i < steps; ++i) {
      p.x = p.x * map.scale[i][0] + map.shift[i][0];
      p.y = p.y * map.scale[i][1] + map.shift[i][1];
      p.z = p.z * map.scale[i][2] + map.shift[i][2];
    }
  }
  if (map.sets_colour) {
    p.red = map.colour[0]; p.green = map.colour[1]; p.blue = map.colour[2];
  }
  if (map.sets_draw) p.draw = map.draw;
}

// Where the loop's samples go: straight into the sphere map in runs (merged in
// draw order, which lets the merge fetch ahead), or to the inserter threads.
class sample_sink {
 public:
  explicit sample_sink(uint32_t threads) : grid_(grid_of(sphere_map)) {
    if (threads > 1) threaded_.emplace(threads);
  }
  void add(const ifs_point& point, uint32_t grow_mode) {
    if (threaded_) {
      map_sample sample;
      if (make_sample(grid_, point, grow_mode, sample)) threaded_->add(sample);
      return;
    }
    // Made in place in the run: no copy.
    if (!make_sample(grid_, point, grow_mode, run_[count_])) return;
    if (++count_ == run_length) flush();
  }
  void finish() {
    if (threaded_) {
      threaded_->finish();
    } else {
      flush();
      finish_merging(sphere_map);
    }
  }

 private:
  static constexpr uint32_t run_length = 256;
  void flush() {
    merge_samples(sphere_map, run_, count_);
    count_ = 0;
  }
  map_grid grid_;
  std::optional<parallel_inserter> threaded_;
  map_sample run_[run_length];
  uint32_t count_ = 0;
};

uint32_t inserter_thread_count(uint64_t iterations) {
  if (chaos_loop.inserter_threads) return chaos_loop.inserter_threads;
  // Threads pay off only for long runs; the loop keeps one core for itself.
  uint32_t cores = std::thread::hardware_concurrency();
#if defined(__linux__)
  cpu_set_t allowed;  // a process pinned to some cores uses those
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<uint32_t>(CPU_COUNT(&allowed));
#endif
  if (iterations < (uint64_t{1} << 20) || cores < 3) return 1;
  return cores - 1;
}

// The loop over maps of simple transforms only (no filters; a final map, if
// any, simple too): no history, no virtual call, one random number a step.
// `steps` is the longest map's.
template <uint32_t steps, bool turns>
class inline_walker final : public block_walker {
 public:
  inline_walker(const std::vector<inline_map>& maps, const std::vector<map_view>& views, const inline_map* final_map,
                const map_grid& grid)
      : maps_(maps), views_(views), final_map_(final_map), grid_(grid) {}

  uint32_t draw(loop_position& at, uint32_t count, map_sample* out) const override {
    ifs_point point = at.point;
    uint64_t state = at.state;
    uint32_t current = at.current, made = 0;
    for (uint32_t i = 0; i < count; ++i) {
      state = xorshift_step(state);
      current = next_map(views_[current], state);
      point.draw = true;
      run_inline<steps, turns>(maps_[current], point);
      if (!point.draw) continue;
      if (final_map_) {
        ifs_point output = point;
        run_inline<steps, turns>(*final_map_, output);
        made += make_sample(grid_, output, maps_[current].grow_mode, out[made]);
      } else {
        made += make_sample(grid_, point, maps_[current].grow_mode, out[made]);
      }
    }
    at = {point, current, state};
    return made;
  }

  void walk(loop_position& at, uint64_t count) const override {
    ifs_point point = at.point;
    uint64_t state = at.state;
    uint32_t current = at.current;
    for (uint64_t i = 0; i < count; ++i) {
      state = xorshift_step(state);
      current = next_map(views_[current], state);
      run_inline<steps, turns>(maps_[current], point);
    }
    at = {point, current, state};
  }

 private:
  const std::vector<inline_map>& maps_;
  const std::vector<map_view>& views_;
  const inline_map* final_map_;
  const map_grid grid_;
};

// Threads that draw, for the inline loop on `threads` threads: the rest merge.
// Drawing a step and merging its sample cost about the same.
parallel_draw_plan drawing_plan(uint32_t threads) {
  parallel_draw_plan plan;
  // The loop's own thread only waits here, so it counts as one more.
  plan.drawers = chaos_loop.drawing_threads ? chaos_loop.drawing_threads : (threads + 1) / 2;
  plan.owners = chaos_loop.drawing_threads ? threads : threads + 1 - plan.drawers;
  plan.block_length = chaos_loop.draw_block_length;
  return plan;
}

template <uint32_t steps, bool turns>
void run_inline_loop(const std::vector<inline_map>& maps, const std::vector<map_view>& views,
                     const inline_map* final_map, const ifs_point& start, uint32_t warm_up, uint64_t iterations,
                     uint32_t threads) {
  const inline_walker<steps, turns> walker(maps, views, final_map, grid_of(sphere_map));
  loop_position at{start, 0, rng_state};
  walker.walk(at, warm_up);
  chaos_loop.blocks_redrawn = 0;
  if (threads > 1) {
    chaos_loop.blocks_redrawn = draw_in_parallel(walker, at, iterations, drawing_plan(threads));
  } else {
    // Runs of samples merged in draw order, which lets the merge fetch ahead.
    constexpr uint32_t run_length = 256;
    map_sample run[run_length];
    for (uint64_t done = 0; done < iterations; done += run_length) {
      const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(run_length, iterations - done));
      merge_samples(sphere_map, run, walker.draw(at, count, run));
    }
    finish_merging(sphere_map);
  }
  rng_state = at.state;
}

}  // namespace

void run_chaos_game(double base_sphere_radius) {
  const uint32_t warm_up = warm_up_count();

  const xform_ptr_list& maps = model.xform_list;
  std::vector<std::vector<transform*>> map_transforms;
  std::vector<map_view> views(maps.size());
  map_transforms.reserve(maps.size());
  for (size_t i = 0; i < maps.size(); ++i) {
    const xform& map = *maps[i];
    map_transforms.push_back(raw_pointers(map.transforms));
    map_view& view = views[i];
    view.table = &map.choice_table;
    view.by_threshold = build_choice(map.choice_table, view.choice);
    view.transforms = map_transforms.back().data();
    view.transform_count = static_cast<uint32_t>(map_transforms.back().size());
    view.grow_mode = map.grow_mode;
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

  // Maps of simple transforms only run inline.
  std::vector<inline_map> inline_maps(maps.size());
  inline_map inline_final;
  bool all_inline = chaos_loop.inline_simple_maps && filters.empty() && !views.empty();
  uint32_t steps = 0;
  bool turns = false;
  for (size_t i = 0; all_inline && i < maps.size(); ++i) {
    all_inline = inline_form(maps[i]->transforms, inline_maps[i]);
    inline_maps[i].grow_mode = maps[i]->grow_mode;
    if (inline_maps[i].step_count > steps) steps = inline_maps[i].step_count;
    turns = turns || inline_maps[i].turns;
  }
  if (all_inline && has_final) {
    all_inline = inline_form(model.final_xform->transforms, inline_final);
    if (inline_final.step_count > steps) steps = inline_final.step_count;
    turns = turns || inline_final.turns;
  }
  if (all_inline) {
    for (inline_map& m : inline_maps) pad_steps(m, steps);
    pad_steps(inline_final, steps);
  }

  chaos_loop.ran_inline = all_inline;
  const uint32_t threads = inserter_thread_count(settings.iteration_count);
  if (all_inline) {
    const inline_map* final_map = has_final ? &inline_final : nullptr;
    const uint64_t iterations = settings.iteration_count;
    // One loop for each step count, with turns or without.
    static_assert(max_inline_steps == 4, "one row entry per step count");
    using inline_loop = void (*)(const std::vector<inline_map>&, const std::vector<map_view>&, const inline_map*,
                                 const ifs_point&, uint32_t, uint64_t, uint32_t);
    static constexpr inline_loop loops[2][max_inline_steps + 1] = {
        {run_inline_loop<0, false>, run_inline_loop<1, false>, run_inline_loop<2, false>, run_inline_loop<3, false>,
         run_inline_loop<4, false>},
        {run_inline_loop<0, true>, run_inline_loop<1, true>, run_inline_loop<2, true>, run_inline_loop<3, true>,
         run_inline_loop<4, true>}};
    loops[turns][steps](inline_maps, views, final_map, point, warm_up, iterations, threads);
    chaos_game.path_history.clear();
    chaos_game.path_history.shrink_to_fit();
    return;
  }
  sample_sink sink(threads);
  uint32_t current = 0;
  // One step: choose the next map from the current map's table, note it in the
  // history, run its transforms. Returns the chosen map.
  auto step = [&]() -> const map_view& {
    const uint32_t next = next_map(views[current], rng_next());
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
      sink.add(output, chosen.grow_mode);
    }
  }
  sink.finish();
  chaos_game.path_history.clear();
  chaos_game.path_history.shrink_to_fit();
}

void print_xforms() {
  for (size_t i = 0; i < model.xform_list.size(); ++i) {
    std::cout << "Xform: " << i << "\n";
    print_xaos(*model.xform_list[i]);
  }
}
