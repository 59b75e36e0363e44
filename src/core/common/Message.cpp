/*
 * Builds messages and turns them into text in a chosen language. The builders only record a
 * catalogue entry, plain text or an error number; render picks the words later, calling itself for
 * the arguments, so one message can be shown in either language.
 */
#include "common/Message.h"

#include <string_view>

#include "platform/SystemError.h"

namespace dravelo {

Message message(const MessageText& text, std::vector<Message> args) {
  Message result;
  // Only the address is kept, so the catalogue entry must outlive the message.
  result.text = &text;
  result.args = std::move(args);
  return result;
}

Message countedMessage(const MessageText& text, long long count, std::vector<Message> args) {
  Message result = message(text, std::move(args));
  result.count = count;
  return result;
}

Message plainText(std::string text) {
  Message result;
  result.plain = std::move(text);
  return result;
}

Message systemReasonText(int error) {
  Message result;
  result.systemError = error;
  return result;
}

namespace {

// Without a count the first form is used. Czech takes 0, 5 and negative counts to the third form,
// or to the second where there is no third.
const char* formOf(const MessageText& text, std::optional<long long> count, Language language) {
  if (language == Language::English) {
    const bool one = !count || *count == 1 || text.english[1] == nullptr;
    return one ? text.english[0] : text.english[1];
  }
  if (!count || text.czech[1] == nullptr) return text.czech[0];
  if (*count == 1) return text.czech[0];
  if (*count >= 2 && *count <= 4) return text.czech[1];
  return text.czech[2] != nullptr ? text.czech[2] : text.czech[1];
}

}  // namespace

std::string render(const Message& message, Language language) {
  if (message.text == nullptr)
    return message.systemError != 0 ? systemReason(message.systemError, language) : message.plain;
  const std::string_view pattern = formOf(*message.text, message.count, language);
  std::string out;
  // Only the pattern is scanned: a percent sign inside an argument comes through unchanged.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A placeholder without a matching argument stays in the output as written, as does %n without
    // a count.
    if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < message.args.size()) {
      out += render(message.args[static_cast<std::size_t>(next - '1')], language);
      ++i;
    } else if (pattern[i] == '%' && next == 'n' && message.count) {
      out += std::to_string(*message.count);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

Message messageOf(const std::exception& error) {
  // The cast crosses from the exception base to the carrier beside it. An exception built from a
  // bare string carries an empty message, so what() is used instead.
  if (const auto* carrier = dynamic_cast<const MessageCarrier*>(&error); carrier && !carrier->message().empty())
    return carrier->message();
  return plainText(error.what());
}

}  // namespace dravelo
