/*
 * Keeps one open descriptor and the name it was made under. Create sets both, Write appends
 * through the descriptor, and CommitAs or Discard gives both up, after which Create can start
 * afresh. Write and CommitAs fail with EBADF while no file is open. A failed Write leaves the file
 * open and on disk for Discard to remove.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/temporary_file.h"
#include "base/windows_error.h"

// The Windows form of TemporaryFile's file calls (temporary_file_posix.cpp is the POSIX form):
// the file is a C runtime descriptor opened by its UTF-16 name, and the rename is MoveFileExW,
// which replaces an existing file as rename does on POSIX.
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
    std::filesystem::path path = folder / (".part" + std::to_string(GetCurrentProcessId()) + "-" +
                                           std::to_string(counter.fetch_add(1)));
    // _O_EXCL refuses a name that exists, such as a leftover from an earlier process with the same
    // id; the loop then tries the next counter value.
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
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
    // _write returns its count as an int, so a piece must stay below 2 GiB: 2.5 GiB goes out as 1,
    // 1 and 0.5 GiB.
    const unsigned chunk =
        bytes.size() > (1U << 30) ? (1U << 30) : static_cast<unsigned>(bytes.size());
    const int n = ::_write(fd_, bytes.data(), chunk);
    if (n < 0) {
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
  // The file is closed first because Windows refuses to move it while this descriptor is open. The
  // exchange forgets the descriptor even if closing fails, so Discard cannot close it twice.
  bool ok = ::_close(std::exchange(fd_, -1)) == 0;
  if (!ok) SetError(error, errno);
  if (ok && !MoveFileExW(path_.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    if (error != nullptr) *error = WindowsErrorText(GetLastError());
  }
  if (!ok) ::_wunlink(path_.c_str());
  path_.clear();
  return ok;
}

void TemporaryFile::Discard() {
  if (fd_ >= 0) ::_close(std::exchange(fd_, -1));
  if (!path_.empty()) ::_wunlink(path_.c_str());
  path_.clear();
}

}  // namespace corvane
