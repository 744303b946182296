// The Windows error codes of the system's own file calls, worded from the same classification as
// errno values (base/windows_error.h). Windows builds only.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "base/file_error.h"
#include "base/windows_error.h"

namespace corvane {
namespace {

TEST(FileErrorWinTest, WindowsCodesAreWordedInChinese) {
  const struct {
    unsigned long code;
    FileError kind;
    const char* text;
  } kCases[] = {
      {ERROR_FILE_NOT_FOUND, FileError::kFileMissing, "文件不存在"},
      {ERROR_PATH_NOT_FOUND, FileError::kFolderMissing, "文件夹不存在"},
      {ERROR_ACCESS_DENIED, FileError::kNoPermission, "没有写入权限"},
      {ERROR_WRITE_PROTECT, FileError::kReadOnly, "磁盘是只读的"},
      {ERROR_DISK_FULL, FileError::kDiskFull, "磁盘已满"},
      {ERROR_HANDLE_DISK_FULL, FileError::kDiskFull, "磁盘已满"},
      {ERROR_SHARING_VIOLATION, FileError::kInUse, "文件被其他程序占用"},
      {ERROR_LOCK_VIOLATION, FileError::kInUse, "文件被其他程序占用"},
      {ERROR_FILE_EXISTS, FileError::kExists, "文件已存在"},
      {ERROR_ALREADY_EXISTS, FileError::kExists, "文件已存在"},
      {ERROR_FILENAME_EXCED_RANGE, FileError::kNameTooLong, "文件名或路径太长"},
      {ERROR_INVALID_NAME, FileError::kBadName, "文件名不正确"},
      {ERROR_DIR_NOT_EMPTY, FileError::kFolderNotEmpty, "文件夹不是空的"},
      {ERROR_NOT_SAME_DEVICE, FileError::kOtherDisk, "不能移到另一个磁盘"},
      {ERROR_BAD_NETPATH, FileError::kNetworkPath, "无法访问网络位置"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ClassifyWindowsError(c.code), c.kind);
    EXPECT_EQ(WindowsErrorReason(c.code), c.text);
    // std::filesystem's errors carry the same codes in system_category.
    EXPECT_EQ(ErrorCodeReason(std::error_code(static_cast<int>(c.code), std::system_category())),
              c.text);
  }
  // The rest keeps the system's own text.
  EXPECT_EQ(ClassifyWindowsError(ERROR_INVALID_FUNCTION), FileError::kOther);
  EXPECT_EQ(WindowsErrorReason(ERROR_INVALID_FUNCTION), WindowsErrorText(ERROR_INVALID_FUNCTION));
}

}  // namespace
}  // namespace corvane
