// A value or the text of what went wrong, for parsing and loading.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vscan {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : fState(std::move(value)) {}
  Result(Error error) : fState(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(fState); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<T>(fState); }
  T&& value() && { return std::get<T>(std::move(fState)); }
  const std::string& error() const { return std::get<Error>(fState).message; }

 private:
  std::variant<T, Error> fState;
};

}  // namespace vscan
