#pragma once
// The target of one export run. The run writes a temporary file beside the target and puts it
// under the target's name only when it is finished, so that name never holds a partial export.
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
  // Claims `path` for this run and creates its temporary file (WritingPath) in the same folder,
  // marked as this run's, so that a second export into `path` is refused while this one runs,
  // whether or not `path` exists yet. Refuses a folder, the source that `source` reads, an
  // existing file without `replaceExisting`, and a file another program holds open or locked.
  // Removes the temporary files of runs that ended without removing theirs (killed). Nothing
  // under `path` is touched here. Throws ETargetError.
  TTargetFile(const std::string& path, bool replaceExisting, const source::TADOConnection* source);
  // Removes the temporary file unless it was published. Only after every connection of this
  // process to it is closed.
  ~TTargetFile();
  TTargetFile(const TTargetFile&) = delete;
  TTargetFile& operator=(const TTargetFile&) = delete;

  const std::string& Path() const { return path_; }
  // Where the run writes: a hidden "….part" file beside the target.
  const std::string& WritingPath() const { return writingPath_; }

  // Writes the temporary file's data to the disk (may take seconds on a slow medium).
  void Flush() const;
  // Puts the finished, flushed file under the target's name: the checks of the constructor once
  // more, stale SQLite journals of the name removed, the permissions of a new file (or of the
  // file it replaces), then rename() and a flush of the folder. Throws ETargetError; the target's
  // name is then as it was.
  void Publish();

  // The name of the temporary file for a target file name (no folder): a leading dot, the
  // start of the name, a hash of the whole name and ".part"; short enough for any target name.
  static std::string TemporaryName(const std::string& targetName);

 private:
  void CheckTarget() const;

  std::string path_;
  std::string writingPath_;
  bool replaceExisting_;
  bool published_ = false;
  const source::TADOConnection* source_;
  int fd_ = -1;
};

// "„path“", as messages quote a file.
std::string QuotedPath(const std::string& path);

}  // namespace dravelo::exporter
