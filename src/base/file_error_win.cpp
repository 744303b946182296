#include <windows.h>

#include "base/file_error.h"
#include "base/windows_error.h"

// The Windows form of the file error classification (file_error_posix.cpp is the POSIX form):
// the C runtime's errno values, and the Windows error codes of the system's own calls.
namespace corvane {

// The C runtime has no errno values of its own beyond the common ones.
FileError ClassifyPlatformErrno(int /*error_number*/) { return FileError::kOther; }

FileError ClassifyWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return FileError::kFileMissing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      return FileError::kFolderMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileError::kNoPermission;
    case ERROR_WRITE_PROTECT:
      return FileError::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::kDiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileError::kInUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileError::kExists;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileError::kNameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return FileError::kBadName;
    case ERROR_DIR_NOT_EMPTY:
      return FileError::kFolderNotEmpty;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::kTooManyOpen;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
      return FileError::kDeviceError;
    case ERROR_NOT_SAME_DEVICE:
      return FileError::kOtherDisk;
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
      return FileError::kNetworkPath;
    default:
      return FileError::kOther;
  }
}

std::string WindowsErrorReason(unsigned long code) {
  std::string text = FileErrorText(ClassifyWindowsError(code));
  if (text.empty()) text = WindowsErrorText(code);
  return text;
}

// std::filesystem reports the system's calls in system_category, with Windows codes.
std::string ErrorCodeReason(const std::error_code& error) {
  if (error.category() == std::system_category()) {
    return WindowsErrorReason(static_cast<unsigned long>(error.value()));
  }
  return ErrnoReason(error.value());
}

}  // namespace corvane
