// The platform's error classes. Every error that the run-time library, the
// evaluator or the windowing layer raises derives from EPlatformError, whose
// what() is the message the application's handler shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "calcora/runtime/export.h"

namespace calcora {

class CALCORA_RUNTIME_EXPORT EPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not convert. Messages: "'%s' is not a valid floating point value",
// "'%s' is not a valid integer value", "'%s' is not a valid date", "'%s' is not a valid time".
class CALCORA_RUNTIME_EXPORT EConvertError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
  static EConvertError InvalidFloat(std::string_view text);
  static EConvertError InvalidInteger(std::string_view text);
  static EConvertError InvalidDate(std::string_view text);
  static EConvertError InvalidTime(std::string_view text);
};

// Memory too small for what was asked; the message says what that was.
class CALCORA_RUNTIME_EXPORT EOutOfMemory : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// "Floating point overflow"
class CALCORA_RUNTIME_EXPORT EOverflow : public EPlatformError {
 public:
  EOverflow();
};

// "Floating point division by zero"
class CALCORA_RUNTIME_EXPORT EZeroDivide : public EPlatformError {
 public:
  EZeroDivide();
};

// "Division by zero" (integer)
class CALCORA_RUNTIME_EXPORT EDivByZero : public EPlatformError {
 public:
  EDivByZero();
};

// "Invalid floating point operation"
class CALCORA_RUNTIME_EXPORT EInvalidOp : public EPlatformError {
 public:
  EInvalidOp();
};

}  // namespace calcora
