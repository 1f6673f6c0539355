// The run time's exception classes. Each carries its exact message text.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that is not a number of the asked kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be created, opened or written.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int errorCode)
      : Exception(message), fErrorCode(errorCode) {}
  int ErrorCode() const { return fErrorCode; }

 private:
  int fErrorCode;
};

// Integer overflow or a floating-point fault in a conversion.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Misuse of the Korvel components.
class EKVException : public Exception {
 public:
  using Exception::Exception;
};
