#include "base/ini_file.h"

#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "base/file_error.h"
#include "base/files.h"
#include "base/mutex.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kNone = static_cast<size_t>(-1);

// Read-modify-replace of a file must not interleave with another one in this process, or the
// later rename would drop the earlier write's key.
Mutex& WriteMutex() {
  static Mutex mutex;
  return mutex;
}

enum class Encoding { kGbk, kUtf8 };

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// Bytes taken by the character starting at s[i] when scanning for ASCII markers. In GBK an ASCII
// byte such as "]" or "A" may be the second byte of a double-byte character, so a lead byte
// takes its follower with it. In UTF-8 no ASCII byte occurs inside a character, so stepping byte
// by byte is safe.
size_t CharLength(std::string_view s, size_t i, Encoding encoding) {
  if (encoding == Encoding::kGbk && Byte(s, i) >= 0x81 && Byte(s, i) <= 0xFE && i + 1 < s.size()) {
    return 2;
  }
  return 1;
}

// Names match ignoring the case of ASCII letters; every other character must be equal.
bool SameName(std::string_view a, std::string_view b, Encoding encoding) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    const size_t n = CharLength(a, i, encoding);
    if (n == 1 && Byte(a, i) < 0x80) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    } else if (a.substr(i, n) != b.substr(i, n)) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string_view Trim(std::string_view s) { return TrimBlanks(s, kLineBlanks); }

struct Line {
  std::string_view text;  // Without its line end.
  std::string_view end;   // "\r\n", "\n", or empty for a last line without one.
};

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // Section or key name, trimmed.
  std::string_view value;  // Key value, trimmed.
};

ParsedLine ParseLine(std::string_view text, Encoding encoding) {
  ParsedLine parsed;
  const std::string_view line = Trim(text);
  if (line.empty() || line.front() == ';') return parsed;
  if (line.front() == '[') {
    size_t close = kNone;
    for (size_t i = 1; i < line.size(); i += CharLength(line, i, encoding)) {
      if (line[i] == ']') close = i;
    }
    if (close != kNone) {
      parsed.kind = LineKind::kSection;
      parsed.name = Trim(line.substr(1, close - 1));
    }
    return parsed;
  }
  // "=" never occurs inside a GBK or UTF-8 character.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = Trim(line.substr(0, equals));
  parsed.value = Trim(line.substr(equals + 1));
  return parsed;
}

// A view of the file's bytes split into lines.
struct Document {
  Encoding encoding = Encoding::kGbk;
  std::string_view bom;
  std::vector<Line> lines;
  std::string_view line_end = "\r\n";
};

Document Split(std::string_view bytes) {
  Document doc;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    doc.encoding = Encoding::kUtf8;
    doc.bom = bytes.substr(0, kUtf8Bom.size());
    bytes.remove_prefix(kUtf8Bom.size());
  }
  const size_t first_lf = bytes.find('\n');
  if (first_lf != std::string_view::npos && (first_lf == 0 || bytes[first_lf - 1] != '\r')) {
    doc.line_end = "\n";
  }
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text = bytes;
      bytes = {};
    } else {
      const size_t end_start = (lf > 0 && bytes[lf - 1] == '\r') ? lf - 1 : lf;
      line.text = bytes.substr(0, end_start);
      line.end = bytes.substr(end_start, lf + 1 - end_start);
      bytes.remove_prefix(lf + 1);
    }
    doc.lines.push_back(line);
  }
  return doc;
}

// Where a section and key are, or would go, in a document.
struct Location {
  size_t section = kNone;      // Line of the first matching section header.
  size_t last_filled = kNone;  // Last non-blank line of that section (the header at least).
  size_t key = kNone;          // Line of the first matching key in that section.
  std::string_view key_name;
  std::string_view value;
};

Location Find(const Document& doc, std::string_view section, std::string_view key) {
  Location where;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const ParsedLine parsed = ParseLine(doc.lines[i].text, doc.encoding);
    if (where.section == kNone) {
      if (parsed.kind == LineKind::kSection && SameName(parsed.name, section, doc.encoding)) {
        where.section = i;
        where.last_filled = i;
      }
      continue;
    }
    if (parsed.kind == LineKind::kSection) break;
    if (!Trim(doc.lines[i].text).empty()) where.last_filled = i;
    if (parsed.kind == LineKind::kKey && SameName(parsed.name, key, doc.encoding)) {
      where.key = i;
      where.key_name = parsed.name;
      where.value = parsed.value;
      break;
    }
  }
  return where;
}

