// One sample's GPU work between a back end's begin_sample and end_sample.
#pragma once

// Runs begin(), then work() (which returns 0 or -1); end_sample follows however
// they end. An error goes on to the caller after end_sample, so that a sample's
// device resources never outlive it.
template <typename Backend, typename Begin, typename Work>
int run_in_sample(Backend& backend, Begin&& begin, Work&& work) {
  int result;
  try {
    begin();
    result = work();
  } catch (...) {
    try {
      backend.end_sample();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  backend.end_sample();
  return result;
}
