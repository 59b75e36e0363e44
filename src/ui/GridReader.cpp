/*
 * Reads a customer's rows on one long-lived worker thread and passes them to the window's thread
 * as queued calls. The window's side leaves at most one job under the mutex and wakes the worker,
 * which takes it, reuses or reopens its own connection, and posts pages or a failure. Each new
 * read or forget raises the generation; the worker compares it to stop early, and the queued calls
 * compare it again before they emit.
 */
#include "GridReader.h"

#include <QMetaObject>
#include <algorithm>
#include <new>

#include "Application.h"

namespace dravelo::ui {

GridReader::GridReader(QObject* parent) : QObject(parent), m_worker([this] { work(); }) {}

GridReader::~GridReader() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    // Makes a read in progress stop at its next row, so the join below does not wait for the whole
    // result.
    ++m_generation;
  }
  m_wake.notify_one();
  m_worker.join();
}

void GridReader::read(const QString& sourcePath, const QString& customerId) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces a job the worker has not taken yet, so of several quick reads only the newest
    // waiting one runs.
    m_job = Job{++m_generation, sourcePath.toStdString(), customerId.toStdString()};
  }
  m_reading = true;
  m_wake.notify_one();
}

void GridReader::forgetSource() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_job.reset();
    m_forget = true;
  }
  m_reading = false;
  m_wake.notify_one();
}

void GridReader::work() {
  std::unique_ptr<source::SourceDatabase> connection;
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_quit || m_forget || m_job; });
      if (m_quit) return;
      // Goes before the job: a read asked for right after a forget still finds the old connection
      // dropped, then runs on the next turn.
      if (m_forget) {
        m_forget = false;
        lock.unlock();
        connection.reset();
        continue;
      }
      job = std::move(*m_job);
      m_job.reset();
    }
    try {
      readJob(job, connection);
    } catch (const std::bad_alloc&) {
      connection.reset();
      deliverFailure(job.generation, tr("Nedostatek paměti."), true);
    } catch (const std::exception& error) {
      deliverFailure(job.generation, errorText(error), false);
    } catch (...) {
      // Nothing leaves the worker: an exception there would end the program.
      connection.reset();
      deliverFailure(job.generation, tr("Spotřebiče zákazníka se nepodařilo načíst."), false);
    }
  }
}

void GridReader::readJob(const Job& job, std::unique_ptr<source::SourceDatabase>& connection) {
  const auto abandoned = [this, &job] { return m_generation.load() != job.generation; };
  if (!connection || connection->sourcePath() != job.path) {
    connection.reset();
    connection = std::make_unique<source::SourceDatabase>();
    connection->open(job.path);
  }
  // The grid query's name appears in its error texts, which the user reads.
  source::SourceQuery query("grid", *connection);
  query.setQuery(source::QueryKind::Appliances, job.customerId);
  query.open();
  source::QueryCloser closer(query);
  auto page = std::make_shared<GridPage>();
  page->first = true;
  page->total = query.rowCount();
  for (int c = 0; c < query.fieldCount(); ++c) {
    page->columns << QString::fromStdString(query.fieldNameAt(c));
    page->types << query.fieldTypeAt(c);
  }
  const int columns = query.fieldCount();
  page->columnCount = columns;
  const int total = page->total;
  int row = 0;
  while (true) {
    // With 1200 rows the pages hold 500, 500 and 200; with none, a single empty page is both first
    // and last, so the columns still arrive and the read ends.
    const int end = std::min(row + kPageRows, total);
    for (; row < end; ++row) {
      if (abandoned()) return;
      for (int c = 0; c < columns; ++c) {
        page->text += query.textAt(row, c);
        page->ends.push_back(static_cast<std::uint32_t>(page->text.size()));
      }
    }
    page->last = row >= total;
    page->text.shrink_to_fit();
    const bool last = page->last;
    deliver(job.generation, page);
    if (last) return;
    // The page handed over now belongs to the window's thread as well, so the next rows need a new
    // one.
    page = std::make_shared<GridPage>();
    page->total = total;
    page->columnCount = columns;
  }
}

void GridReader::deliver(std::uint64_t generation, const std::shared_ptr<const GridPage>& page) {
  QMetaObject::invokeMethod(
      this,
      [this, generation, page] {
        // Catches pages queued before a newer read began.
        if (generation != m_generation.load()) return;
        if (page->last) m_reading = false;
        emit pageRead(page);
      },
      Qt::QueuedConnection);
}

void GridReader::deliverFailure(std::uint64_t generation, const QString& message, bool outOfMemory) {
  QMetaObject::invokeMethod(
      this,
      [this, generation, message, outOfMemory] {
        if (generation != m_generation.load()) return;
        m_reading = false;
        emit failed(message, outOfMemory);
      },
      Qt::QueuedConnection);
}

}  // namespace dravelo::ui
