#include "base/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/files.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The errno values of file calls, as the C runtime of either platform gives them, and the words
// a seller reads for each.
TEST(FileErrorTest, ErrnoValuesAreWordedInChinese) {
  const struct {
    int error_number;
    FileError kind;
    const char* text;
  } kCases[] = {
      {ENOENT, FileError::kNotFound, "文件或文件夹不存在"},
      {ENOTDIR, FileError::kFolderMissing, "文件夹不存在"},
      {EACCES, FileError::kNoPermission, "没有写入权限"},
      {EPERM, FileError::kNoPermission, "没有写入权限"},
      {EROFS, FileError::kReadOnly, "磁盘是只读的"},
      {ENOSPC, FileError::kDiskFull, "磁盘已满"},
      {EBUSY, FileError::kInUse, "文件被其他程序占用"},
      {EEXIST, FileError::kExists, "文件已存在"},
      {ENAMETOOLONG, FileError::kNameTooLong, "文件名或路径太长"},
      {EILSEQ, FileError::kBadName, "文件名不正确"},
      {EISDIR, FileError::kIsFolder, "这是一个文件夹"},
      {ENOTEMPTY, FileError::kFolderNotEmpty, "文件夹不是空的"},
      {EMFILE, FileError::kTooManyOpen, "打开的文件太多"},
      {EIO, FileError::kDeviceError, "磁盘读写出错"},
      {EXDEV, FileError::kOtherDisk, "不能移到另一个磁盘"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error_number);
    EXPECT_EQ(ClassifyErrno(c.error_number), c.kind);
    EXPECT_EQ(ErrnoReason(c.error_number), c.text);
    EXPECT_EQ(ErrorCodeReason(std::make_error_code(static_cast<std::errc>(c.error_number))),
              c.text);
  }
  // The rest keeps the system's own text.
  EXPECT_EQ(ClassifyErrno(EDOM), FileError::kOther);
  EXPECT_EQ(ErrnoReason(EDOM), std::generic_category().message(EDOM));
  EXPECT_FALSE(ErrnoReason(EDOM).empty());
}

// The real calls word their failures from the same classification: a write into a folder that is
// not there, a folder where the file should be.
TEST(FileErrorTest, FailedFileCallsGiveTheChineseReason) {
  testing_support::ScratchFolder scratch{"corvane-file-error"};
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(scratch.path() / "gone" / "a.csv", "x", &error));
  EXPECT_NE(error.find("文件夹不存在"), std::string::npos) << error;
  fs::create_directories(scratch.path() / "folder.csv" / "inside");
  error.clear();
  EXPECT_FALSE(MakeFolder(scratch.path() / "gone" / "deeper", &error));
  EXPECT_NE(error.find("文件夹不存在"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(RemoveFile(scratch.path() / "folder.csv", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane
