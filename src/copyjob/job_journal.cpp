#include "copyjob/job_journal.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/file_error.h"
#include "base/files.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

// Version 2 opens with an entries frame; version 1 (no entries) is still read.
constexpr std::string_view kMagic = "corvane-journal 2 layout ";
constexpr std::string_view kMagicWithoutEntries = "corvane-journal 1 layout ";

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  char buffer[17];
  const auto result = std::to_chars(buffer, buffer + 16, value, 16);
  return std::string(buffer, result.ptr);
}

// The payload of a record: the item id, the row and the picture paths, each ending in "\n" in
// the frame; a record is "R <payload length> <checksum>\n" + payload.
std::string Payload(const JournalRecord& record) {
  std::string payload = std::to_string(record.item_id.size()) + " " +
                        std::to_string(record.row.size()) + " " +
                        std::to_string(record.pictures.size()) + "\n";
  payload += record.item_id;
  payload += '\n';
  payload += record.row;
  payload += '\n';
  for (const std::string& picture : record.pictures) {
    payload += std::to_string(picture.size()) + ":" + picture + "\n";
  }
  return payload;
}

// The entries frame's payload: the entry count, then each entry's four cells as "length:text\n".
std::string EntriesPayload(const std::vector<ItemRow>& entries) {
  std::string payload = std::to_string(entries.size()) + "\n";
  for (const ItemRow& row : entries) {
    for (const std::string& cell : row) payload += std::to_string(cell.size()) + ":" + cell + "\n";
  }
  return payload;
}

// A frame: tag + " " + payload length + " " + checksum + "\n" + payload.
std::string Frame(char tag, const std::string& payload) {
  return std::string(1, tag) + " " + std::to_string(payload.size()) + " " + Hex(Fnv1a(payload)) +
         "\n" + payload;
}

// Reads a decimal number ending at `end` from the text at *at; advances past the end mark.
bool ReadNumber(std::string_view text, size_t* at, char end, size_t* value) {
  const char* first = text.data() + *at;
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(first, last, *value);
  if (result.ec != std::errc() || result.ptr == last || *result.ptr != end) return false;
  *at = static_cast<size_t>(result.ptr - text.data()) + 1;
  return true;
}

bool Take(std::string_view text, size_t* at, size_t length, std::string* out) {
  if (length > text.size() - *at) return false;
  out->assign(text.substr(*at, length));
  *at += length;
  return true;
}

// One "length:text\n" field at *at.
bool TakeField(std::string_view payload, size_t* at, std::string* out) {
  size_t length = 0;
  std::string mark;
  return ReadNumber(payload, at, ':', &length) && Take(payload, at, length, out) &&
         Take(payload, at, 1, &mark) && mark == "\n";
}

std::optional<std::vector<ItemRow>> ParseEntries(std::string_view payload) {
  size_t at = 0, count = 0;
  if (!ReadNumber(payload, &at, '\n', &count)) return std::nullopt;
  // Each entry takes at least eight bytes, which bounds the count by the payload.
  if (count > payload.size()) return std::nullopt;
  std::vector<ItemRow> entries(count);
  for (ItemRow& row : entries) {
    for (std::string& cell : row) {
      if (!TakeField(payload, &at, &cell)) return std::nullopt;
    }
  }
  if (at != payload.size()) return std::nullopt;
  return entries;
}

std::optional<JournalRecord> ParsePayload(std::string_view payload) {
  size_t at = 0, id_length = 0, row_length = 0, picture_count = 0;
  if (!ReadNumber(payload, &at, ' ', &id_length) || !ReadNumber(payload, &at, ' ', &row_length) ||
      !ReadNumber(payload, &at, '\n', &picture_count)) {
    return std::nullopt;
  }
  JournalRecord record;
  std::string mark;
  if (!Take(payload, &at, id_length, &record.item_id) || !Take(payload, &at, 1, &mark) ||
      mark != "\n" || !Take(payload, &at, row_length, &record.row) ||
      !Take(payload, &at, 1, &mark) || mark != "\n") {
    return std::nullopt;
  }
  // Each picture takes at least three bytes, which bounds the count by the payload.
  if (picture_count > payload.size()) return std::nullopt;
  for (size_t k = 0; k < picture_count; ++k) {
    std::string picture;
    if (!TakeField(payload, &at, &picture)) return std::nullopt;
    record.pictures.push_back(std::move(picture));
  }
  if (at != payload.size()) return std::nullopt;
  return record;
}

