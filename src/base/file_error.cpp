/*
 * Turns an errno value into a reason a message can show, in two steps: the number is mapped to a
 * FileError class, and the class to a fixed Chinese wording. Values the shared switch lacks go on
 * to the platform's own classifier, and a class with an empty wording falls back to the system's
 * text.
 */
#include "base/file_error.h"

#include <cerrno>

namespace corvane {

// The errno values both C runtimes (glibc's and mingw's) define.
FileError ClassifyErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return FileError::kNotFound;
    // A component used as a folder is something else, as when a.txt/b is opened and a.txt is a
    // plain file.
    case ENOTDIR:
      return FileError::kFolderMissing;
    case EACCES:
    case EPERM:
      return FileError::kNoPermission;
    case EROFS:
      return FileError::kReadOnly;
    case ENOSPC:
      return FileError::kDiskFull;
    case EBUSY:
      return FileError::kInUse;
    case EEXIST:
      return FileError::kExists;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    case EILSEQ:
      return FileError::kBadName;
    case EISDIR:
      return FileError::kIsFolder;
    case ENOTEMPTY:
      return FileError::kFolderNotEmpty;
    case EMFILE:
    case ENFILE:
      return FileError::kTooManyOpen;
    case EIO:
      return FileError::kDeviceError;
    case EXDEV:
      return FileError::kOtherDisk;
    default:
      // On Linux EDQUOT arrives here and comes back as kDiskFull; on Windows the answer is kOther.
      return ClassifyPlatformErrno(error_number);
  }
}

std::string FileErrorText(FileError error) {
  switch (error) {
    case FileError::kOther:
      // Empty is the signal on which ErrnoReason takes the system's text, so no other class may
      // return it.
      return {};
    case FileError::kNotFound:
      return "文件或文件夹不存在";
    // No errno value leads here, since ENOENT gives kNotFound; the Windows code
    // ERROR_FILE_NOT_FOUND does.
    case FileError::kFileMissing:
      return "文件不存在";
    case FileError::kFolderMissing:
      return "文件夹不存在";
    case FileError::kNoPermission:
      return "没有写入权限";
    case FileError::kReadOnly:
      return "磁盘是只读的";
    case FileError::kDiskFull:
      return "磁盘已满";
    case FileError::kInUse:
      return "文件被其他程序占用";
    case FileError::kExists:
      return "文件已存在";
    case FileError::kNameTooLong:
      return "文件名或路径太长";
    case FileError::kBadName:
      return "文件名不正确";
    case FileError::kIsFolder:
      return "这是一个文件夹";
    case FileError::kFolderNotEmpty:
      return "文件夹不是空的";
    case FileError::kTooManyOpen:
      return "打开的文件太多";
    case FileError::kDeviceError:
      return "磁盘读写出错";
    case FileError::kOtherDisk:
      return "不能移到另一个磁盘";
    case FileError::kNetworkPath:
      return "无法访问网络位置";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // when a new class has no wording.
  return {};
}

std::string ErrnoReason(int error_number) {
  std::string text = FileErrorText(ClassifyErrno(error_number));
  // EINVAL, for example, is in neither switch, so it ends up here.
  if (text.empty()) text = std::generic_category().message(error_number);
  return text;
}

}  // namespace corvane
