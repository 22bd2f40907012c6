// Value-or-error results of fallible operations; errors are returned, never thrown.
#pragma once

#include "foundation/core/Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace norva::foundation::core {

// Either a value of type T or an Error.
template <typename T> class Result {
public:
  // A successful result holding a value.
  Result(T value) : data(std::in_place_index<0>, std::move(value)) {}
  // A failed result holding an error.
  Result(Error error) : data(std::in_place_index<1>, std::move(error)) {}

  // True when the result holds a value.
  bool ok() const noexcept { return data.index() == 0; }
  // True when the result holds a value.
  explicit operator bool() const noexcept { return ok(); }

  // The value; only valid when ok().
  const T& value() const& { return std::get<0>(data); }
  // The value; only valid when ok().
  T& value() & { return std::get<0>(data); }
  // The value moved out; only valid when ok().
  T&& value() && { return std::get<0>(std::move(data)); }
  // The error; only valid when !ok().
  const Error& error() const { return std::get<1>(data); }

private:
  std::variant<T, Error> data;
};

// The outcome of an operation without a value: success or an Error.
class Status {
public:
  // Success.
  Status() = default;
  // A failure.
  Status(Error error) : failure(std::move(error)) {}

  // Success, spelled out at the return site.
  static Status success() { return {}; }

  // True on success.
  bool ok() const noexcept { return !failure.has_value(); }
  // True on success.
  explicit operator bool() const noexcept { return ok(); }

  // The error; only valid when !ok().
  const Error& error() const { return *failure; }

private:
  std::optional<Error> failure;
};

} // namespace norva::foundation::core
