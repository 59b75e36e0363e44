#pragma once
// The error raised when a text or value cannot be converted (a number, a date).
#include <stdexcept>
#include <string>

namespace dravelo {

class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dravelo
