#pragma once
// The characters of a single-byte code page (Access 97 text), from the system's converters:
// iconv on Linux, MultiByteToWideChar on Windows.

namespace dravelo {

// Fills `chars` with the UTF-16 character of every byte of `codePage` (a Windows or DOS code page
// number); a byte the code page leaves undefined gives U+FFFD. False when the system does not
// know the code page.
bool loadSingleByteCodePage(int codePage, char16_t (&chars)[256]);

}  // namespace dravelo
