/*
 * Keeps one global table of timers in parallel vectors and finds a name by linear search.
 * timer_start appends a new name or restarts a known one, and timer_stop_elapsed measures from the
 * stored start and raises that name's maximum. timing_report formats every maximum in seconds. A
 * stop without any earlier start for that name leaves the table unchanged.
 */
#include "renderer/config/named_timers.h"

#include <chrono>
#include <sstream>

namespace {
// Set during static initialisation of this file, so timer_clock_ms counts from about program
// start.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}

named_timers timer_table;

named_timers::named_timers() { reset(); }

void named_timers::reset() {
  names.clear();
  start_ms.clear();
  max_ms.clear();
  counter_names.clear();
  counter_values.clear();
  // Capacity hints only: more timers or counters still append.
  names.reserve(100);
  start_ms.reserve(100);
  max_ms.reserve(100);
  counter_names.reserve(5);
  counter_values.reserve(5);
}

int32_t timer_clock_ms() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The first match is the only one, since timer_start appends a name only when it is not found.
static int find_timer(const std::string& name) {
  for (size_t i = 0; i < timer_table.names.size(); ++i)
    if (timer_table.names[i] == name) return static_cast<int>(i);
  return -1;
}

void timer_start(std::string name) {
  int32_t now = timer_clock_ms();
  int index = find_timer(name);
  if (index >= 0) {
    // A restart keeps the recorded maximum; only the start time moves.
    timer_table.start_ms[index] = now;
    return;
  }
  timer_table.names.push_back(std::move(name));
  timer_table.start_ms.push_back(now);
  timer_table.max_ms.push_back(0);
}

void timer_start_copy(const std::string& name) { timer_start(std::string(name)); }

int32_t timer_stop_elapsed(const std::string& name) {
  int index = find_timer(name);
  if (index < 0) return 0;
  // Started at 1200 ms and stopped at 1450 ms gives 250. Two stops without a restart both measure
  // from the same start.
  int32_t elapsed = timer_clock_ms() - timer_table.start_ms[index];
  if (elapsed > timer_table.max_ms[index]) timer_table.max_ms[index] = elapsed;
  return elapsed;
}

void timer_stop(const std::string& name) { timer_stop_elapsed(name); }

std::string timing_report() {
  std::ostringstream report;
  for (size_t i = 0; i < timer_table.names.size(); ++i) {
    // A maximum of 1500 ms prints as "1.5 sec" in the stream's default float format.
    float seconds = static_cast<float>(timer_table.max_ms[i]) * 0.001f;
    report << timer_table.names[i] << ":" << seconds << " sec\n";
  }
  for (size_t i = 0; i < timer_table.counter_names.size(); ++i)
    report << timer_table.counter_names[i] << ":" << static_cast<uint32_t>(timer_table.counter_values[i]) << "\n";
  return report.str();
}
