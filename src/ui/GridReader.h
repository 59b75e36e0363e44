#pragma once
// The chosen customer's appliances read beside the window: a worker thread with a connection of
// its own to the source file reads the rows into their text forms and hands them over in pages,
// the first at once. A newer read abandons an older one; the older one's pages never arrive.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "source/SourceDatabase.h"

namespace dravelo::ui {

// Up to kPageRows rows of the result, their cells' text forms in UTF-8 back to back: the
// grid keeps only these, and makes a cell's text when a view asks for it.
struct GridPage {
  bool first = false;  // carries the columns and the number of rows in all
  bool last = false;
  QStringList columns;
  QList<source::FieldType> types;
  int total = 0;
  int columnCount = 0;
  std::string text;
  std::vector<std::uint32_t> ends;  // each cell's end in `text`, row by row

  int rowCount() const { return columnCount == 0 ? 0 : static_cast<int>(ends.size()) / columnCount; }
  QString cell(int row, int column) const {
    const std::size_t at =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount) + static_cast<std::size_t>(column);
    const std::uint32_t begin = at == 0 ? 0 : ends[at - 1];
    return QString::fromUtf8(text.data() + begin, static_cast<qsizetype>(ends[at] - begin));
  }
};

class GridReader : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageRows = 500;

  explicit GridReader(QObject* parent = nullptr);
  // Abandons a read going and waits for the worker.
  ~GridReader() override;

  // Reads the appliances of `customerId` of the file at `sourcePath`.
  void read(const QString& sourcePath, const QString& customerId);
  // Abandons a read going; the worker lets go of the file (another may be opened under its name).
  void forgetSource();
  bool isReading() const { return m_reading; }

 signals:
  // On the window's thread, of the newest read only.
  void pageRead(const std::shared_ptr<const dravelo::ui::GridPage>& page);
  // The newest read failed; `outOfMemory` when memory ran out.
  void failed(const QString& message, bool outOfMemory);

 private:
  struct Job {
    std::uint64_t generation;
    std::string path;
    std::string customerId;
  };
  void work();
  void readJob(const Job& job, std::unique_ptr<source::SourceDatabase>& connection);
  void deliver(std::uint64_t generation, const std::shared_ptr<const GridPage>& page);
  void deliverFailure(std::uint64_t generation, const QString& message, bool outOfMemory);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Job> m_job;
  bool m_forget = false;
  bool m_quit = false;
  std::atomic<std::uint64_t> m_generation{0};  // the newest read's; the worker abandons older ones
  bool m_reading = false;                      // the window's thread's view
  std::thread m_worker;
};

}  // namespace dravelo::ui
