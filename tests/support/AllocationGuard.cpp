#include "tests/support/AllocationGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define NORVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {
thread_local int armedDepth = 0;
thread_local int violationCount = 0;
thread_local int lockCount = 0;
} // namespace

#if defined(NORVA_ADDRESS_SANITIZER)

// The address sanitizer owns the allocator: replacing malloc would hand its memory to the
// C library. It reports every allocation and free to hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*,
                                                                            std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void onAllocate(const volatile void*, std::size_t) {
  violationCount += armedDepth > 0 ? 1 : 0;
}
void onFree(const volatile void* pointer) {
  violationCount += pointer != nullptr && armedDepth > 0 ? 1 : 0;
}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
} // namespace

#else

// glibc's own allocator entry points, which the wrappers below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {
void* allocate(std::size_t size) {
  // A violation is counted, not thrown: code under test is noexcept, and a throw there
  // would end the test run instead of failing one test.
  if (armedDepth > 0)
    ++violationCount;
  if (void* p = __libc_malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (armedDepth > 0)
    ++violationCount;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = __libc_memalign(align, rounded == 0 ? align : rounded))
    return p;
  throw std::bad_alloc();
}

void release(void* p) noexcept {
  if (p != nullptr && armedDepth > 0)
    ++violationCount;
  __libc_free(p);
}
} // namespace

// The framework's own containers (MIDI buffers, messages, heap blocks) use the C allocator
// directly: it is watched as well.
extern "C" void* malloc(std::size_t size) {
  violationCount += armedDepth > 0 ? 1 : 0;
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  violationCount += armedDepth > 0 ? 1 : 0;
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size) {
  violationCount += armedDepth > 0 ? 1 : 0;
  return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer) {
  release(pointer);
}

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

#endif // NORVA_ADDRESS_SANITIZER

// A blocking mutex lock (the framework's critical sections, std::mutex) on an armed thread
// is a violation too: the audio thread never waits for another thread. The lock itself goes
// on to the next definition (the C library's, or a sanitizer's in front of it).
namespace {
using MutexLock = int (*)(pthread_mutex_t*);
std::atomic<MutexLock> nextMutexLock{nullptr};
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (armedDepth > 0) {
    ++violationCount;
    ++lockCount;
  }
  auto next = nextMutexLock.load(std::memory_order_acquire);
  if (next == nullptr) {
    next = reinterpret_cast<MutexLock>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    nextMutexLock.store(next, std::memory_order_release);
  }
  return next(mutex);
}

namespace norva::testing {

AllocationGuard::AllocationGuard() noexcept : startCount(violationCount), startLocks(lockCount) {
  ++armedDepth;
}

AllocationGuard::~AllocationGuard() {
  --armedDepth;
}

int AllocationGuard::violations() const noexcept {
  return violationCount - startCount;
}

int AllocationGuard::mutexLocks() const noexcept {
  return lockCount - startLocks;
}

int allocationViolations() noexcept {
  return violationCount;
}

} // namespace norva::testing
