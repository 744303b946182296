#pragma once

// UnfinishedJobPaths remembers where the unfinished copy jobs are, so that start-up offers each
// of them wherever its package was, not only those in the package folder. It is a small file
// beside options.ini ("unfinished_jobs.txt": UTF-8, one absolute package path a line), replaced
// atomically on every change. A job adds its package once its journal is open and forgets it
// once the journal is removed (the package was written, nothing was copied, or the seller
// abandoned the job); a job stopped without a package, or killed, stays remembered.
// Safe from any thread: changes are serialized within the process and each one reads the file
// anew, so a change another program made meanwhile is kept (two programs changing it in the same
// instant may lose one change; the package folder is still searched, and a path that is no longer
// unfinished is dropped at the next start).

#include <filesystem>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace corvane {

class UnfinishedJobPaths {
 public:
  // The file name beside options.ini.
  static constexpr char kFileName[] = "unfinished_jobs.txt";

  explicit UnfinishedJobPaths(std::filesystem::path file);
  UnfinishedJobPaths(const UnfinishedJobPaths&) = delete;
  UnfinishedJobPaths& operator=(const UnfinishedJobPaths&) = delete;

  struct Contents {
    std::vector<std::string> paths;  // in the file's order, each once
    // One line per unusable line ("第 N 行：reason": not UTF-8 text, not an absolute path, a
    // control character); such lines are ignored and left out of the next write. Blank lines are
    // no problem. A file that cannot be read is one problem.
    std::vector<std::string> problems;
    bool unreadable = false;  // the file exists and cannot be read: it is never replaced
  };
  // The remembered paths; a missing file remembers none.
  Contents Read() const;

  // Remembers the package path (already remembered: nothing to write). False with *error (the
  // system's reason) when the file could not be written, or could not be read (it is then left
  // as it is).
  bool Add(const std::string& package_path, std::string* error);
  // Forgets the package path (not remembered: nothing to write). False with *error when the file
  // could not be read or written.
  bool Forget(const std::string& package_path, std::string* error);

  const std::filesystem::path& file() const { return file_; }

 private:
  Contents ReadLocked() const;
  bool WriteLocked(const std::vector<std::string>& paths, std::string* error) const;

  const std::filesystem::path file_;
  mutable Mutex mutex_;  // serializes reading and replacing the file
};

}  // namespace corvane
