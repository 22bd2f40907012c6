// A fixed-capacity, zero-initialised array aligned for 8-lane vector access.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace norva::dsp {

// Heap array of trivially copyable values, 64-byte aligned. Sized once (at prepare); never
// reallocates on its own.
template <typename T> class AlignedBuffer {
public:
  // Byte alignment of the storage (one cache line, enough for any vector width used).
  static constexpr std::size_t kAlignment = 64;

  AlignedBuffer() = default;

  // Replaces the storage with `count` zeroed values.
  void allocate(std::size_t count) {
    data_.reset();
    size_ = 0;
    if (count == 0)
      return;
    if (count > std::size_t(-1) / sizeof(T) / 2)
      throw std::bad_array_new_length();
    data_.reset(static_cast<T*>(::operator new[](count * sizeof(T), std::align_val_t{kAlignment})));
    size_ = count;
    clear();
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
  struct Free {
    void operator()(T* p) const noexcept { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<T[], Free> data_;
  std::size_t size_ = 0;
};

} // namespace norva::dsp
