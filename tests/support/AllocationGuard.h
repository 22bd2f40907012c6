// Fails any heap allocation made while armed: proves that audio-thread code never allocates.
#pragma once

namespace norva::testing {

// Arms the guard for the calling thread for the lifetime of the object. Any operator new or
// delete, and any malloc, calloc, realloc or free, while armed is counted as a violation (the allocation itself still succeeds, so a
// test fails cleanly instead of ending in std::terminate).
class AllocationGuard {
public:
  AllocationGuard() noexcept;
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  // Allocations (and frees) seen on this thread while this guard was armed.
  [[nodiscard]] int violations() const noexcept;

private:
  int startCount;
};

// Total allocations and frees caught by guards on this thread since the program started.
int allocationViolations() noexcept;

} // namespace norva::testing
