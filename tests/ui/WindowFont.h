#pragma once
// The window's font as its design has it, for the tests of the window and of its boxes.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontInfo>

namespace dravelo::uitest {

// Tahoma at 8 pt: the system's own on Windows; elsewhere Wine's, where it is installed.
inline void expectWindowFont(const QFont& font) {
  EXPECT_EQ(font.pointSize(), 8);
#ifdef Q_OS_WIN
  EXPECT_EQ(QFontInfo(font).family(), "Tahoma");
#else
  if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
    EXPECT_EQ(QFontInfo(font).family(), "Tahoma");
  }
#endif
}

}  // namespace dravelo::uitest
