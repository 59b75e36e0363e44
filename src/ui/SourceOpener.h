#pragma once
// A source file opened beside the window: a worker opens it, reads its catalog and its customer
// list, and hands the connection over to the window's thread, which never waits for the disk.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "source/Customers.h"
#include "source/SourceDatabase.h"

namespace dravelo::ui {

struct OpenedSource {
  // Null when the file could not be opened; `error` says why.
  std::unique_ptr<source::SourceDatabase> connection;
  // False when the file opened but its customer list could not be read; `error` says why.
  bool listed = false;
  std::vector<source::Customer> customers;
  std::string lockFile;  // the lock file another program holds, "" when none
  QString error;
  // When the reader's reason ends with its advice to open an Access file: the reason without
  // that advice (the window gives its own); null otherwise.
  QString reasonBeforeAdvice;
  bool outOfMemory = false;
};

class SourceOpener : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(OpenedSource&)>;
  explicit SourceOpener(QObject* parent = nullptr) : QObject(parent) {}
  // Waits for an open going: a file cannot be let go of halfway through its catalog.
  ~SourceOpener() override;

  // Opens `path`; `done` runs on the window's thread with what came of it. One at a time.
  void open(const QString& path, Done done);
  bool isOpening() const { return m_opening; }

 private:
  bool m_opening = false;
  std::thread m_worker;
};

}  // namespace dravelo::ui
