#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/files.h"
#include "support/permissions.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// GBK bytes of the Chinese texts used below.
constexpr std::string_view kGbkZhen = "\xD5\xE6";              // 真
constexpr std::string_view kGbkSettings = "\xC9\xE8\xD6\xC3";  // 设置
constexpr std::string_view kGbkPath = "\xC2\xB7\xBE\xB6";      // 路径

// Every "\n" of the text written with the given line end.
std::string WithLineEnd(std::string_view text, std::string_view line_end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out.append(line_end);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_ / "options.ini"; }
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

  // Binary mode keeps line ends as given, so the byte comparisons also hold where text mode
  // translates them; trunc drops the content of the previous table row, which used the same file.
  void WriteRaw(std::string_view bytes) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // An unreadable file yields a marker that no expected content equals, so the comparison fails
  // with a readable message instead of an exception.
  std::string RawBytes() { return ReadWholeFile(file_).value_or("<missing>"); }

  // True when this process can still create files in a folder whose write permission was
  // removed (root can).

  testing_support::ScratchFolder scratch_{"corvane-ini"};
  const fs::path dir_ = scratch_.path();
  fs::path file_;
};

TEST_F(IniFileTest, ReadsFollowProfileFileRules) {
  struct Case {
    const char* what;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
  };
  // A lookup uses the first section of a name and the first key in it, and does not go on to later
  // duplicates. With k=1 in [a] and j=3 only in a second [A], asking for a/k gives 1, but a/j
  // gives the default.
  const Case cases[] = {
      {"names ignore ASCII case", "[Settings]\r\nDL_PIC=1\r\n", "sETTINGS", "dl_pic", "1"},
      {"blanks around names and value", "  [ Settings ]  \n\t Key \t=\t v a \t\n", "settings",
       "key", "v a"},
      {"first of duplicate sections", "[a]\nk=1\n[b]\nk=x\n[A]\nk=2\nj=3\n", "a", "k", "1"},
      {"key only in a later duplicate section", "[a]\nk=1\n[A]\nj=3\n", "a", "j", "<default>"},
      {"first of duplicate keys", "[a]\nk=1\nK=2\n", "a", "k", "1"},
      {"section ends at the next section", "[a]\n[b]\nk=1\n", "a", "k", "<default>"},
      {"lines before the first section", "k=1\n[a]\nx=2\n", "a", "k", "<default>"},
      {"comment line", "[a]\n;k=1\n k=2\n", "a", "k", "2"},
      {"line without equals sign", "[a]\nk\n", "a", "k", "<default>"},
      {"empty value", "[a]\nk=\n", "a", "k", ""},
      {"equals sign inside the value", "[a]\nk=x=y\n", "a", "k", "x=y"},
      {"double quotes", "[a]\nk= \"  quoted \" \n", "a", "k", "  quoted "},
      {"single quotes", "[a]\nk='single'\n", "a", "k", "single"},
      {"unmatched quotes stay", "[a]\nk=\"mixed'\n", "a", "k", "\"mixed'"},
      {"a lone quote stays", "[a]\nk=\"\n", "a", "k", "\""},
      {"missing section", "[a]\nk=1\n", "b", "k", "<default>"},
      {"file without final line end", "[a]\r\nk=1", "a", "k", "1"},
      {"section header with trailing text", "[a] ; note\nk=1\n", "a", "k", "1"},
      {"GBK value", "[a]\nk=" + std::string(kGbkZhen) + "\n", "a", "k", "真"},
      {"GBK names", "[" + std::string(kGbkSettings) + "]\n" + std::string(kGbkPath) + "=1\n",
       "设置", "路径", "1"},
      // 丄 is 81 41 and 乤 is 81 61 in GBK: their second bytes are "A" and "a".
      {"second byte of a GBK character is not folded", "[\x81\x41]\nk=1\n[\x81\x61]\nk=2\n", "乤",
       "k", "2"},
      // 乚 is 81 5D in GBK: its second byte is "]".
      {"bracket as second byte of a GBK character", "[\x81\x5D]\nk=1\n", "乚", "k", "1"},
      {"UTF-8 file with byte order mark", "\xEF\xBB\xBF[a]\r\nk=真\r\n", "a", "k", "真"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw(c.file);
    // The default differs from the empty string, so a key with an empty value can be told from a
    // missing one.
    EXPECT_EQ(IniFile(file_).ReadString(c.section, c.key, "<default>"), c.expected);
  }
}

TEST_F(IniFileTest, MissingFileReadsAsTheDefault) {
  const IniFile ini(dir_ / "none.ini");
  EXPECT_EQ(ini.ReadString("a", "k", "fallback"), "fallback");
  EXPECT_EQ(ini.ReadString("a", "k"), "");
}

TEST_F(IniFileTest, LongValuesAreCutAtTheLimitOnACharacterBoundary) {
  struct Case {
    const char* what;
    std::string value_gbk;
    size_t limit;
    std::string expected;
  };
  const std::string zhen(kGbkZhen);
  // The limit counts bytes as stored in the file, not in the UTF-8 result: 真 takes two bytes in
  // GBK, so it fits a limit of 2. After 10238 letters it would need bytes 10239 and 10240, one
  // past the limit, and is dropped whole; after 10237 it ends exactly at the limit and stays.
  const Case cases[] = {
      {"character straddles the default limit", std::string(10238, 'a') + zhen + "b", 10239,
       std::string(10238, 'a')},
      {"character ends at the default limit", std::string(10237, 'a') + zhen + "b", 10239,
       std::string(10237, 'a') + "真"},
      {"ASCII beyond the default limit", std::string(10240, 'a'), 10239, std::string(10239, 'a')},
      {"small limit inside a character", zhen + zhen, 3, "真"},
      {"limit zero", "abc", 0, ""},
      {"quotes are removed before cutting", "\"" + zhen + "\"", 2, "真"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw("[a]\nk=" + c.value_gbk + "\n");
    EXPECT_EQ(IniFile(file_).ReadString("a", "k", "", c.limit), c.expected);
  }
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepTheLineEndStyle) {
  const std::string original =
      "; preamble\n"
      "top=1\n"
      "\n"
      "[Settings]\n"
      "  Path = C:\\out\\a.csv  \n"
      "; settings comment\n"
      "\n"
      "[Other]\n"
      "x=1\n"
      "[settings]\n"
      "Late=1\n";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  };
  // A found key is rewritten as name=value with the file's spelling of the name, so PATH yields a
  // line starting with Path= and the blanks around it go. Late stands only in the second
  // [settings], so it counts as new: Late=2 goes into the first one, after the comment and before
  // the blank line, and the old Late=1 stays.
  const Case cases[] = {
      {"existing key keeps its spelling", "settings", "PATH", "D:\\b.csv",
       "; preamble\ntop=1\n\n[Settings]\nPath=D:\\b.csv\n; settings comment\n\n"
       "[Other]\nx=1\n[settings]\nLate=1\n"},
      {"new key after the last non-blank line of the first section", "SETTINGS", "Late", "2",
       "; preamble\ntop=1\n\n[Settings]\n  Path = C:\\out\\a.csv  \n; settings comment\nLate=2\n"
       "\n[Other]\nx=1\n[settings]\nLate=1\n"},
      {"new key in a section followed by another", "other", "y", "2",
       "; preamble\ntop=1\n\n[Settings]\n  Path = C:\\out\\a.csv  \n; settings comment\n\n"
       "[Other]\nx=1\ny=2\n[settings]\nLate=1\n"},
      {"new section at the end", "New", "k", "v",
       "; preamble\ntop=1\n\n[Settings]\n  Path = C:\\out\\a.csv  \n; settings comment\n\n"
       "[Other]\nx=1\n[settings]\nLate=1\n[New]\nk=v\n"},
  };
  for (const char* line_end : {"\r\n", "\n"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (line_end[0] == '\r' ? " (CRLF)" : " (LF)"));
      WriteRaw(WithLineEnd(original, line_end));
      IniFile ini(file_);
      std::string error;
      ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value, &error)) << error;
      EXPECT_EQ(RawBytes(), WithLineEnd(c.expected, line_end));
      // Reads through the same object, so a write has to be visible without constructing a new
      // IniFile.
      EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
    }
  }
}

