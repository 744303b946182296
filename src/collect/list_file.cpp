#include "collect/list_file.h"

#include <fstream>
#include <istream>
#include <optional>
#include <system_error>

#include "base/encoding.h"
#include "base/files.h"

namespace corvane {
namespace {

constexpr std::string_view kSeparator = "||";
constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The fields of one line: split at "||", dropping one trailing empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  while (true) {
    const size_t at = line.find(kSeparator, start);
    if (at == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, at - start));
    start = at + kSeparator.size();
  }
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return fields;
}

ItemRow RowOf(const std::vector<std::string_view>& fields) {
  ItemRow row;
  row[kNameColumn] = fields[0];
  row[kIdColumn] = fields[1];
  row[kPriceColumn] = fields[2];
  row[kAddressColumn] = fields[3];
  return row;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(kBlanks) == std::string_view::npos;
}

// GBK's byte structure: ASCII, or a lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE
// other than 0x7F.
bool IsGbkShaped(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

// Valid UTF-8 is taken as UTF-8 unless it is plausible GBK too: GBK text happens to be valid
// UTF-8 only as two-byte sequences (a lead 0xC2-0xDF, a trail 0x80-0xBF), so UTF-8 that holds a
// longer character, or that GBK cannot hold, is UTF-8.
bool LooksLikeUtf8(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return false;
  bool longer = false;
  for (char c : bytes) longer = longer || static_cast<unsigned char>(c) >= 0xE0;
  return longer || !IsGbkShaped(bytes);
}

// Turns one raw line (no line break) into a row, or says why it cannot be one.
std::optional<ItemRow> CheckedRow(std::string_view raw, bool utf8_file, ListLineProblem* why) {
  std::string text;
  if (utf8_file || LooksLikeUtf8(raw)) {
    if (!IsValidUtf8(raw)) {
      why->kind = ListLineProblem::Kind::kNotUtf8;
      return std::nullopt;
    }
    text = raw;
  } else if (!IsGbkShaped(raw)) {
    why->kind = ListLineProblem::Kind::kNotGbkOrUtf8;
    return std::nullopt;
  } else {
    text = GbkToUtf8(raw);
  }
  const std::vector<std::string_view> fields = SplitFields(text);
  if (fields.size() != 4) {
    why->kind = ListLineProblem::Kind::kFieldCount;
    why->detail = fields.size();
    return std::nullopt;
  }
  if (fields[1].empty()) {
    why->kind = ListLineProblem::Kind::kEmptyItemNumber;
    return std::nullopt;
  }
  return RowOf(fields);
}

// Reads the lines of a list from the stream into *result, within the limits.
void ReadCheckedLines(std::istream& in, const ListReadLimits& limits, ListRead* result) {
  std::string line;        // the current line so far, at most max_line_bytes
  bool too_long = false;   // the current line passed the limit; the rest is skipped
  bool utf8_file = false;  // a byte-order mark opened the file
  bool first_line = true;
  uint64_t total = 0;

  const auto report = [&](ListLineProblem problem) {
    ++result->bad_lines;
    if (result->problems.size() < limits.max_named_problems) {
      problem.line = result->lines_read;
      result->problems.push_back(problem);
    }
  };
  // Returns false once no more entries are wanted.
  const auto end_line = [&]() {
    ++result->lines_read;
    std::string_view raw = line;
    if (first_line && raw.starts_with(kByteOrderMark)) {
      utf8_file = true;
      raw.remove_prefix(kByteOrderMark.size());
    }
    first_line = false;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (too_long) {
      report({.kind = ListLineProblem::Kind::kTooLong, .detail = limits.max_line_bytes});
    } else if (!IsBlank(raw)) {
      ListLineProblem why;
      if (std::optional<ItemRow> row = CheckedRow(raw, utf8_file, &why)) {
        if (result->rows.size() < limits.max_entries) {
          result->rows.push_back(std::move(*row));
        } else {
          ++result->entries_left_out;
        }
      } else {
        report(why);
      }
    }
    line.clear();
    too_long = false;
    return limits.count_left_out || result->rows.size() < limits.max_entries;
  };

  std::string chunk(64 * 1024, '\0');
  while (true) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) {
      if (in.bad()) result->failure = ListRead::Failure::kReadError;
      break;
    }
    std::string_view data(chunk.data(), got);
    if (total + got > limits.max_total_bytes) {
      data = data.substr(0, static_cast<size_t>(limits.max_total_bytes - total));
      result->failure = ListRead::Failure::kTooLarge;
    }
    total += data.size();
    while (!data.empty()) {
      const size_t at = data.find('\n');
      const std::string_view piece = data.substr(0, at);
      if (!too_long) {
        if (line.size() + piece.size() > limits.max_line_bytes) {
          too_long = true;
          line.clear();
        } else {
          line.append(piece);
        }
      }
      if (at == std::string_view::npos) break;
      data.remove_prefix(at + 1);
      if (!end_line()) {
        result->stopped_at_max_entries = true;
        return;
      }
    }
    if (result->failure != ListRead::Failure::kNone) break;
  }
  // The last line without a line break (a list cut short by the size limit says so instead).
  if (result->failure == ListRead::Failure::kNone && (!line.empty() || too_long)) end_line();
}

