#pragma once

// Why a file or folder call failed, worded in Chinese from one classification of the system's
// error: errno values on Linux, the C runtime's errno values and the Windows error codes on
// Windows (file_error_posix.cpp / file_error_win.cpp; windows_error.h for the Windows codes), as
// net/socket_errors.h does for connections. The seller reads "磁盘已满", not "No space left on
// device" inside a Chinese message; an error without a wording of its own keeps the system's
// text. Plain functions; safe from any thread.

#include <string>
#include <system_error>

namespace corvane {

enum class FileError {
  kOther,           // none of the below: the system's own text is shown
  kNotFound,        // the file or a folder on its path is not there (POSIX cannot tell which)
  kFileMissing,     // the file is not there
  kFolderMissing,   // a folder on the path is not there, or is no folder
  kNoPermission,    // the user may not write (or read) there
  kReadOnly,        // the disk or the file system is read-only
  kDiskFull,        // no space left, or the user's quota is used up
  kInUse,           // another program holds the file
  kExists,          // a file of that name is there already
  kNameTooLong,     // the name or the path is too long
  kBadName,         // the name holds characters the system does not allow
  kIsFolder,        // the name is a folder's, where a file was meant
  kFolderNotEmpty,  // a folder to replace or remove still holds files
  kTooManyOpen,     // the process or the system has too many files open
  kDeviceError,     // the disk could not be read or written
  kOtherDisk,       // a move from one disk to another
  kNetworkPath,     // a network location that cannot be reached
};

// The errno value's class (the C runtime's errno on Windows): the values both runtimes define
// (file_error.cpp), then ClassifyPlatformErrno.
FileError ClassifyErrno(int error_number);
// The errno values only this platform has (EDQUOT, ETXTBSY, … on Linux); kOther for the rest.
FileError ClassifyPlatformErrno(int error_number);

// The Chinese wording of the class ("磁盘已满", …); empty for kOther.
std::string FileErrorText(FileError error);

// Why the call failed, for a message: the class's wording, or the system's text for kOther.
std::string ErrnoReason(int error_number);
// The same for an error_code of std::filesystem or of the system (generic_category: errno;
// system_category: errno on POSIX, the Windows error code on Windows).
std::string ErrorCodeReason(const std::error_code& error);

}  // namespace corvane
