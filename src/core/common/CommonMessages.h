#pragma once
// The texts of the common layer for the user, each in Czech and English: the one place of each.
#include "common/Message.h"

namespace dravelo::texts {

inline constexpr MessageText kInvalidDate{"common.invalidDate",
                                          {"'%1' není platné datum. Opravte hodnotu v Accessu."},
                                          {"'%1' is not a valid date. Correct the value in Access."}};

// Why Windows' disks refuse a file name.
inline constexpr MessageText kNameControlCharacters{"name.controlCharacters",
                                                    {"Název souboru nesmí obsahovat řídicí znaky."},
                                                    {"A file name must not contain control characters."}};
inline constexpr MessageText kNameForbiddenCharacter{"name.forbiddenCharacter",
                                                     {"Název souboru nesmí obsahovat znak \u201E%1\u201C."},
                                                     {"A file name must not contain the character \u201C%1\u201D."}};
inline constexpr MessageText kNameEmpty{
    "name.empty", {"Název souboru nesmí být prázdný."}, {"A file name must not be empty."}};
inline constexpr MessageText kNameEnd{"name.end",
                                      {"Název souboru nesmí končit mezerou ani tečkou."},
                                      {"A file name must not end with a space or a full stop."}};
inline constexpr MessageText kNameDevice{
    "name.device",
    {"Název \u201E%1\u201C má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
    {"The name \u201C%1\u201D belongs to a device in Windows, a file must not be named so."}};
inline constexpr MessageText kNameTooLong{"name.tooLong",
                                          {"Název souboru je příliš dlouhý (nejvýš 255 znaků)."},
                                          {"The file name is too long (255 characters at most)."}};

// A reason (%1) the file opened is no Access database, then what to do; the window puts its own
// advice in place of the second sentence.
inline constexpr MessageText kThenOpenAccessFile{"common.thenOpenAccessFile",
                                                 {"%1 Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
                                                 {"%1 Open an Access database file (.mdb or .accdb)."}};

}  // namespace dravelo::texts
