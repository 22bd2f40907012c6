// Fails any heap allocation or blocking mutex lock made while armed: proves that audio-thread
// code never allocates and never waits for a lock.
#pragma once

namespace norva::testing {

// Arms the guard for the calling thread for the lifetime of the object. Any operator new or
// delete, any malloc, calloc, realloc or free, and any pthread_mutex_lock while armed is
// counted as a violation (the call itself still succeeds, so a test fails cleanly instead of
// ending in std::terminate or a deadlock).
class AllocationGuard {
public:
  AllocationGuard() noexcept;
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  // Allocations (and frees) seen on this thread while this guard was armed.
  [[nodiscard]] int violations() const noexcept;
  // The blocking mutex locks among the violations.
  [[nodiscard]] int mutexLocks() const noexcept;

private:
  int startCount;
  int startLocks;
};

// Total allocations, frees and locks caught by guards on this thread since the program started.
int allocationViolations() noexcept;

} // namespace norva::testing
