/*
 * Builds the exception messages: conversion errors quote the rejected text through one shared
 * helper, while the arithmetic errors hand a fixed message to their base class.
 */
#include "calcora/runtime/errors.h"

namespace calcora {

namespace {
std::string Quoted(std::string_view text, const char* tail) {
  std::string s;
  // The 40 extra bytes cover two quotes, a blank and the longest tail (3 + 35 = 38), so the
  // appends below need no further allocation.
  s.reserve(text.size() + 40);
  s += '\'';
  s += text;
  s += "' ";
  s += tail;
  return s;
}
}  // namespace

EConvertError EConvertError::InvalidFloat(std::string_view text) {
  return EConvertError(Quoted(text, "is not a valid floating point value"));
}
EConvertError EConvertError::InvalidInteger(std::string_view text) {
  return EConvertError(Quoted(text, "is not a valid integer value"));
}
EConvertError EConvertError::InvalidDate(std::string_view text) {
  return EConvertError(Quoted(text, "is not a valid date"));
}
EConvertError EConvertError::InvalidTime(std::string_view text) {
  return EConvertError(Quoted(text, "is not a valid time"));
}

EOverflow::EOverflow() : EPlatformError("Floating point overflow") {}
EZeroDivide::EZeroDivide() : EPlatformError("Floating point division by zero") {}
EDivByZero::EDivByZero() : EPlatformError("Division by zero") {}
EInvalidOp::EInvalidOp() : EPlatformError("Invalid floating point operation") {}

}  // namespace calcora
