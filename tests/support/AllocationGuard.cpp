#include "tests/support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int armedDepth = 0;
thread_local int violationCount = 0;

void* allocate(std::size_t size) {
  // A violation is counted, not thrown: code under test is noexcept, and a throw there
  // would end the test run instead of failing one test.
  if (armedDepth > 0)
    ++violationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (armedDepth > 0)
    ++violationCount;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
    return p;
  throw std::bad_alloc();
}

void release(void* p) noexcept {
  if (p != nullptr && armedDepth > 0)
    ++violationCount;
  std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateAligned(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}

namespace norva::testing {

AllocationGuard::AllocationGuard() noexcept : startCount(violationCount) {
  ++armedDepth;
}

AllocationGuard::~AllocationGuard() {
  --armedDepth;
}

int AllocationGuard::violations() const noexcept {
  return violationCount - startCount;
}

int allocationViolations() noexcept {
  return violationCount;
}

} // namespace norva::testing