// The payload of one frame with the tag at *at; *at moves past it. nullopt when the frame has
// another tag, is cut short or does not match its checksum.
std::optional<std::string> ReadFrame(std::string_view text, size_t* at, char tag) {
  size_t next = *at + 2;
  size_t length = 0;
  const size_t line_end = text.find('\n', *at);
  if (!text.substr(*at).starts_with(std::string{tag, ' '}) ||
      !ReadNumber(text, &next, ' ', &length) || line_end == std::string_view::npos ||
      line_end < next || line_end - next > 16) {
    return std::nullopt;
  }
  const std::string_view checksum = text.substr(next, line_end - next);
  next = line_end + 1;
  std::string payload;
  if (!Take(text, &next, length, &payload) || Hex(Fnv1a(payload)) != checksum) {
    return std::nullopt;
  }
  *at = next;
  return payload;
}

// One record at *at; *at moves past it. nullopt when it is cut short or damaged.
std::optional<JournalRecord> ReadRecord(std::string_view text, size_t* at) {
  size_t next = *at;
  const std::optional<std::string> payload = ReadFrame(text, &next, 'R');
  if (!payload) return std::nullopt;
  std::optional<JournalRecord> record = ParsePayload(*payload);
  if (record) *at = next;
  return record;
}

std::string Reason(int error_number) { return ErrnoReason(error_number); }

bool WriteAll(std::FILE* file, std::string_view bytes, std::string* error) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    if (error != nullptr) *error = Reason(errno);
    return false;
  }
  // On disk, not only in the system's cache: the journal is what survives a power loss.
  return SyncFileData(file, error);
}

}  // namespace

JobJournal::~JobJournal() { Close(); }

std::string JobJournal::PathFor(const std::string& output_path) { return output_path + ".journal"; }

std::optional<JournalContents> JobJournal::Read(const std::string& path, std::string* error) {
  const std::optional<std::string> bytes = ReadWholeFile(PathFromUtf8(path));
  if (!bytes) {
    if (error != nullptr) *error = "无法读取";
    return std::nullopt;
  }
  const std::string_view text = *bytes;
  const bool with_entries = text.starts_with(kMagic);
  size_t at = kMagic.size();
  size_t layout = 0;
  if ((!with_entries && !text.starts_with(kMagicWithoutEntries)) ||
      !ReadNumber(text, &at, '\n', &layout) || (layout != 4 && layout != 5)) {
    if (error != nullptr) *error = "不是任务记录文件";
    return std::nullopt;
  }
  JournalContents contents;
  contents.layout = static_cast<int>(layout);
  if (with_entries) {
    // The entries frame is written whole before the journal is renamed into place; a damaged
    // one leaves nothing after it to trust.
    const std::optional<std::string> payload = ReadFrame(text, &at, 'E');
    std::optional<std::vector<ItemRow>> entries;
    if (payload) entries = ParseEntries(*payload);
    if (!entries) {
      contents.damaged_tail = true;
      return contents;
    }
    contents.entries_recorded = true;
    contents.entries = std::move(*entries);
  }
  while (at < text.size()) {
    std::optional<JournalRecord> record = ReadRecord(text, &at);
    if (!record) {
      contents.damaged_tail = true;
      break;
    }
    contents.records.push_back(std::move(*record));
  }
  return contents;
}

bool JobJournal::Open(const std::string& path, int layout, const std::vector<ItemRow>& entries,
                      const std::vector<JournalRecord>& keep, std::string* error) {
  Close();
  {
    // Whatever happens below, the journal at this path is this job's to remove.
    MutexLock lock(&mutex_);
    path_ = path;
  }
  std::string text = std::string(kMagic) + std::to_string(layout) + "\n";
  text += Frame('E', EntriesPayload(entries));
  for (const JournalRecord& record : keep) text += Frame('R', Payload(record));
  // The kept records reach the disk whole before the old journal is replaced.
  if (!ReplaceFileAtomically(PathFromUtf8(path), text, error)) return false;
  std::FILE* file = OpenFile(PathFromUtf8(path), "ab", error);
  if (file == nullptr) return false;
  MutexLock lock(&mutex_);
  file_ = file;
  return true;
}

bool JobJournal::Append(const JournalRecord& record, std::string* error) {
  const std::string frame = Frame('R', Payload(record));
  MutexLock lock(&mutex_);
  if (file_ == nullptr) {
    if (error != nullptr) *error = "任务记录未打开";
    return false;
  }
  return WriteAll(file_, frame, error);
}

bool JobJournal::Remove(std::string* error) {
  Close();
  MutexLock lock(&mutex_);
  // A journal already gone is no failure; one that stays is removed by the next call.
  if (!path_.empty() && !RemoveFile(PathFromUtf8(path_), error)) return false;
  path_.clear();
  return true;
}

void JobJournal::Close() {
  MutexLock lock(&mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool JobJournal::is_open() const {
  MutexLock lock(&mutex_);
  return file_ != nullptr;
}

}  // namespace corvane
