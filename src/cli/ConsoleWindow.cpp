#include "ConsoleWindow.h"

#include <cstdio>

namespace dravelo::cli {

TConsoleWindow::TConsoleWindow(bool showProgress) : show_(showProgress) {}

TConsoleWindow::~TConsoleWindow() { Clear(); }

void TConsoleWindow::SetStatusText(const std::string& text) {
  status_ = text;
  Draw();
}

void TConsoleWindow::SetProgressVisible(bool visible) {
  visible_ = visible;
  if (!visible) Clear();
}

void TConsoleWindow::SetProgressMax(int maximum) { maximum_ = maximum; }

void TConsoleWindow::SetProgressPosition(int position) { position_ = position; }

void TConsoleWindow::Draw() {
  if (!show_ || !visible_ || status_.empty()) return;
  int percent = maximum_ <= 0 ? 100 : static_cast<int>(100LL * position_ / maximum_);
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::string line = status_ + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                     std::to_string(percent) + " %";
  if (line == last_) return;  // redraw only what changed
  last_ = line;
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TConsoleWindow::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
  last_.clear();
}

}  // namespace dravelo::cli
