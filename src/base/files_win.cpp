#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/windows_error.h"
#include "base/write_through.h"

// The Windows form of the writing half of base/files (files_posix.cpp is the POSIX form). Paths
// reach the system as UTF-16, so Chinese folder and file names work.
namespace corvane {
namespace {

void SetError(std::string* error, DWORD code) {
  if (error) *error = WindowsErrorText(code);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1U << 30) ? (1U << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool WriteThroughTemporary(const std::filesystem::path& path, std::string_view bytes, bool durable,
                           std::string* error) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);

  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, GetLastError());
    return false;
  }
  bool ok = WriteAll(file, bytes) && (!durable || FlushFileBuffers(file));
  DWORD err = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    err = GetLastError();
  }
  const DWORD move_flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  if (ok && !MoveFileExW(temp.c_str(), path.c_str(), move_flags)) {
    ok = false;
    err = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    SetError(error, err);
  }
  return ok;
}

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD err = GetLastError();
  std::error_code ec;
  if (err == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(path, ec)) return true;
  SetError(error, err);
  return false;
}

bool SyncFileData(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))))) {
    SetError(error, GetLastError());
    return false;
  }
  return true;
}

}  // namespace corvane
