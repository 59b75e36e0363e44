#pragma once
// The error raised when a text or value cannot be converted (a number, a date).
#include <stdexcept>
#include <string>

#include "common/Message.h"

namespace dravelo {

class ConvertError : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  // what() is the Czech rendering; the front ends render the message in the user's language.
  explicit ConvertError(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
};

}  // namespace dravelo
