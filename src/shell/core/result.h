#pragma once

#include <string>
#include <utility>
#include <variant>

namespace shell {

// The error half of a Result: a message meant for a log line or a page's rejection text.
struct Error {
  std::string message;
};

// A value or an error; operations that can fail return one instead of throwing.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const std::string& error() const { return std::get<Error>(state_).message; }

 private:
  std::variant<T, Error> state_;
};

// The result of an operation that yields nothing but may fail.
using Status = Result<std::monostate>;

inline Status success() { return std::monostate{}; }

// The value of a Result; on an error, the enclosing function (which returns a Result) returns that error.
#define TRY(expression)                                 \
  ({                                                    \
    auto tried_ = (expression);                         \
    if (!tried_) return ::shell::Error{tried_.error()}; \
    std::move(tried_).value();                          \
  })

}  // namespace shell
