#include <cerrno>

#include "base/file_error.h"

// The POSIX form of the file error classification (file_error_win.cpp is the Windows form).
namespace corvane {

FileError ClassifyPlatformErrno(int error_number) {
  switch (error_number) {
    case EDQUOT:
      return FileError::kDiskFull;
    case ETXTBSY:
    case EWOULDBLOCK:
      return FileError::kInUse;
    case EHOSTDOWN:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
      return FileError::kNetworkPath;
    default:
      return FileError::kOther;
  }
}

// Both categories hold errno values here.
std::string ErrorCodeReason(const std::error_code& error) { return ErrnoReason(error.value()); }

}  // namespace corvane
