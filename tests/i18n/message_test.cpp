// Messages rendered from the catalogues: the form a count picks in each language, arguments that
// are messages themselves or the system's reason, and an exception that is Czech in what() and
// English when rendered.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "CliMessages.h"
#include "common/CommonMessages.h"
#include "common/ConvertError.h"
#include "common/FileNameText.h"
#include "common/Message.h"
#include "export/ExportMessages.h"
#include "export/TargetFile.h"

namespace dravelo {
namespace {

// Renders messages and compares whole sentences, so a changed catalogue text, a wrong plural form
// or a wrongly placed argument each fails a test. A message is built once without a language, and
// the language is chosen at render, which is why the same object is checked in Czech and in
// English. The later tests nest messages and carry them through exceptions.
TEST(Message, CountsPickTheFormOfEachLanguage) {
  struct Case {
    long long count;
    const char* czech;
    const char* english;
  };
  const Case cases[] = {
      {1, "Nelze uložit zákazníka A: důvod", "Cannot save the customer A: důvod"},
      {2, "Nelze uložit zákazníky A: důvod", "Cannot save the customers A: důvod"},
      {4, "Nelze uložit zákazníky A: důvod", "Cannot save the customers A: důvod"},
      {5, "Nelze uložit zákazníky A: důvod", "Cannot save the customers A: důvod"},
      {0, "Nelze uložit zákazníky A: důvod", "Cannot save the customers A: důvod"},
  };
  for (const Case& c : cases) {
    // The count only picks the form here and does not show in the text: 1 gives the singular,
    // while 0, 2, 4 and 5 share the other form. The reason is plain text, so it stays Czech in the
    // English sentence.
    const Message m = countedMessage(cli::texts::kCannotSave, c.count, {plainText("A"), plainText("důvod")});
    EXPECT_EQ(render(m, Language::Czech), c.czech) << c.count;
    EXPECT_EQ(render(m, Language::English), c.english) << c.count;
  }
  // Here the count is also printed, though only the other number is passed as an argument: count
  // 12 with "7" gives "7 of 12".
  EXPECT_EQ(render(countedMessage(cli::texts::kFinishedOf, 1, {plainText("0")}), Language::English),
            "Finished 0 of 1 customer.");
  EXPECT_EQ(render(countedMessage(cli::texts::kFinishedOf, 12, {plainText("7")}), Language::English),
            "Finished 7 of 12 customers.");
  EXPECT_EQ(render(countedMessage(cli::texts::kFinishedOf, 12, {plainText("7")}), Language::Czech),
            "Dokončeno 7 z 12 zákazníků.");
}

TEST(Message, ArgumentsAreRenderedInTheSameLanguageAndNeverScanned) {
  const Message inner = message(texts::kNameEnd);
  // The path holds "%1b" on purpose. It looks like a placeholder and has to come out unchanged, so
  // inserted text must not be searched for placeholders again.
  const Message outer = message(exporter::texts::kTargetBadName, {plainText("/tmp/a%1b."), inner});
  EXPECT_EQ(render(outer, Language::Czech),
            "Cílový soubor \u201E/tmp/a%1b.\u201C nelze vytvořit. Název souboru nesmí končit mezerou ani tečkou. "
            "Zvolte jiný název.");
  EXPECT_EQ(render(outer, Language::English),
            "The target file \u201C/tmp/a%1b.\u201D cannot be created. A file name must not end with a space or a "
            "full stop. Choose another name.");
  // The system's reason follows the language it is rendered in.
  const Message denied = message(exporter::texts::kTargetCannotCreate, {plainText("x"), systemReasonText(EACCES)});
  EXPECT_EQ(render(denied, Language::Czech), "Cílový soubor \u201Ex\u201C nelze vytvořit: Přístup odepřen.");
  EXPECT_EQ(render(denied, Language::English), "The target file \u201Cx\u201D cannot be created: Access denied.");
}

TEST(Message, ErrorsAreCzechInWhatAndCarryTheirMessage) {
  // what() has no language to choose, so it gives the Czech sentence; messageOf gets the message
  // back for rendering in English.
  const exporter::TargetError error(message(exporter::texts::kTargetExists, {plainText("a.sqlite")}));
  EXPECT_STREQ(error.what(), "Cílový soubor \u201Ea.sqlite\u201C už existuje.");
  EXPECT_EQ(render(messageOf(error), Language::English), "The target file \u201Ca.sqlite\u201D already exists.");
  // An error with only a text is that text in either language.
  const ConvertError plain("jen text");
  EXPECT_EQ(render(messageOf(plain), Language::English), "jen text");
  // The name checks keep their Czech sentences.
  EXPECT_EQ(windowsNameProblem("CON.sqlite"),
            "Název \u201ECON\u201C má v systému Windows zařízení, soubor se tak "
            "jmenovat nesmí.");
  EXPECT_EQ(render(windowsNameProblemMessage("a?b"), Language::English),
            "A file name must not contain the character \u201C?\u201D.");
}

}  // namespace
}  // namespace dravelo
