// A fixed-capacity, zero-initialised array aligned for 8-lane vector access, and a block of
// storage that several such arrays share.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace norva::dsp {

// Byte alignment of aligned storage (one cache line, enough for any vector width used).
inline constexpr std::size_t kAlignment = 64;

// How a piece of aligned storage is given back.
struct AlignedRelease {
  enum class Kind : unsigned char { borrowed, heap, mapped };
  Kind kind = Kind::heap;
  std::size_t mappedBytes = 0;

  void release(void* p) const noexcept {
    if (p == nullptr)
      return;
    if (kind == Kind::heap)
      ::operator delete[](p, std::align_val_t{kAlignment});
#if defined(__linux__)
    else if (kind == Kind::mapped)
      ::munmap(p, mappedBytes);
#endif
  }
};

// Deleter of aligned storage of T.
template <typename T> struct AlignedFree : AlignedRelease {
  void operator()(T* p) const noexcept { release(p); }
};

template <typename T> using AlignedStorage = std::unique_ptr<T[], AlignedFree<T>>;

// `count` values of T, kAlignment-aligned and uninitialised: pages nobody writes are never
// brought into memory.
template <typename T> AlignedStorage<T> allocateAligned(std::size_t count) {
  if (count > std::size_t(-1) / sizeof(T) / 2)
    throw std::bad_array_new_length();
  return AlignedStorage<T>(
      static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t{kAlignment})));
}

// `count` zeroed values of T, kAlignment-aligned, every page of them in memory (what the audio
// thread uses must never fault a page in). Large blocks are mapped with their pages brought
// in by one call, which costs far less than a fault per page, and come zeroed from the system.
template <typename T> AlignedStorage<T> allocateZeroed(std::size_t count) {
  if (count > std::size_t(-1) / sizeof(T) / 2)
    throw std::bad_array_new_length();
  const std::size_t bytes = count * sizeof(T);
#if defined(__linux__) && defined(MAP_POPULATE)
  // Below this a block shares pages with others on the heap.
  constexpr std::size_t kMappedBytes = 64 * 1024;
  if (bytes >= kMappedBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
      throw std::bad_alloc();
    // Bringing the pages in is only a hint to the system: a write per page makes sure.
    auto* bytesIn = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; i += 4096)
      bytesIn[i] = 0;
    AlignedFree<T> free;
    free.kind = AlignedRelease::Kind::mapped;
    free.mappedBytes = bytes;
    return AlignedStorage<T>(static_cast<T*>(p), free);
  }
#endif
  AlignedStorage<T> storage = allocateAligned<T>(count);
  std::fill_n(reinterpret_cast<unsigned char*>(storage.get()), bytes, 0);
  return storage;
}

// Heap array of trivially copyable values, 64-byte aligned. Sized once (at prepare); never
// reallocates on its own.
template <typename T> class AlignedBuffer {
public:
  // Byte alignment of the storage.
  static constexpr std::size_t kAlignment = dsp::kAlignment;
  using value_type = T;

  AlignedBuffer() = default;

  // Replaces the storage with `count` zeroed values, all of them in memory.
  void allocate(std::size_t count) {
    data_.reset();
    size_ = 0;
    if (count == 0)
      return;
    data_ = allocateZeroed<T>(count);
    size_ = count;
  }

  // Lays the buffer over `count` values of storage owned elsewhere (see AlignedBlock), which
  // must outlive it; the values are left as they are.
  void place(T* storage, std::size_t count) noexcept {
    AlignedFree<T> borrowed;
    borrowed.kind = AlignedRelease::Kind::borrowed;
    data_ = AlignedStorage<T>(storage, borrowed);
    size_ = count;
  }

  // Sets every value to zero.
  void clear() noexcept { std::fill_n(data_.get(), size_, T{}); }

  // Number of values held.
  std::size_t size() const noexcept { return size_; }
  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }

private:
  AlignedStorage<T> data_;
  std::size_t size_ = 0;
};

// One aligned allocation carved into several AlignedBuffers, each starting on a cache line:
// one call to the allocator instead of one per buffer.
class AlignedBlock {
public:
  // Bytes a buffer of `count` values takes in a block (whole cache lines).
  template <typename T> static constexpr std::size_t bytesFor(std::size_t count) noexcept {
    return (count * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
  }
  // Bytes `buffer` takes in a block with room for `count` values.
  template <typename T>
  static constexpr std::size_t bytesFor(const AlignedBuffer<T>&, std::size_t count) noexcept {
    return bytesFor<T>(count);
  }

  // Replaces the storage with `bytes` uninitialised bytes, of which only the pages written
  // are ever brought into memory; buffers laid over the old storage must be laid anew.
  void allocate(std::size_t bytes) { replace(bytes, false); }
  // Like allocate, with every byte zero and every page in memory.
  void allocateZeroed(std::size_t bytes) { replace(bytes, true); }

  // Lays `buffer` over the next bytesFor<T>(count) bytes (the block must have room for them).
  template <typename T> void carve(AlignedBuffer<T>& buffer, std::size_t count) noexcept {
    assert(used_ + bytesFor<T>(count) <= size_);
    buffer.place(reinterpret_cast<T*>(data_.get() + used_), count);
    used_ += bytesFor<T>(count);
  }

  // Carves from the start again (buffers laid before must be laid anew before they are used).
  void rewind() noexcept { used_ = 0; }

  // Bytes held.
  std::size_t size() const noexcept { return size_; }
  std::byte* data() noexcept { return data_.get(); }

private:
  void replace(std::size_t bytes, bool zeroed) {
    data_.reset();
    size_ = used_ = 0;
    if (bytes == 0)
      return;
    data_ = zeroed ? dsp::allocateZeroed<std::byte>(bytes) : dsp::allocateAligned<std::byte>(bytes);
    size_ = bytes;
  }

  AlignedStorage<std::byte> data_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

} // namespace norva::dsp
