#pragma once
// The target of one export run. The run writes a temporary file beside the target and puts it
// under the target's name only when it is finished, so that name never holds a partial export.
#include <stdexcept>
#include <string>

#include "common/Message.h"
#include "platform/FileSystem.h"
#include "platform/TargetFolder.h"
#include "source/SourceDatabase.h"

namespace dravelo::exporter {

// A target that cannot be made the run's: the message says why and what to do.
class TargetError : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  // what() is the Czech rendering; the front ends render the message in the user's language.
  explicit TargetError(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
};

class TargetFile {
 public:
  // Holds the folder of `path`, claims `path` for this run and creates its temporary file there,
  // marked as this run's, so that a second export into `path` is refused while this one runs,
  // whether or not `path` exists yet. Refuses a name the folder's disk forbids, a folder, the
  // source that `source` reads, an existing file without `replaceExisting`, and a file another
  // program holds open or locked. Removes the temporary file of this target that a killed run
  // left. Nothing under `path` is touched here. Throws TargetError.
  TargetFile(const std::string& path, bool replaceExisting, const source::SourceDatabase* source);
  // Removes the temporary file unless it was published. Only after every connection of this
  // process to it is closed.
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  const std::string& path() const { return m_path; }
  // Where the run writes, as messages show it: a hidden "….part" file beside the target.
  const std::string& writingPath() const { return m_writingPath; }
  // The path by which SQLite opens that very file (through the folder the run holds), with the
  // file layer of sqlite_own_files.
  std::string libraryPath() const;

  // Writes the temporary file's data to the disk (may take seconds on a slow medium).
  void flush() const;
  // Puts the finished, flushed file under the target's name: the checks of the constructor once
  // more, stale SQLite journals of the name removed (never the source), the permissions of a new
  // file (or of this user's file it replaces), then the rename and flushes of the folder and the
  // file. Throws TargetError; the target's name is then as it was.
  void publish();

  // The name of the temporary file for a target file name (no folder): a leading dot, the
  // start of the name, a hash of the whole name with its letter case folded and ".part"; short
  // enough for any target name.
  static std::string temporaryName(const std::string& targetName);

 private:
  void checkTarget() const;
  // Removes the temporary file of this target that a killed run left (this user's, unmarked, and
  // on a share still for minutes), or throws TargetError saying why the name is in use.
  void removeIfAbandoned() const;
  // Whether `name` in the folder is the source the run reads.
  bool isSource(const std::string& name) const;

  std::string m_path;
  std::string m_name;
  TargetFolder m_folder;
  std::string m_temporaryName;
  std::string m_writingPath;
  bool m_replaceExisting;
  bool m_published = false;
  const source::SourceDatabase* m_source;
  FileHandle m_file = kNoFile;
};

// "„path“", as messages quote a file, its control and direction characters escaped
// (utf8::visiblePath).
std::string quotedPath(const std::string& path);

}  // namespace dravelo::exporter
