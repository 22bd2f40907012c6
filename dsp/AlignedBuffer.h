// A fixed-capacity, zero-initialised array aligned for 8-lane vector access, and a block of
// storage that several such arrays share.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>

namespace norva::dsp {

// Byte alignment of aligned storage (one cache line, enough for any vector width used).
inline constexpr std::size_t kAlignment = 64;

// Frees storage from ::operator new[] with kAlignment; does nothing for storage owned elsewhere.
template <typename T> struct AlignedFree {
  bool owned = true;
  void operator()(T* p) const noexcept {
    if (owned)
      ::operator delete[](p, std::align_val_t{kAlignment});
  }
};

// `count` values of T, kAlignment-aligned and uninitialised.
template <typename T> std::unique_ptr<T[], AlignedFree<T>> allocateAligned(std::size_t count) {
  if (count > std::size_t(-1) / sizeof(T) / 2)
    throw std::bad_array_new_length();
  return std::unique_ptr<T[], AlignedFree<T>>(
      static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t{kAlignment})));
}

// Heap array of trivially copyable values, 64-byte aligned. Sized once (at prepare); never
// reallocates on its own.
template <typename T> class AlignedBuffer {
public:
  // Byte alignment of the storage.
  static constexpr std::size_t kAlignment = dsp::kAlignment;
  using value_type = T;

  AlignedBuffer() = default;

  // Replaces the storage with `count` zeroed values.
  void allocate(std::size_t count) {
    data_.reset();
    size_ = 0;
    if (count == 0)
      return;
    data_ = allocateAligned<T>(count);
    size_ = count;
    clear();
  }

  // Lays the buffer over `count` values of storage owned elsewhere (see AlignedBlock), which
  // must outlive it; the values are left as they are.
  void place(T* storage, std::size_t count) noexcept {
    data_ = std::unique_ptr<T[], AlignedFree<T>>(storage, AlignedFree<T>{false});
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
  std::unique_ptr<T[], AlignedFree<T>> data_;
  std::size_t size_ = 0;
};

// One aligned allocation carved into several AlignedBuffers, each starting on a cache line:
// one call to the allocator instead of one per buffer. Its storage is not initialised, so pages
// nobody writes are never faulted in.
class AlignedBlock {
public:
  // Bytes a buffer of `count` values takes in a block (whole cache lines).
  template <typename T> static constexpr std::size_t bytesFor(std::size_t count) noexcept {
    return (count * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
  }

  // Replaces the storage with `bytes` uninitialised bytes; buffers laid over the old storage
  // must be laid anew before they are used.
  void allocate(std::size_t bytes) {
    data_.reset();
    size_ = used_ = 0;
    if (bytes == 0)
      return;
    data_ = allocateAligned<std::byte>(bytes);
    size_ = bytes;
  }

  // Lays `buffer` over the next bytesFor<T>(count) bytes (the block must have room for them).
  template <typename T> void carve(AlignedBuffer<T>& buffer, std::size_t count) noexcept {
    assert(used_ + bytesFor<T>(count) <= size_);
    buffer.place(reinterpret_cast<T*>(data_.get() + used_), count);
    used_ += bytesFor<T>(count);
  }

  // Sets every byte to zero (faulting every page in).
  void clear() noexcept { std::fill_n(data_.get(), size_, std::byte{0}); }

  // Bytes held.
  std::size_t size() const noexcept { return size_; }
  // Bytes carved so far.
  std::size_t used() const noexcept { return used_; }
  std::byte* data() noexcept { return data_.get(); }

private:
  std::unique_ptr<std::byte[], AlignedFree<std::byte>> data_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

} // namespace norva::dsp