// A "|" inside a cell is written as the full-width "｜": left as it is, it would join the
// separator next to it ("夏季新款|" + "||" reads back as "夏季新款" and "|3002") or make a
// separator of its own, and the line would not read back as the same four fields.
constexpr std::string_view kFullWidthBar = "\xEF\xBD\x9C";

void AppendCell(std::string* out, std::string_view cell) {
  for (char c : cell) {
    if (c == '|') {
      out->append(kFullWidthBar);
    } else {
      out->push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
  }
}

}  // namespace

std::vector<ItemRow> ParseListFile(std::string_view gbk_bytes) {
  // Split after decoding: a GBK trail byte can equal "|", but no UTF-8 byte of a multi-byte
  // character is ASCII.
  const std::string text = GbkToUtf8(gbk_bytes);
  const std::string_view all = text;
  std::vector<ItemRow> rows;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    const size_t next = end == std::string_view::npos ? all.size() : end + 1;
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    if (end < all.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;

    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != 4) continue;
    rows.push_back(RowOf(fields));
  }
  return rows;
}

std::string FormatListFile(const std::vector<ItemRow>& rows) {
  std::string text;
  for (const ItemRow& row : rows) {
    AppendCell(&text, row[kNameColumn]);
    text.append(kSeparator);
    AppendCell(&text, row[kIdColumn]);
    text.append(kSeparator);
    AppendCell(&text, row[kPriceColumn]);
    text.append(kSeparator);
    AppendCell(&text, row[kAddressColumn]);
    // An empty last field would be taken for the trailing one that reading drops; so would a
    // blank one at the end of the file, whose blanks the trimming of the whole text removes.
    if (IsBlank(row[kAddressColumn])) text.append(kSeparator);
    text.append("\r\n");
  }
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return Utf8ToGbk(std::string_view(text).substr(first, last - first + 1));
}

bool WriteListFile(const std::filesystem::path& path, const std::vector<ItemRow>& rows,
                   std::string* error) {
  return ReplaceFileAtomically(path, FormatListFile(rows), error);
}

std::string ListLineProblem::Reason() const {
  switch (kind) {
    case Kind::kTooLong:
      return "太长（超过 " + std::to_string(detail) + " 字节）";
    case Kind::kNotUtf8:
      return "不是有效的 UTF-8 文本";
    case Kind::kNotGbkOrUtf8:
      return "既不是有效的 GBK 文本，也不是有效的 UTF-8 文本";
    case Kind::kFieldCount:
      return "有 " + std::to_string(detail) + " 个字段，应为 4 个（名称||宝贝ID||价格||地址）";
    case Kind::kEmptyItemNumber:
      return "宝贝ID为空";
  }
  return {};
}

ListRead ReadListForJob(const ListSource& source, const ListReadLimits& limits) {
  ListRead result;
  result.limits = limits;
  if (source.stream != nullptr) {
    ReadCheckedLines(*source.stream, limits, &result);
    return result;
  }
  std::error_code ec;
  if (source.path.empty() || !std::filesystem::exists(source.path, ec)) {
    result.failure = ListRead::Failure::kMissing;
    return result;
  }
  if (source.regular_file_only && !std::filesystem::is_regular_file(source.path, ec)) {
    result.failure = ListRead::Failure::kNotRegularFile;
    return result;
  }
  std::ifstream in(source.path, std::ios::binary);
  if (!in.is_open()) {
    result.failure = ListRead::Failure::kUnreadable;
    return result;
  }
  ReadCheckedLines(in, limits, &result);
  return result;
}

}  // namespace corvane
