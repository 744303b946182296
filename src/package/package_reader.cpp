#include "package/package_reader.h"

#include <system_error>

#include "base/encoding.h"
#include "base/files.h"
#include "package/package_format.h"

namespace corvane {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The end of the record that starts at `start`: the offset of its line end ("\r\n", or a lone
// "\n" outside quotes), or npos when a quote is left open; *next is where the next record starts.
size_t RecordEnd(std::string_view bytes, size_t start, size_t* next) {
  bool in_quotes = false;
  bool field_start = true;
  for (size_t i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
          ++i;
        } else {
          in_quotes = false;
        }
      }
      continue;
    }
    if (c == '"' && field_start) {
      in_quotes = true;
      field_start = false;
    } else if (c == ',') {
      field_start = true;
    } else if (c == '\n') {
      *next = i + 1;
      return i > start && bytes[i - 1] == '\r' ? i - 1 : i;
    } else {
      field_start = false;
    }
  }
  *next = bytes.size();
  return in_quotes ? std::string_view::npos : bytes.size();
}

uint64_t LineBreaks(std::string_view text) {
  uint64_t count = 0;
  for (const char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

}  // namespace

PackageColumns ColumnsOf(int layout) {
  if (layout == 4) return {46, 0, 7, 9, 20, 32, 37, 44, 35};
  if (layout == 5) return {48, 0, 7, 9, 17, 25, 30, 36, 28};
  return {};
}

std::string_view PackageRow::RawField(size_t column) const {
  if (column >= spans.size()) return {};
  return std::string_view(bytes).substr(spans[column].first, spans[column].second);
}

std::string PackageRow::Field(size_t column) const {
  return GbkToUtf8(UnquoteField(RawField(column)));
}

std::string UnquoteField(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return std::string(raw);
  const std::string_view inner = raw.substr(1, raw.size() - 2);
  std::string text;
  text.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    text.push_back(inner[i]);
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return text;
}

bool SplitRow(std::string_view bytes, std::vector<std::pair<uint32_t, uint32_t>>* spans) {
  spans->clear();
  size_t start = 0;
  while (true) {
    size_t end = start;
    if (end < bytes.size() && bytes[end] == '"') {
      ++end;
      while (true) {
        if (end >= bytes.size()) return false;
        if (bytes[end] == '"') {
          if (end + 1 < bytes.size() && bytes[end + 1] == '"') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      // Text after the closing quote belongs to the field, as a spreadsheet reads it.
      while (end < bytes.size() && bytes[end] != ',') ++end;
    } else {
      while (end < bytes.size() && bytes[end] != ',') ++end;
    }
    spans->emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
    if (end >= bytes.size()) return true;
    start = end + 1;
  }
}

PackageRead ParsePackage(std::string_view bytes) {
  PackageRead read;
  for (const int layout : {4, 5}) {
    const std::string header = Utf8ToGbk(PackageHeader(layout));
    if (bytes.starts_with(header)) {
      read.layout = layout;
      read.header = header;
      break;
    }
  }
  if (read.layout == 0) {
    read.failure = PackageRead::Failure::kNotPackage;
    return read;
  }
  const PackageColumns columns = ColumnsOf(read.layout);
  uint64_t line = 1 + LineBreaks(read.header);
  size_t start = read.header.size();
  while (start < bytes.size()) {
    size_t next = 0;
    const size_t end = RecordEnd(bytes, start, &next);
    const uint64_t row_line = line;
    line += LineBreaks(bytes.substr(start, next - start));
    if (end == std::string_view::npos) {
      read.problems.push_back({row_line, "引号没有结束"});
      break;
    }
    const std::string_view record = bytes.substr(start, end - start);
    start = next;
    if (record.empty()) continue;  // a blank line
    PackageRow row;
    row.line = row_line;
    row.bytes = std::string(record);
    std::string reason;
    if (!SplitRow(row.bytes, &row.spans)) {
      reason = "引号没有结束";
    } else if (row.spans.size() != static_cast<size_t>(columns.count)) {
      reason = "有 " + std::to_string(row.spans.size()) + " 列，" + std::to_string(read.layout) +
               ".x 数据包应为 " + std::to_string(columns.count) + " 列";
    } else if (GbkToUtf8(row.bytes).find(kReplacementCharacter) != std::string::npos) {
      reason = "不是GBK文本";
    } else if (!AllDigits(row.Field(columns.num_iid))) {
      reason = "数字ID不是宝贝编号：" + row.Field(columns.num_iid);
    }
    if (!reason.empty()) {
      read.problems.push_back({row_line, std::move(reason)});
      continue;
    }
    read.rows.push_back(std::move(row));
  }
  if (!read.problems.empty()) read.failure = PackageRead::Failure::kBadRows;
  return read;
}

PackageRead ReadPackage(const std::filesystem::path& path) {
  PackageRead read;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    read.failure = PackageRead::Failure::kUnreadable;
    read.reason = std::filesystem::exists(path, ec) ? "不是文件" : "文件不存在";
    return read;
  }
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxPackageBytes) {
    read.failure = PackageRead::Failure::kTooLarge;
    read.reason = "超过 " + std::to_string(kMaxPackageBytes / (1024 * 1024)) + " MiB";
    return read;
  }
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) {
    read.failure = PackageRead::Failure::kUnreadable;
    read.reason = "无法读取";
    return read;
  }
  return ParsePackage(*bytes);
}

}  // namespace corvane
