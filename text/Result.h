#pragma once
// A value or the error with which producing it failed: the one result type
// of the readers and of file and stream operations.
//
//   text::Result<int, std::string> r = parseCount(s);
//   if (r.ok()) use(r.value()); else report(r.error());

#include <optional>
#include <utility>
#include <variant>

namespace text {

/// Either a value of type T or an error of type E.
template <class T, class E>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

  /// Holds when there is a value.
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The value; only when `ok()`.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  /// The error; only when not `ok()`.
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

/// The outcome of an operation that yields nothing: success or an error.
template <class E>
class Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  /// Holds on success.
  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  /// The error; only when not `ok()`.
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace text
