/*
 * Checks the named timers. Each name keeps one entry in timer_table holding its longest measured
 * duration in milliseconds. timing_report lists the timers in the order they were first started,
 * as seconds, and then any counters as name:value.
 */
#include <gtest/gtest.h>

#include <thread>

#include "renderer/config/named_timers.h"
#include "renderer/renderer_state.h"

namespace {

class NamedTimers : public ::testing::Test {
 protected:
  void SetUp() override { reset_renderer_globals(); }
  void TearDown() override { reset_renderer_globals(); }
};

TEST_F(NamedTimers, NoTimerGivesEmptyReport) { EXPECT_EQ(timing_report(), ""); }

TEST_F(NamedTimers, KeepsLongestDurationAndReportsSeconds) {
  // Pretend three launches of 5, 12 and 7 ms by moving the start time back.
  for (int32_t duration : {5, 12, 7}) {
    timer_start("GPU slice");
    // Moving the stored start back fakes an elapsed duration without sleeping.
    timer_table.start_ms[0] = timer_clock_ms() - duration;
    EXPECT_GE(timer_stop_elapsed("GPU slice"), duration);
  }
  ASSERT_EQ(timer_table.names.size(), 1u);
  // The largest of 5, 12 and 7 ms is kept, plus any real time that passed.
  EXPECT_GE(timer_table.max_ms[0], 12);
  EXPECT_LT(timer_table.max_ms[0], 1000);
  timer_table.max_ms[0] = 12;
  // Milliseconds print as seconds with trailing zeros dropped: 12 gives 0.012, and 0 gives 0.
  EXPECT_EQ(timing_report(), "GPU slice:0.012 sec\n");
  timer_table.max_ms[0] = 1234;
  EXPECT_EQ(timing_report(), "GPU slice:1.234 sec\n");
  timer_table.max_ms[0] = 0;
  EXPECT_EQ(timing_report(), "GPU slice:0 sec\n");
}

TEST_F(NamedTimers, MeasuresWallClockNotProcessorTime) {
  // A sleeping thread uses no processor time; the timers must still see it.
  timer_start_copy("sleep");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(timer_stop_elapsed("sleep"), 30);
}

TEST_F(NamedTimers, UnknownNamesAndRestarts) {
  // Stopping a name that was never started does nothing, returns 0 and adds no entry.
  timer_stop("never started");
  EXPECT_EQ(timer_stop_elapsed("never started"), 0);
  EXPECT_TRUE(timer_table.names.empty());

  timer_start("a");
  timer_start("b");
  timer_start("a");  // restarts, no second entry
  ASSERT_EQ(timer_table.names.size(), 2u);
  timer_table.max_ms[0] = 1500;
  timer_table.max_ms[1] = 250;
  EXPECT_EQ(timing_report(), "a:1.5 sec\nb:0.25 sec\n");
  timer_table.counter_names.push_back("unused");
  timer_table.counter_values.push_back(7);
  EXPECT_EQ(timing_report(), "a:1.5 sec\nb:0.25 sec\nunused:7\n");
}

}  // namespace
