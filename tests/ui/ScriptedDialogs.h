#pragma once
// The dialog seam for tests: answers come from queues, and every box and dialog is recorded.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <optional>
#include <vector>

#include "DialogSeam.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dravelo::uitest {

struct TShownBox {
  QString kind;  // "Informace", "Varovani", "Dotaz", "ErrorBox", "OProgramu"
  QString caption;
  QString text;
};

class TScriptedDialogs : public ui::TDialogy {
 public:
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<bool> dotazAnswers;

  std::vector<ui::TOtevritSoubor> openRequests;
  std::vector<ui::TUlozitSoubor> saveRequests;
  std::vector<TShownBox> shown;

  // Runs while the information box is "open", e.g. to look at the window during a run.
  std::function<void(const QString&)> onInformace;

  std::optional<QString> GetOpenFileName(QWidget*, const ui::TOtevritSoubor& settings) override {
    openRequests.push_back(settings);
    if (openAnswers.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return std::nullopt;
    }
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
  }
  std::optional<QString> GetSaveFileName(QWidget*, const ui::TUlozitSoubor& settings) override {
    saveRequests.push_back(settings);
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return std::nullopt;
    }
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void Informace(const QString& text) override {
    shown.push_back({"Informace", QString(), text});
    if (onInformace) onInformace(text);
  }
  void Varovani(const QString& caption, const QString& text) override {
    shown.push_back({"Varovani", caption, text});
  }
  bool Dotaz(const QString& caption, const QString& text) override {
    shown.push_back({"Dotaz", caption, text});
    if (dotazAnswers.empty()) {
      ADD_FAILURE() << "unexpected question";
      return false;
    }
    const bool answer = dotazAnswers.front();
    dotazAnswers.pop_front();
    return answer;
  }
  void ErrorBox(const QString& text) override { shown.push_back({"ErrorBox", QString(), text}); }
  void OProgramu(const QString& text) override { shown.push_back({"OProgramu", QString(), text}); }

  std::vector<TShownBox> Of(const QString& kind) const {
    std::vector<TShownBox> result;
    for (const auto& box : shown)
      if (box.kind == kind) result.push_back(box);
    return result;
  }
};

}  // namespace dravelo::uitest
