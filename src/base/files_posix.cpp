/*
 * Wraps the POSIX calls that the portable file functions are built on, working on plain
 * descriptors and turning errno into a CallError with a kind and a readable text. A replacement
 * runs through them in order: CreateNew, KeepPermissions, WriteAll, Sync if it must be durable,
 * Close, then RenameReplacing. The functions after the inner namespace stand alone and report
 * through an optional string instead.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_calls.h"
#include "base/file_error.h"
#include "base/files.h"

// The POSIX form of base's file calls (files_win.cpp is the Windows form).
namespace corvane {
namespace file_calls {
namespace {

// Returns false in every case, so a caller can write "call succeeded || Fail(error, errno)" and
// fill in the error only on failure.
bool Fail(CallError* error, int err) {
  error->kind = err == EEXIST        ? CallError::Kind::kExists
                : err == EWOULDBLOCK ? CallError::Kind::kBusy
                                     : CallError::Kind::kOther;
  error->text = ErrnoReason(err);
  return false;
}

int OpenWith(const std::filesystem::path& path, int flags, CallError* error) {
  // The mode counts only when O_CREAT makes a file, and the umask still narrows it; O_CLOEXEC
  // keeps the descriptor out of programs started by exec.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail(error, errno);
  return fd;
}

}  // namespace

int CreateNew(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, O_WRONLY | O_CREAT | O_EXCL, error);
}

int OpenOrCreate(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, O_RDWR | O_CREAT, error);
}

int OpenForReading(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, O_RDONLY, error);
}

long long ReadSome(int fd, char* buffer, size_t size, CallError* error) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      Fail(error, errno);
      return -1;
    }
  }
}

void KeepPermissions(int fd, const std::filesystem::path& replaced) {
  struct stat old_stat;
  // Without this, replacing a 0600 file would leave it with the fresh file's wider mode. When
  // nothing is being replaced, stat fails and the creation mode stays.
  if (::stat(replaced.c_str(), &old_stat) == 0) ::fchmod(fd, old_stat.st_mode & 07777);
}

bool WriteAll(int fd, std::string_view bytes, CallError* error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, errno);
    }
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Sync(int fd, CallError* error) { return ::fsync(fd) == 0 || Fail(error, errno); }

bool Close(int fd, CallError* error) { return ::close(fd) == 0 || Fail(error, errno); }

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool /*write_through*/, CallError* error) {
  return ::rename(from.c_str(), to.c_str()) == 0 || Fail(error, errno);
}

// POSIX lets a file be renamed over or removed whoever has it open: nothing to wait for.
bool Remove(const std::filesystem::path& path, CallError* error) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail(error, errno);
}

bool TryLockExclusive(int fd, CallError* error) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || Fail(error, errno);
}

// Compares device and inode, not names: after another file is renamed over the path, a descriptor
// opened earlier still refers to the old inode and this gives false.
bool IsFileAtPath(int fd, const std::filesystem::path& path) {
  struct stat open_file;
  struct stat at_path;
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &at_path) == 0 &&
         open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(::getpid()); }

}  // namespace file_calls

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  // Saved at once, since is_directory makes system calls that may change errno. EEXIST also comes
  // back for a plain file, hence the check.
  const int err = errno;
  std::error_code ec;
  if (err == EEXIST && std::filesystem::is_directory(path, ec)) return true;
  if (error != nullptr) *error = ErrnoReason(err);
  return false;
}

bool SyncFileData(std::FILE* file, std::string* error) {
  // fflush must come first: fdatasync sees only what has left the stream's own buffer.
  if (std::fflush(file) != 0 || ::fdatasync(::fileno(file)) != 0) {
    if (error != nullptr) *error = ErrnoReason(errno);
    return false;
  }
  return true;
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr && error != nullptr) *error = ErrnoReason(errno);
  return file;
}

std::optional<std::string> PathForCLibraries(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace corvane
