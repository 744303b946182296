#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/files.h"
#include "base/write_through.h"

// The POSIX form of the writing half of base/files (files_win.cpp is the Windows form).
namespace corvane {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string ErrnoText(int err) { return std::strerror(err); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteThroughTemporary(const std::filesystem::path& path, std::string_view bytes, bool durable,
                           std::string* error) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, ErrnoText(errno));
    return false;
  }
  // Keep the permissions of the file being replaced.
  struct stat old_stat;
  if (::stat(path.c_str(), &old_stat) == 0) ::fchmod(fd, old_stat.st_mode & 07777);

  bool ok = WriteAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, ErrnoText(err));
  }
  return ok;
}

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  int err = errno;
  std::error_code ec;
  if (err == EEXIST && std::filesystem::is_directory(path, ec)) return true;
  SetError(error, ErrnoText(err));
  return false;
}

bool SyncFileData(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0 || ::fdatasync(::fileno(file)) != 0) {
    SetError(error, ErrnoText(errno));
    return false;
  }
  return true;
}

}  // namespace corvane
