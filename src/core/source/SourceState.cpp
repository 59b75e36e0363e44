#include "source/SourceState.h"

#include "platform/FileSystem.h"
#include "source/MeasurementIndex.h"
#include "source/SourceDatabase.h"
#include "source/SourceMessages.h"

namespace dravelo::source::detail {

namespace {

[[noreturn]] void throwCannotFind(const std::string& path, int error) {
  if (path.empty() || isNotFound(error)) throw SourceError(cannotFindFileMessage(path));
  throw SourceError(cannotOpenFileMessage(path, error));
}

// Opens the file, with a reason the user can act on when it is refused. `stamp` is
// that of the file the reader opened.
std::unique_ptr<access::Database> openChecked(const std::string& path, FileStamp& stamp) {
  if (path.empty()) throwCannotFind(path, 0);
  FileStatus st;
  int error = 0;
  if (!pathStatus(path, st, error)) throwCannotFind(path, error);
  // A FIFO or a device is refused before it is opened: opening one may wait forever.
  if (st.kind != FileKind::Regular && st.kind != FileKind::Folder) throw SourceError(notAFileMessage(path));
  const FileHandle file = openForReading(path, error);
  if (file == kNoFile) throw SourceError(cannotOpenFileMessage(path, error));
  closeFile(file);
  std::unique_ptr<access::Database> db;
  try {
    db = access::Database::open(path);
    stamp = db->status();
  } catch (const access::AccessError& e) {
    // The reader's own sentence names the file and says what to do.
    throw SourceError(messageOf(e));
  }
  // The file format would let us read past the password; the password is respected instead.
  if (db->hasPassword()) throw SourceError(kNotAValidPassword);
  return db;
}

// How often a held source looks at its file between queries: a check costs a system call,
// and the run checks once more at its end.
constexpr std::chrono::milliseconds kHeldCheckInterval{100};

}  // namespace

SourceState::SourceState(std::string p) : path(std::move(p)) {}
SourceState::~SourceState() { dropIndex(); }

void SourceState::startIndex() {
  if (m_index || m_building.valid() || !db) return;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  try {
    // The thread reads through `db`, which stays until dropIndex has waited for it.
    m_building = std::async(std::launch::async,
                            [reader = db.get(), stop] { return MeasurementIndex::build(*reader, stop.get()); });
    m_stopBuilding = std::move(stop);
  } catch (const std::system_error&) {
    // No thread to be had: the index is built when first asked for.
  }
}

const MeasurementIndex& SourceState::measurementIndex() {
  if (m_building.valid()) {
    auto pending = std::move(m_building);
    m_stopBuilding.reset();
    m_index = pending.get();  // its failure is the query's
  }
  if (!m_index) m_index = MeasurementIndex::build(*db);
  return *m_index;
}

void SourceState::dropIndex() {
  if (m_building.valid()) {
    m_stopBuilding->store(true);
    try {
      m_building.get();
    } catch (...) {
      // Dropped unused: its failure is nobody's.
    }
    m_stopBuilding.reset();
  }
  m_index.reset();
}

void SourceState::connect() {
  FileStamp fresh;
  dropIndex();
  db = openChecked(path, fresh);
  stamp = fresh;
}

const access::Database& SourceState::current() {
  if (held) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck >= kHeldCheckInterval) {
      checkHeld();
      lastCheck = now;
    }
    return *db;
  }
  FileStamp now;
  int error = 0;
  if (!access::Database::statusOf(path, now, error)) {
    dropIndex();
    db.reset();
    throwCannotFind(path, error);
  }
  if (!db || !(now == stamp)) {
    dropIndex();
    db.reset();
    connect();
  }
  return *db;
}

void SourceState::restartPlan() {
  if (!m_index) return;
  m_index->dropAhead();
  m_index->planNext = 0;
}

void SourceState::hold() {
  current();
  heldStamp = db->status();
  held = true;
  lastCheck = std::chrono::steady_clock::now();
}

void SourceState::checkHeld() {
  if (!held) return;
  bool same = false;
  try {
    same = db->status() == heldStamp;
  } catch (const access::AccessError&) {
  }
  if (!same) throw SourceChangedError(kSourceChanged);
}

}  // namespace dravelo::source::detail
