// The error kinds every layer raises. Messages are what the user reads in an
// error box, so the arithmetic ones carry the fixed texts users know.
#pragma once

#include <stdexcept>
#include <string>

namespace orolith {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IntegerOverflowError : public Error {
 public:
  IntegerOverflowError() : Error("Integer overflow") {}
};

class RangeCheckError : public Error {
 public:
  RangeCheckError() : Error("Range check error") {}
};

class InvalidOpError : public Error {
 public:
  InvalidOpError() : Error("Invalid floating point operation") {}
};

class ZeroDivideError : public Error {
 public:
  ZeroDivideError() : Error("Floating point division by zero") {}
};

class FloatOverflowError : public Error {
 public:
  FloatOverflowError() : Error("Floating point overflow") {}
};

// Integer division (div, mod) by zero.
class DivByZeroError : public Error {
 public:
  DivByZeroError() : Error("Division by zero") {}
};

// Text that should have been a number.
class ConvertError : public Error {
 public:
  using Error::Error;
};

// A file could not be opened, read or written; the message names the file.
class FileError : public Error {
 public:
  using Error::Error;
};

// "<what> <path>: <strerror(errnum)>"
std::string SystemErrorText(const std::string& what, const std::string& path, int errnum);

}  // namespace orolith
