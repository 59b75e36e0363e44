#pragma once
// A text the user reads, kept apart from its words: which text of a catalogue it is, its
// arguments and an optional count. The front ends render it in the user's language; an
// exception carries it beside its what(), which is its Czech rendering.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/UserLanguage.h"

namespace dravelo {

// One text of a catalogue in both languages. "%1" … "%9" stand for the arguments, "%n" for the
// count. A counted text has the Czech forms for 1, for 2 to 4 and for the rest, and the English
// forms for 1 and for the rest; a text without a count has only the first of each.
struct MessageText {
  const char* id;
  const char* czech[3];
  const char* english[2];
};

struct Message {
  const MessageText* text = nullptr;  // none: `plain` as it is, or the system's reason
  std::string plain;
  int systemError = 0;
  std::vector<Message> args;
  std::optional<long long> count;

  bool empty() const { return text == nullptr && plain.empty() && systemError == 0; }
};

// The catalogue's text with `args` in its places.
Message message(const MessageText& text, std::vector<Message> args = {});
Message countedMessage(const MessageText& text, long long count, std::vector<Message> args = {});
// A text of no catalogue, shown as it is in either language: a name, a number, SQLite's own words.
Message plainText(std::string text);
// The system's reason for a failed call (systemReason), in the language it is rendered in.
Message systemReasonText(int error);

std::string render(const Message& message, Language language);

// The part of an exception that says what went wrong as a Message. Exceptions of the core that
// carry one derive from it next to their std::exception base.
class MessageCarrier {
 public:
  MessageCarrier() = default;
  explicit MessageCarrier(Message message) : m_message(std::move(message)) {}
  virtual ~MessageCarrier() = default;
  const Message& message() const { return m_message; }

 private:
  Message m_message;
};

// An exception of kind `Base` that carries its message; what() is the Czech rendering. The
// arguments after the message are Base's own after its text (SqliteError's code).
template <class Base>
class CarryingError : public Base, public MessageCarrier {
 public:
  template <class... Rest>
  explicit CarryingError(Message message, Rest&&... rest)
      : Base(render(message, Language::Czech), std::forward<Rest>(rest)...), MessageCarrier(std::move(message)) {}
};

// What `error` says: the Message it carries, else its what() as it is.
Message messageOf(const std::exception& error);

}  // namespace dravelo
