// The platform's error classes. Every error that the run-time library, the
// evaluator or the windowing layer raises derives from EPlatformError, whose
// what() is the message the application's handler shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace calcora {

class EPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not convert. Messages: "'%s' is not a valid floating point value",
// "'%s' is not a valid integer value", "'%s' is not a valid date", "'%s' is not a valid time".
class EConvertError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
  static EConvertError InvalidFloat(std::string_view text);
  static EConvertError InvalidInteger(std::string_view text);
  static EConvertError InvalidDate(std::string_view text);
  static EConvertError InvalidTime(std::string_view text);
};

// Memory too small for what was asked; the message says what that was.
class EOutOfMemory : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// "Floating point overflow"
class EOverflow : public EPlatformError {
 public:
  EOverflow();
};

// "Floating point division by zero"
class EZeroDivide : public EPlatformError {
 public:
  EZeroDivide();
};

// "Division by zero" (integer)
class EDivByZero : public EPlatformError {
 public:
  EDivByZero();
};

// "Invalid floating point operation"
class EInvalidOp : public EPlatformError {
 public:
  EInvalidOp();
};

}  // namespace calcora
