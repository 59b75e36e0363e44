/*
 * Opens a source on a worker thread and brings the outcome back to the thread this object lives
 * in. The worker fills one OpenedSource, turning whatever is thrown into its error text, then
 * posts a queued call that joins the worker, clears m_opening and calls `done`. A second open()
 * while one is going is ignored, and its `done` is not called.
 */
#include "SourceOpener.h"

#include <QMetaObject>
#include <new>
#include <string_view>

#include "Application.h"
#include "common/CommonMessages.h"

namespace dravelo::ui {

SourceOpener::~SourceOpener() {
  if (m_worker.joinable()) m_worker.join();
}

void SourceOpener::open(const QString& path, Done done) {
  if (m_opening) return;
  if (m_worker.joinable()) m_worker.join();
  m_opening = true;
  m_worker = std::thread([this, file = path.toStdString(), done = std::move(done)] {
    auto result = std::make_shared<OpenedSource>();
    const auto fail = [&result](const QString& message, bool outOfMemory) {
      result->error = message;
      result->outOfMemory = outOfMemory;
    };
    try {
      auto connection = std::make_unique<source::SourceDatabase>();
      connection->open(file);
      // Handed over before the list is read: if listCustomers throws, the caller still gets the
      // connection, with `listed` false.
      result->connection = std::move(connection);
      result->customers = source::listCustomers(*result->connection);
      result->listed = true;
      result->lockFile = result->connection->lockFileHeldElsewhere();
    } catch (const std::bad_alloc&) {
      fail(tr("Nedostatek paměti."), true);
    } catch (const std::exception& error) {
      fail(errorText(error), false);
      const Message reason = messageOf(error);
      if (reason.text != nullptr && std::string_view(reason.text->id) == texts::kThenOpenAccessFile.id &&
          !reason.args.empty())
        result->reasonBeforeAdvice = shownText(reason.args.front(), shownLanguage());
    } catch (...) {
      // Nothing leaves the worker: an exception there would end the program.
      fail(tr("Soubor se nepodařilo přečíst."), false);
    }
    QMetaObject::invokeMethod(
        this,
        [this, result, done] {
          if (m_worker.joinable()) m_worker.join();
          // Cleared before `done`, so that `done` may itself call open().
          m_opening = false;
          done(*result);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace dravelo::ui
