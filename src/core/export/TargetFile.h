#pragma once
// The target file of one export run, the run's alone from its creation to its close.
#include <stdexcept>
#include <string>

#include "source/AdoData.h"

namespace dravelo::exporter {

// A target that cannot be made the run's: the message says why and what to do.
class ETargetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTargetFile {
 public:
  // Creates `path` as a new, empty file and marks it as in use by this run, so that a second
  // export into it is refused. An existing file is deleted first, and only when
  // `replaceExisting` is set, when it is not the source that `source` reads, and when no other
  // program holds it open or locked; nothing is deleted otherwise. Throws ETargetError.
  TTargetFile(const std::string& path, bool replaceExisting, const source::TADOConnection* source);
  // Releases the mark. Only after every connection of this process to the file is closed:
  // closing a descriptor drops the process's locks on the file, SQLite's among them.
  ~TTargetFile();
  TTargetFile(const TTargetFile&) = delete;
  TTargetFile& operator=(const TTargetFile&) = delete;

  // Throws ETargetError when the path no longer names the file the run created (it was deleted
  // or replaced meanwhile): what the run wrote is not where the user will look for it.
  void CheckInPlace() const;
  // Removes the file again while it is still the empty one the run created under its name.
  void DiscardIfEmpty() const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Whether another process holds `path` open or a lock on it (a reader of the file, a second
// export). Only processes this user may look at are seen.
bool InUseElsewhere(const std::string& path);

}  // namespace dravelo::exporter
