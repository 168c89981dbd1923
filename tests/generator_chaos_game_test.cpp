/*
 * Exercises run_chaos_game through the generator's shared globals (model, settings, sphere_map,
 * chaos_loop, rng_state), checking map choice, the path history, filters, the final map, skip
 * counts, merging into the sphere map and the threaded paths. The fixture resets that global state
 * before and after every test. Each test builds maps in model.xform_list from small instrumenting
 * transforms and filters, then calls check_transforms, sets init_iterations and the iteration
 * count, initialises the map and runs the loop. Results are compared against an independent
 * replay: table draws from the start value, direct insertion of the loop's output points, or a
 * single-threaded run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/parameter_table.h"
#include "common/random.h"
#include "generator/generator_state.h"
#include "generator/chaos_game.h"
#include "generator/generator_settings.h"
#include "generator/sphere_map.h"
#include "script_model_for_tests.h"
#include "sphere_map_leaves_for_tests.h"
#include "generator/transforms/affine_transforms.h"
#include "generator/transforms/colour_transforms.h"
#include "generator/transforms/xform.h"

namespace {

// x := x * f + t on every axis.
struct affine_step : transform {
  // Stores one factor and one offset for all three axes; with f = 0.5 and t = 0, (1, 1, 1) becomes
  // (0.5, 0.5, 0.5).
  affine_step(double f, double t) : f(f), t(t) {}
  // Returning 0 skips nothing, so the map's next transform still runs; the skip test below uses
  // nonzero returns.
  uint32_t apply(ifs_point& p) override {
    p.x = p.x * f + t; p.y = p.y * f + t; p.z = p.z * f + t;
    return 0;
  }
  double f, t;
};

// Notes the map that runs and the two newest history entries, and the point.
struct step_log {
  // map is the recorder's own id, newest and previous are read from the generator's history ring,
  // and x is the point's x after the transforms placed before the recorder in the same map.
  struct entry { uint32_t map, newest, previous; double x; };
  std::vector<entry> entries;
};
// Logs one entry for every application of its map, during warm-up as well, so the log follows the
// walk step by step.
struct recorder : transform {
  recorder(uint32_t id, step_log& log) : id(id), log(log) {}
  uint32_t apply(ifs_point& p) override {
    const auto& h = chaos_game.path_history;
    // at is the slot of the newest history entry; the slot before it wraps around the ring.
    const uint32_t n = static_cast<uint32_t>(h.size()), at = chaos_game.history_position;
    // Adding n - 1 instead of subtracting 1 keeps the unsigned index from going below zero: with n
    // = 4 and at = 0 the previous slot is 3.
    log.entries.push_back({id, h[at], h[(n - 1 + at) % n], p.x});
    return 0;
  }
  uint32_t id;
  step_log& log;
};

// Counts every keep call and returns a fixed answer; a false answer drops the point, as the
// refusing-filter test checks.
struct counting_filter : posttransform {
  counting_filter(bool pass, int& calls) : pass(pass), calls(calls) {}
  bool keep(ifs_point&) override {
    ++calls;
    return pass;
  }
  bool pass;
  int& calls;
};

// Counts calls and returns skip, the number of following transforms in the same map to pass over.
struct counting_transform : transform {
  explicit counting_transform(int& calls, uint32_t skip = 0) : calls(calls), skip(skip) {}
  uint32_t apply(ifs_point&) override {
    ++calls;
    return skip;
  }
  int& calls;
  uint32_t skip;
};

struct chaos_fixture : ::testing::Test {
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  // Every test works on process-wide state, so it is cleared on entry and on exit; tests that loop
  // over variants call it again between passes.
  static void reset_all() {
    reset_generator_state();
    define_builtin_parameters(0);
  }
  // The map is owned through a unique_ptr, so the returned reference stays valid when later pushes
  // reallocate the list.
  xform& add_map(double weight) {
    model.xform_list.push_back(std::make_unique<xform>());
    model.xform_list.back()->weight = weight;
    return *model.xform_list.back();
  }
  // Shared driver: validate the maps, set warm-up and recorded iterations, open a fresh map of one
  // slice, then run the loop with the given radius.
  static void run(uint64_t iterations, double warm_up, double radius = 0.01) {
    std::string error;
    // The length is saved and written back so that a value the test set before run is what the
    // loop uses, whatever check_transforms leaves in the model.
    const uint32_t history = model.history_length;
    // ASSERT in a void helper returns from run only, so the calling test carries on and fails
    // later on its own checks.
    ASSERT_TRUE(check_transforms(error)) << error;
    model.history_length = history;
    // Warm-up steps move the point and call the transforms but record nothing, as the
    // zero-iterations test shows with 25 calls and an empty map.
    set_parameter("init_iterations", {warm_up}, "");
    settings.iteration_count = iterations;
    // The same 200 and 0.077 appear in the final-map test, which multiplies them into the coarse
    // cell scale.
    map_init(200, 0.077, 0);
    sphere_map.slice_count = 1;
    run_chaos_game(radius);
  }
};

}  // namespace

// Three maps weighted 1, 2 and 3 with a four-entry history; each step is replayed from the
// generator's start value to confirm that one draw per step picks the next map from the current
// map's table.
TEST_F(chaos_fixture, ChoicesFollowTheTablesAndTheHistory) {
  step_log log;
  for (uint32_t i = 0; i < 3; ++i) {
    xform& map = add_map(1.0 + i);
    map.transforms.push_back(std::make_unique<recorder>(i, log));
  }
  model.history_length = 4;
  run(40, 7);
  // 7 warm-up steps plus 40 recorded steps give 47 log entries.
  ASSERT_EQ(log.entries.size(), 47u);
  // Replay the draws from the generator's start state: one per step.
  uint64_t state = rng_start_value;
  uint32_t current = 0, previous = 0;
  for (size_t step = 0; step < log.entries.size(); ++step) {
    state = xorshift_step(state);
    const uint32_t next = map_picked_by_table(*model.xform_list[current], state);
    EXPECT_EQ(log.entries[step].map, next) << step;
    // The newest history slot already holds the running map, so the history is updated before that
    // map's transforms run.
    EXPECT_EQ(log.entries[step].newest, next) << step;
    if (step > 0) {
      // Step 0 is skipped because the slot before the first entry holds no earlier choice from
      // this run.
      EXPECT_EQ(log.entries[step].previous, previous) << step;
    }
    previous = next;
    current = next;
  }
  // The replay's final state must equal the generator's, which shows that no other step consumes a
  // draw.
  EXPECT_EQ(rng_state, state);  // the loop itself draws nothing more
}

// Map 2's choice table is cleared after validation, so every step that follows map 2 must go to
// map 0.
TEST_F(chaos_fixture, MapWithoutChoiceTablePassesToMapZero) {
  step_log log;
  for (uint32_t i = 0; i < 3; ++i) add_map(1).transforms.push_back(std::make_unique<recorder>(i, log));
  std::string error;
  ASSERT_TRUE(check_transforms(error));
  // The clear comes after check_transforms, which runs first so the table stays empty for the
  // loop.
  model.xform_list[2]->choice_table.clear();
  set_parameter("init_iterations", {0}, "");
  settings.iteration_count = 300;
  map_init(200, 0.077, 0);
  run_chaos_game(0.01);
  int after_two = 0;
  for (size_t i = 1; i < log.entries.size(); ++i) {
    if (log.entries[i - 1].map != 2) continue;
    EXPECT_EQ(log.entries[i].map, 0u);
    ++after_two;
  }
  // With three equal weights and 300 steps, map 2 runs well over 10 times, so the check is not
  // vacuous.
  EXPECT_GT(after_two, 10);
}

// With no warm-up, the first recorded point is the start point (1, 1, 1) after one map, here
// halved to (0.5, 0.5, 0.5).
TEST_F(chaos_fixture, WithoutWarmUpTheFirstPointIsTheImageOfOneOneOne) {
  add_map(1).transforms.push_back(std::make_unique<affine_step>(0.5, 0.0));
  run(1, 0, 0.02);
  ASSERT_EQ(sphere_map.sphere_count, 1u);
  // (0.5, 0.5, 0.5): coarse keys 8, fine keys 100 - 13 * 8 = -4.
  const sphere_map_leaf& leaf = sphere_map.leaves.at(1);
  // The radius passed to run (0.02) becomes the leaf radius when no transform sets one.
  EXPECT_EQ(leaf.radius, 0.02f);
  EXPECT_EQ(leaf.red, 0.18f);  // the start colour comes from the palette
  EXPECT_EQ(leaf.blue, 0.15f);
  EXPECT_EQ(leaf.reflection, 0.0f);
}

// Zero recorded iterations still run all 25 warm-up steps, yet the map stays empty with no cells
// and no spheres.
TEST_F(chaos_fixture, ZeroIterationsRecordNothing) {
  int calls = 0;
  add_map(1).transforms.push_back(std::make_unique<counting_transform>(calls));
  run(0, 25);
  EXPECT_EQ(calls, 25);
  EXPECT_EQ(sphere_map.sphere_count, 0u);
  EXPECT_EQ(sphere_map.cell_count, 0u);
}

// A transform that clears the draw flag stops the sample before the filter list, so the filter is
// never called.
TEST_F(chaos_fixture, ClearedDrawFlagRecordsNothingAndAsksNoFilter) {
  int filter_calls = 0;
  add_map(1).transforms.push_back(std::make_unique<tf_drawsphere>(0));
  model.post_filter_list.push_back(std::make_unique<counting_filter>(true, filter_calls));
  run(50, 0);
  EXPECT_EQ(filter_calls, 0);
  EXPECT_EQ(sphere_map.sphere_count, 0u);
}

// Filters run in list order, and the first refusal ends the sample: the second filter and the
// final map never see any of the 30 points.
TEST_F(chaos_fixture, RefusingFilterStopsTheRestAndTheFinalMap) {
  int first = 0, second = 0, final_calls = 0;
  add_map(1).transforms.push_back(std::make_unique<affine_step>(0.5, 0.0));
  model.post_filter_list.push_back(std::make_unique<counting_filter>(false, first));
  model.post_filter_list.push_back(std::make_unique<counting_filter>(true, second));
  model.final_xform = std::make_unique<xform>();
  model.final_xform->transforms.push_back(std::make_unique<counting_transform>(final_calls));
  run(30, 0);
  EXPECT_EQ(first, 30);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(final_calls, 0);
  EXPECT_EQ(sphere_map.sphere_count, 0u);
}

// Runs the same two maps twice, first without and then with a final map that adds 10 on every
// axis, and compares the walked x values and the sphere counts.
TEST_F(chaos_fixture, FinalMapChangesOnlyTheRecordedCopy) {
  std::vector<double> walked[2];
  uint32_t spheres[2];
  for (int with_final = 0; with_final < 2; ++with_final) {
    // The fixture resets only around the whole test, so each pass resets the globals itself to
    // start from the same generator state.
    reset_all();
    step_log log;
    for (int i = 0; i < 2; ++i) {
      xform& map = add_map(1);
      map.transforms.push_back(std::make_unique<affine_step>(0.5, i * 0.5));
      map.transforms.push_back(std::make_unique<recorder>(i, log));
    }
    if (with_final) {
      model.final_xform = std::make_unique<xform>();
      model.final_xform->transforms.push_back(std::make_unique<affine_step>(1.0, 10.0));
    }
    run(200, 10);
    for (const auto& e : log.entries) walked[with_final].push_back(e.x);
    spheres[with_final] = sphere_map.sphere_count;
    if (with_final) {
      // Every recorded sphere lies near (10, 10, 10) + the walked point, in [10, 11].
      const double coarse = 200 * 0.077;
      walk_tree(sphere_map.nodes, 0, [&](int16_t cx, uint32_t) {
        EXPECT_GE(cx, std::floor(10 * coarse));
        EXPECT_LE(cx, std::ceil(11 * coarse));
      });
    }
  }
  // Equal walks show that the final map acts on the recorded copy and never feeds back into the
  // next step.
  EXPECT_EQ(walked[0], walked[1]);
  EXPECT_EQ(spheres[0], spheres[1]);
}

// Two recorded samples land on the same point under grow mode 1 and merge into one leaf.
TEST_F(chaos_fixture, GrowModeOfTheChosenMapMergesRadii) {
  xform& map = add_map(1);
  map.transforms.push_back(std::make_unique<affine_step>(0.0, 0.25));  // always (0.25, 0.25, 0.25)
  map.transforms.push_back(std::make_unique<tf_sphere_grow>(1.0f));
  map.grow_mode = 1;
  run(2, 0);
  ASSERT_EQ(sphere_map.sphere_count, 1u);
  // The expected 2^(1/3) with count 2 is the radius whose cube is the sum of the cubes of two
  // radii of 1.
  EXPECT_EQ(sphere_map.leaves.at(1).radius, std::pow(2.0f, 0.33333334f));
  EXPECT_EQ(sphere_map.leaves.at(1).count, 2.0f);
}

// The first transform returns 1, so the second is passed over and the third runs. In the final
// map, a skip of 0xFFFFFFFF ends the list, so the transform after it never runs.
TEST_F(chaos_fixture, SkipCountsPassTransformsOverAndABackwardSkipEndsTheList) {
  int skipped = 0, after = 0, final_after = 0;
  xform& map = add_map(1);
  int first = 0;
  map.transforms.push_back(std::make_unique<counting_transform>(first, 1));
  map.transforms.push_back(std::make_unique<counting_transform>(skipped));
  map.transforms.push_back(std::make_unique<counting_transform>(after));
  // A block that was never closed in the final map must not step forever.
  int stuck = 0;
  model.final_xform = std::make_unique<xform>();
  model.final_xform->transforms.push_back(std::make_unique<counting_transform>(stuck, 0xFFFFFFFFu));
  model.final_xform->transforms.push_back(std::make_unique<counting_transform>(final_after));
  run(5, 3);
  // 3 warm-up steps plus 5 recorded steps: the map's transforms run on all 8.
  EXPECT_EQ(first, 8);
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(after, 8);
  // The final map runs only on the 5 recorded steps, not during warm-up.
  EXPECT_EQ(stuck, 5);
  EXPECT_EQ(final_after, 0);
}

// Records the points the final map receives: the loop's output, in order.
struct output_recorder : transform {
  // Keeps a copy of each point in arrival order, giving the replay test its exact insertion
  // sequence.
  explicit output_recorder(std::vector<ifs_point>& points) : points(points) {}
  uint32_t apply(ifs_point& p) override {
    points.push_back(p);
    return 0;
  }
  std::vector<ifs_point>& points;
};

// Sets the sample radius and a fixed max_radius of 0.0025 so each map contributes its own radius.
struct radius_step : transform {
  explicit radius_step(float r) : r(r) {}
  uint32_t apply(ifs_point& p) override {
    p.radius = r;
    p.max_radius = 0.0025f;
    return 0;
  }
  float r;
};

// Keeps points with x >= 0 and stretches y on the copy, as a projecting filter would.
struct half_space_stretch : posttransform {
  bool keep(ifs_point& p) override {
    // Written as a negated test so that a NaN x is dropped as well.
    if (!(p.x >= 0)) return false;
    p.y *= 2.0;
    return true;
  }
};

TEST_F(chaos_fixture, LoopFillsTheMapExactlyAsDirectInsertionInDrawOrder) {
  // The loop merges each sample some steps after drawing it; the map must come out
  // as if every sample had been inserted at once: at the end of short and long
  // runs, in every grow mode, behind filters that change the copy, in a slice.
  struct variant {
    uint64_t iterations;
    uint32_t grow_mode;
    bool filter;
    int32_t slice_index, slice_count;
  };
  // Variants cover a long and a very short run, a filtered run, and runs in slice 1 of 3 and slice
  // 1 of 2, across grow modes 0, 1 and 2.
  const variant variants[] = {
      {200000, 0, false, 0, 1}, {5, 1, false, 0, 1}, {17, 0, true, 0, 1}, {100000, 2, true, 1, 3},
      {100000, 1, false, 1, 2},
  };
  for (const variant& v : variants) {
    SCOPED_TRACE(testing::Message() << v.iterations << " iterations, grow mode " << v.grow_mode);
    reset_all();
    // Three maps with their own radii: merging in another order would change them.
    const double offsets[3] = {0.0, 0.37, -0.52};
    for (int i = 0; i < 3; ++i) {
      xform& map = add_map(1);
      map.transforms.push_back(std::make_unique<affine_step>(0.55, offsets[i]));
      // Radii are 0.001, 0.002 and 0.003 for maps 0, 1 and 2.
      map.transforms.push_back(std::make_unique<radius_step>(0.001f * (i + 1)));
      map.grow_mode = v.grow_mode;
    }
    if (v.filter) model.post_filter_list.push_back(std::make_unique<half_space_stretch>());
    std::vector<ifs_point> points;
    // The final map sees every sample that passed the filters, in the order the loop produced
    // them, which is the order the replay inserts them.
    model.final_xform = std::make_unique<xform>();
    model.final_xform->transforms.push_back(std::make_unique<output_recorder>(points));
    std::string error;
    ASSERT_TRUE(check_transforms(error)) << error;
    // 100 warm-up steps, so the recorded points start away from the start point.
    set_parameter("init_iterations", {100}, "");
    settings.iteration_count = v.iterations;
    map_init(200, 0.077, 0);
    sphere_map.slice_index = v.slice_index;
    sphere_map.slice_count = v.slice_count;
    run_chaos_game(0.01);
    // Without a filter every recorded step reaches the final map; with one, refused points are
    // missing, so the count is checked only here.
    if (!v.filter) {
      ASSERT_EQ(points.size(), v.iterations);
    }
    const auto from_loop = all_leaves();
    const uint32_t cells = sphere_map.cell_count, spheres = sphere_map.sphere_count;
    ASSERT_GT(spheres, 0u);

    // Reopens an empty map with the same slice and inserts the recorded points one by one with the
    // same grow mode, which must rebuild the loop's map exactly.
    map_init(200, 0.077, 0);
    sphere_map.slice_index = v.slice_index;
    sphere_map.slice_count = v.slice_count;
    for (const ifs_point& p : points) insert_sample(p, v.grow_mode);
    const auto direct = all_leaves();
    EXPECT_EQ(sphere_map.cell_count, cells);
    EXPECT_EQ(sphere_map.sphere_count, spheres);
    ASSERT_EQ(from_loop.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i) {
      ASSERT_EQ(from_loop[i].keys, direct[i].keys);
      // Only the first six floats are compared, so padding bytes after them cannot cause a
      // mismatch.
      ASSERT_EQ(std::memcmp(&from_loop[i].leaf, &direct[i].leaf, 6 * sizeof(float)), 0) << i;  // fields, not padding
    }
  }
}

// Captures std::cout by swapping its buffer and restores it before the check, so a failing
// expectation prints normally. A map with an empty xaos list still prints the label and its
// trailing space.
TEST_F(chaos_fixture, PrintXformsListsEveryMapWithItsXaos) {
  add_map(1).xaos = {1, 0.5};
  add_map(2);
  std::ostringstream out;
  auto* old = std::cout.rdbuf(out.rdbuf());
  print_xforms();
  std::cout.rdbuf(old);
  EXPECT_EQ(out.str(), "Xform: 0\nXaos: 1 0.5\nXform: 1\nXaos: \n");
}

TEST_F(chaos_fixture, BlocksDrawnFromAWrongGuessAreDrawnAgain) {
  // Mirrors that do not contract: two walks never meet, so every block's guessed
  // point is wrong and the block is drawn again from the true one. Then maps of
  // scale 0.5, where every guess holds. Either way the leaves and the generator
  // state are those of one thread.
  for (double scale : {-1.0, 0.5}) {
    SCOPED_TRACE(scale);
    std::vector<found_leaf> expected;
    uint64_t expected_state = 0;
    // The one-thread pass records the expected leaves and final generator state, and the
    // three-inserter pass must reproduce both exactly.
    for (uint32_t threads : {1u, 3u}) {
      reset_all();
      const double corners[3][3] = {{0.3, 0, 0}, {-0.2, 0.35, 0.1}, {-0.2, -0.35, -0.1}};
      for (int i = 0; i < 3; ++i) {
        xform& map = add_map(1.0 + i);
        add_scale(map, scale);
        add_translate(map, corners[i][0], corners[i][1], corners[i][2]);
        map.transforms.push_back(std::make_unique<tf_color_rgb>(0.2 * i, 0.5, 1.0 - 0.3 * i));
      }
      // Three inserters, two drawing threads and blocks of 2000 steps split the 50000 iterations
      // into 25 blocks.
      chaos_loop.inserter_threads = threads;
      chaos_loop.drawing_threads = 2;
      chaos_loop.draw_block_length = 2000;
      run(50000, 10);
      // Maps built only from scale, translate and colour transforms take the inline loop.
      EXPECT_TRUE(chaos_loop.ran_inline);
      if (threads == 1) {
        expected = all_leaves();
        expected_state = rng_state;
        ASSERT_GT(expected.size(), 1000u);
        continue;
      }
      EXPECT_EQ(chaos_loop.blocks_redrawn, scale < 0 ? 24u : 0u);  // 25 blocks, the first one's start is known
      // Redrawing blocks must leave the generator in the same state as the single-thread run.
      EXPECT_EQ(rng_state, expected_state);
      const auto leaves = all_leaves();
      ASSERT_EQ(leaves.size(), expected.size());
      for (size_t i = 0; i < leaves.size(); ++i) {
        ASSERT_EQ(leaves[i].keys, expected[i].keys);
        ASSERT_EQ(std::memcmp(&leaves[i].leaf, &expected[i].leaf, 6 * sizeof(float)), 0) << i;
      }
    }
  }
}

TEST_F(chaos_fixture, MapOutOfMemoryLeavesTheLoopOnOneOrManyThreads) {
  // The map's leaves run out after a few hundred spheres: in the loop's own
  // thread, in an inserter thread, or when the parts join at the end.
  // Maps of simple transforms run the inline loop, drawing on several threads.
  const uint64_t iterations[] = {100000, 100000, 100000, 3000, 100000, 100000, 100000, 3000};
  const uint32_t threads[] = {1, 2, 6, 6, 1, 2, 6, 6};
  for (int i = 0; i < 8; ++i) {
    const bool simple = i >= 4;
    SCOPED_TRACE(testing::Message() << threads[i] << " threads, simple maps " << simple);
    reset_all();
    const double offsets[3] = {0.0, 0.37, -0.52};
    for (double offset : offsets) {
      xform& map = add_map(1);
      if (simple) {
        add_scale(map, 0.55);
        add_translate(map, offset, 0.5 * offset, 0);
      } else {
        map.transforms.push_back(std::make_unique<affine_step>(0.55, offset));
      }
    }
    // Shorter draw blocks for the simple maps, which take the inline path.
    if (simple) chaos_loop.draw_block_length = 500;
    std::string error;
    ASSERT_TRUE(check_transforms(error)) << error;
    settings.iteration_count = iterations[i];
    chaos_loop.inserter_threads = threads[i];
    map_init(200, 0.077, 0);
    sphere_map.slice_count = 1;
    // Limiting the leaves to 400 records makes the map run out after a few hundred spheres.
    sphere_map.leaves.record_limit = 400;
    try {
      run_chaos_game(0.01);
      // Reaching this line means the loop returned without throwing, which counts as a failure.
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Out of memory");
      // ran_inline must match whether the maps were simple, so both the inline and the ordinary
      // paths are checked for the same error.
      EXPECT_EQ(chaos_loop.ran_inline, simple);
    }
  }
}