TEST_F(IniFileTest, WriteToAFileWithoutFinalLineEndAddsOne) {
  struct Case {
    const char* file;
    const char* section;
    const char* expected;
  };
  // New lines follow the line end the file already uses; [a] alone and the empty file have none to
  // follow and get CRLF. The unfinished last line has to be closed before anything is added, or
  // k=1 and j=2 would run together as k=1j=2.
  const Case cases[] = {
      {"[a]\r\nk=1", "a", "[a]\r\nk=1\r\nj=2\r\n"},
      {"[a]\r\nk=1", "b", "[a]\r\nk=1\r\n[b]\r\nj=2\r\n"},
      {"[a]", "a", "[a]\r\nj=2\r\n"},
      {"[a]\nk=1", "b", "[a]\nk=1\n[b]\nj=2\n"},
      {"", "a", "[a]\r\nj=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteRaw(c.file);
    ASSERT_TRUE(IniFile(file_).WriteString(c.section, "j", "2"));
    EXPECT_EQ(RawBytes(), c.expected);
  }
}

TEST_F(IniFileTest, WriteCreatesAMissingFileWithCrlfLines) {
  IniFile ini(file_);
  ASSERT_TRUE(ini.WriteString("Settings", "DL_PIC", "1"));
  ASSERT_TRUE(ini.WriteString("Settings", "taobao_only", "0"));
  EXPECT_EQ(RawBytes(), "[Settings]\r\nDL_PIC=1\r\ntaobao_only=0\r\n");
}

TEST_F(IniFileTest, ChineseNamesAndValuesAreStoredAsGbk) {
  IniFile ini(file_);
  ASSERT_TRUE(ini.WriteString("设置", "路径", "真"));
  // The bytes are checked as well as the value, since reading back would also succeed if both
  // directions agreed on some other encoding.
  EXPECT_EQ(RawBytes(), "[" + std::string(kGbkSettings) + "]\r\n" + std::string(kGbkPath) + "=" +
                            std::string(kGbkZhen) + "\r\n");
  EXPECT_EQ(ini.ReadString("设置", "路径"), "真");
}

TEST_F(IniFileTest, FileWithUtf8ByteOrderMarkStaysUtf8) {
  WriteRaw("\xEF\xBB\xBF[a]\nk=1\n");
  IniFile ini(file_);
  ASSERT_TRUE(ini.WriteString("a", "k", "真"));
  // The mark decides the encoding: without it, 真 would have been stored as the GBK bytes D5 E6.
  EXPECT_EQ(RawBytes(), "\xEF\xBB\xBF[a]\nk=真\n");
}

TEST_F(IniFileTest, LineBreaksInAValueAreWrittenAsSpaces) {
  IniFile ini(file_);
  // Written as it is, this value would end at the first line break and [b] would become a real
  // section with a key of its own. Each break character turns into one space, hence two for the
  // CRLF and one for the lone LF.
  ASSERT_TRUE(ini.WriteString("a", "k", "1\r\n[b]\nother=2"));
  EXPECT_EQ(ini.ReadString("a", "k"), "1  [b] other=2");
  EXPECT_EQ(ini.ReadString("b", "other", "<none>"), "<none>");
}

TEST_F(IniFileTest, UnusableNamesAreRefusedAndTheFileKept) {
  const std::string original = "[a]\r\nk=1\r\n";
  struct Case {
    const char* section;
    const char* key;
  };
  // Names that could not be read back: blank ones, ones that break the line, a key with an equals
  // sign (x=y would read as key x), and keys that start like a comment or a section header.
  const Case cases[] = {{"", "k"},    {"a", ""},   {"a\nb", "k"}, {"a", "k\rx"},
                        {"a", "x=y"}, {"a", ";k"}, {"a", "[k]"},  {"  ", "k"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "|" + c.key);
    WriteRaw(original);
    std::string error;
    EXPECT_FALSE(IniFile(file_).WriteString(c.section, c.key, "v", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(RawBytes(), original);
  }
}

TEST_F(IniFileTest, WriteIntoMissingFolderFailsWithoutCreatingIt) {
  IniFile ini(dir_ / "options" / "options.ini");
  std::string error;
  EXPECT_FALSE(ini.WriteString("a", "k", "v", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir_ / "options"));
}

TEST_F(IniFileTest, WriteIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
  WriteRaw("[a]\r\nk=1\r\n");
  // The folder can still be read and searched, so the old content stays readable and it is the
  // storing of the new content that fails.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  if (!testing_support::PermissionBitsApply()) GTEST_SKIP() << "permission bits do not apply";
  std::string error;
  EXPECT_FALSE(IniFile(file_).WriteString("a", "k", "2", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(RawBytes(), "[a]\r\nk=1\r\n");
}

TEST_F(IniFileTest, UnreadableFileIsNotReplaced) {
  WriteRaw("[a]\r\nk=1\r\n");
  // Write permission without read permission: a write that took the unreadable file for a missing
  // or empty one would lose its [a] section.
  fs::permissions(file_, fs::perms::owner_write);
  if (!testing_support::PermissionBitsApply()) GTEST_SKIP() << "permission bits do not apply";
  std::string error;
  EXPECT_FALSE(IniFile(file_).WriteString("b", "j", "2", &error));
  EXPECT_FALSE(error.empty());
  fs::permissions(file_, fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(RawBytes(), "[a]\r\nk=1\r\n");
}

TEST_F(IniFileTest, HostileBytesNeitherCrashNorOverread) {
  const std::string inputs[] = {
      "[",
      "]",
      "[\x81",
      "[a]\nk=\x81",
      "[a]\n=\n",
      "\xEF\xBB",
      "\xEF\xBB\xBF",
      "[a]\nk=\"",
      "[a]\nk=\xEF\xBB\xBF\xE4",
      std::string("[a]\0\nk\0=1\0", 10),
      "\r\r\n\n\r",
  };
  for (const std::string& input : inputs) {
    WriteRaw(input);
    IniFile ini(file_);
    (void)ini.ReadString("a", "k", "d", 1);
    EXPECT_TRUE(ini.WriteString("a", "k", "v"));
    EXPECT_EQ(ini.ReadString("a", "k"), "v");
  }
}

}  // namespace
}  // namespace corvane
