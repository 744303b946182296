#include "collect/list_file.h"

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

void AppendCell(std::string* out, std::string_view cell) {
  for (char c : cell) out->push_back(c == '\r' || c == '\n' ? ' ' : c);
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
    ItemRow row;
    row[kNameColumn] = fields[0];
    row[kIdColumn] = fields[1];
    row[kPriceColumn] = fields[2];
    row[kAddressColumn] = fields[3];
    rows.push_back(std::move(row));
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
    text.append("\r\n");
  }
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return Utf8ToGbk(std::string_view(text).substr(first, last - first + 1));
}

std::optional<std::vector<ItemRow>> ReadListFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return ParseListFile(*bytes);
}

bool WriteListFile(const std::filesystem::path& path, const std::vector<ItemRow>& rows,
                   std::string* error) {
  return ReplaceFileAtomically(path, FormatListFile(rows), error);
}

}  // namespace corvane
