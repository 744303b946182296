/*
 * Implements the TemporaryFile steps directly on POSIX calls, reporting errno as text. Create
 * claims an unused name, Write appends, and CommitAs or Discard ends the file and leaves the
 * object empty. An fd_ of -1 marks an object with nothing open, which Write and CommitAs refuse
 * with EBADF.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/temporary_file.h"

// The POSIX form of TemporaryFile's file calls (temporary_file_win.cpp is the Windows form).
namespace corvane {
namespace {

void SetError(std::string* error, int err) {
  if (error != nullptr) *error = std::strerror(err);
}

}  // namespace

bool TemporaryFile::Create(const std::filesystem::path& folder, std::string* error) {
  Discard();
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // With process number 812 and the counter at 3 the name is ".part812-3"; if that is taken, the
    // next try is ".part812-4".
    std::filesystem::path path = folder / (".part" + std::to_string(::getpid()) + "-" +
                                           std::to_string(counter.fetch_add(1)));
    // O_EXCL makes the check and the creation one step, so two writers cannot get the same file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      fd_ = fd;
      path_ = std::move(path);
      return true;
    }
    if (errno != EEXIST) {
      SetError(error, errno);
      return false;
    }
  }
  SetError(error, EEXIST);
  return false;
}

bool TemporaryFile::Write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TemporaryFile::CommitAs(const std::filesystem::path& path, std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  int err = 0;
  if (::close(std::exchange(fd_, -1)) != 0) err = errno;
  // Runs only after a clean close, so err keeps the first failure, and the later unlink cannot
  // overwrite it.
  if (err == 0 && ::rename(path_.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(path_.c_str());
    SetError(error, err);
  }
  path_.clear();
  return err == 0;
}

void TemporaryFile::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // path_ is cleared after a commit, so a renamed file is not removed here.
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace corvane
