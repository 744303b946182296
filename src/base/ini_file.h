#pragma once

// IniFile reads and writes one settings file (options/options.ini) with the rules of the Windows
// profile functions: "[section]" lines, "key=value" lines, names matched ignoring ASCII case, the
// first matching section and key winning, ";" comments. The caller owns the object; it holds only
// the path and rereads the file on every call. ReadString is safe from any thread; WriteString
// calls are serialized within the process, but another process writing the same file at the same
// moment may undo a write.
//
// Text passes in and out as UTF-8. On disk the file is GBK; a file that starts with the UTF-8 byte
// order mark is read and written as UTF-8 instead, and keeps its mark.
//
// Deliberate safety choices beyond the profile functions:
// - a carriage return or line feed inside a written value is written as a space, since a line
//   break would turn the rest of the value into a line of its own (another key or section);
// - WriteString refuses section and key names that could not be read back as themselves (see
//   there) instead of writing a line that changes the meaning of the file;
// - WriteString never replaces a file it could not read, and never creates folders.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The value of `key` in the first section named `section`, both matched ignoring ASCII case
  // (other characters exactly) and without surrounding blanks. The value is trimmed of spaces and
  // tabs; a value enclosed in a pair of the same quote character (" or ') loses the pair. A value
  // longer than max_gbk_bytes GBK bytes is cut to at most that many, never inside a character.
  // Returns default_value unchanged when the file, the section or the key is absent or the file
  // cannot be read. Lines before the first section belong to no section; a line without "=" is
  // not a key.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value = "", size_t max_gbk_bytes = 10239) const;

  // Stores key=value in the first section named `section`: an existing key line is rewritten in
  // place (keeping the key's spelling from the file), a new key goes after the last non-blank
  // line of the section, a new section is added at the end of the file, and a missing file is
  // created (its folder must exist). Every other line is kept byte for byte, and so is the file's
  // line-end style (CRLF for a new file). The file is replaced atomically.
  // Returns true when the key is stored. Returns false, leaving the file as it was and setting
  // *error (when given) to the reason, when the file exists but cannot be read, cannot be written
  // (missing or read-only folder, full disk), or when a name is unusable: an empty section or key,
  // a line break in either, or a key that contains "=" or starts with ";" or "[".
  bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                   std::string* error = nullptr);

 private:
  std::filesystem::path path_;
};

}  // namespace corvane