std::string EncodeText(std::string_view utf8, Encoding encoding) {
  return encoding == Encoding::kGbk ? Utf8ToGbk(utf8) : SanitizeUtf8(utf8);
}

std::string DecodeText(std::string_view bytes, Encoding encoding) {
  return encoding == Encoding::kGbk ? GbkToUtf8(bytes) : SanitizeUtf8(bytes);
}

// The longest prefix of the value that takes at most max_gbk_bytes GBK bytes and ends on a
// character boundary. In a UTF-8 file a non-ASCII character counts as the two bytes it takes in
// GBK.
std::string_view CutValue(std::string_view value, size_t max_gbk_bytes, Encoding encoding) {
  size_t pos = 0;
  size_t gbk_bytes = 0;
  while (pos < value.size()) {
    size_t length = 1;
    size_t width = 1;
    if (encoding == Encoding::kGbk) {
      length = width = CharLength(value, pos, encoding);
    } else if (Byte(value, pos) >= 0x80) {
      width = 2;
      while (pos + length < value.size() && (Byte(value, pos + length) & 0xC0) == 0x80) ++length;
    }
    if (gbk_bytes + width > max_gbk_bytes) break;
    gbk_bytes += width;
    pos += length;
  }
  return value.substr(0, pos);
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Empty when the names can be written and read back as themselves, otherwise the reason.
std::string CheckNames(std::string_view section, std::string_view key) {
  if (section.empty()) return "节名为空";
  if (key.empty()) return "键名为空";
  if (section.find_first_of("\r\n") != std::string_view::npos) {
    return "节名中有换行";
  }
  if (key.find_first_of("\r\n") != std::string_view::npos) return "键名中有换行";
  if (key.find('=') != std::string_view::npos) return "键名中有“=”";
  if (key.front() == ';' || key.front() == '[') return "键名以“;”或“[”开头";
  return {};
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value, size_t max_gbk_bytes) const {
  const std::optional<std::string> bytes = ReadWholeFile(path_);
  if (!bytes) return std::string(default_value);
  const Document doc = Split(*bytes);
  const Location where =
      Find(doc, EncodeText(Trim(section), doc.encoding), EncodeText(Trim(key), doc.encoding));
  if (where.key == kNone) return std::string(default_value);
  return DecodeText(CutValue(StripQuotes(where.value), max_gbk_bytes, doc.encoding), doc.encoding);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value,
                          std::string* error) {
  section = Trim(section);
  key = Trim(key);
  if (std::string why = CheckNames(section, key); !why.empty()) {
    return Fail(error, "无法写入 " + PathToUtf8(path_) + "：" + why);
  }

  MutexLock lock(&WriteMutex());
  std::optional<std::string> old = ReadWholeFile(path_);
  if (!old) {
    // Only a file that is not there may be started afresh; one that cannot be read must not be
    // replaced by a file holding just this key.
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    if (exists || ec) {
      return Fail(error, "无法读取 " + PathToUtf8(path_) +
                             (ec ? "：" + ErrorCodeReason(ec) : std::string()));
    }
    old.emplace();
  }

  const Document doc = Split(*old);
  const std::string section_bytes = EncodeText(section, doc.encoding);
  const std::string key_bytes = EncodeText(key, doc.encoding);
  std::string flat_value(value);
  for (char& c : flat_value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::string value_bytes = EncodeText(flat_value, doc.encoding);
  const Location where = Find(doc, section_bytes, key_bytes);

  std::string out;
  out.reserve(old->size() + section_bytes.size() + key_bytes.size() + value_bytes.size() + 8);
  out.append(doc.bom);
  auto append_key_line = [&](std::string_view name) {
    out.append(name).append("=").append(value_bytes);
  };
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const Line& line = doc.lines[i];
    if (i == where.key) {
      append_key_line(where.key_name);
      out.append(line.end);
      continue;
    }
    out.append(line.text);
    if (where.key == kNone && i == where.last_filled) {
      out.append(line.end.empty() ? doc.line_end : line.end);
      append_key_line(key_bytes);
      out.append(doc.line_end);
      continue;
    }
    out.append(line.end);
  }
  if (where.section == kNone) {
    if (!doc.lines.empty() && doc.lines.back().end.empty()) out.append(doc.line_end);
    out.append("[").append(section_bytes).append("]").append(doc.line_end);
    append_key_line(key_bytes);
    out.append(doc.line_end);
  }

  std::string why;
  if (!ReplaceFileAtomically(path_, out, &why)) {
    return Fail(error, "无法写入 " + PathToUtf8(path_) + "：" + why);
  }
  return true;
}

}  // namespace corvane
