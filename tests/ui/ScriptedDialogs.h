#pragma once
// The dialogs for tests: answers come from queues, and every box and dialog is recorded.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "Dialogs.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dravelo::uitest {

struct ShownBox {
  QString kind;  // "information", "warning", "question", "errorBox", "about"
  QString caption;
  QString text;
};

// GCC 12 takes the answers' copied optional<QString> for uninitialised where it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
class ScriptedDialogs : public ui::Dialogs {
 public:
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<bool> questionAnswers;

  std::vector<ui::OpenDialogSettings> openRequests;
  std::vector<ui::SaveDialogSettings> saveRequests;
  std::vector<ShownBox> shown;
  std::vector<QString> openedFolders;  // asked of the file manager
  bool folderOpens = true;             // the file manager's answer

  // Runs while the information box is "open", e.g. to look at the window during a run.
  std::function<void(const QString&)> onInformation;

  std::optional<QString> getOpenFileName(QWidget*, const ui::OpenDialogSettings& settings) override {
    openRequests.push_back(settings);
    if (openAnswers.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return std::nullopt;
    }
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
  }
  std::optional<QString> getSaveFileName(QWidget*, const ui::SaveDialogSettings& settings) override {
    saveRequests.push_back(settings);
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return std::nullopt;
    }
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void information(const QString& text) override {
    shown.push_back({"information", QString(), text});
    if (onInformation) onInformation(text);
  }
  void warning(const QString& caption, const QString& text) override { shown.push_back({"warning", caption, text}); }
  bool question(const QString& caption, const QString& text) override {
    shown.push_back({"question", caption, text});
    if (questionAnswers.empty()) {
      ADD_FAILURE() << "unexpected question";
      return false;
    }
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
  }
  void errorBox(const QString& text) override { shown.push_back({"errorBox", QString(), text}); }
  void about(const QString& text) override { shown.push_back({"about", QString(), text}); }
  bool openFolder(const QString& folder, const QString&) override {
    openedFolders.push_back(folder);
    return folderOpens;
  }

  std::vector<ShownBox> shownOf(const QString& kind) const {
    std::vector<ShownBox> result;
    for (const auto& box : shown)
      if (box.kind == kind) result.push_back(box);
    return result;
  }
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace dravelo::uitest
