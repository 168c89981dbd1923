// Named wall-clock timers that keep the longest duration of each name, and the
// text report the render job prints after a successful pipeline. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Entry i of names, start times and maxima belongs to one timer; entries are only
// appended. The counter table is printed by the report but nothing fills it.
struct named_timers {
  std::vector<std::string> names;
  std::vector<int32_t> start_ms;
  std::vector<int32_t> max_ms;
  std::vector<std::string> counter_names;
  std::vector<int32_t> counter_values;

  named_timers();
  // Drops every timer and counter (tests; a run never removes one).
  void reset();
};

extern named_timers timer_table;

// Milliseconds of a monotonic wall clock since the process started. The CPU-time
// clock would count the OpenCL runtime's worker threads as well.
int32_t timer_clock_ms();

// Restarts the timer of that name, or appends it with maximum 0.
void timer_start(std::string name);
void timer_start_copy(const std::string& name);
// Records the elapsed time as the maximum when it is longer; unknown names do nothing.
void timer_stop(const std::string& name);
// As timer_stop, returning the elapsed milliseconds (0 for an unknown name).
int32_t timer_stop_elapsed(const std::string& name);
// One line per timer "name:<seconds> sec", then one per counter "name:<value>".
std::string timing_report();
