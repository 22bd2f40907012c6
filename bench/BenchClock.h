// Timing helpers shared by the benchmark programs.
#pragma once

#include <ctime>

namespace norva::bench {

// CPU time of the calling thread in seconds (unaffected by other load on the machine).
inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace norva::bench
