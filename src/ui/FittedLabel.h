#pragma once
// A label sized to its one-line text, for labels whose text always fits the window.
#include <QLabel>

namespace dravelo::ui {

inline void setFittedText(QLabel* label, const QString& text) {
  label->setWordWrap(false);
  label->setToolTip(QString());
  label->setText(text);
  label->adjustSize();
}

}  // namespace dravelo::ui
