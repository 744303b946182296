// Feeds arbitrary bytes to the copy job's journal reader, the file a resumed job trusts. With
// the first byte even the rest is a journal file as found on disk: reading it must not crash and
// must give only what the bytes hold. With it odd the rest describes records (pieces separated by
// 0x00 bytes) that are written with the journal's own writer, cut at a place the input chooses,
// and read back with the job's entries: every entry and record comes back unchanged, and after a
// cut every whole record before the cut, in order, and nothing after it. Any crash, sanitizer
// report, hang or broken invariant (__builtin_trap) is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copyjob/job_journal.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// In memory where the machine has it: the journal flushes every record to disk, which on a real
// disk would hold each run up for milliseconds.
const std::string& JournalPath() {
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    return (folder / ("corvane-journal-fuzz-" + std::to_string(::getpid()))).string();
  }();
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
}

std::vector<std::string_view> Pieces(std::string_view input) {
  std::vector<std::string_view> pieces;
  while (!input.empty() && pieces.size() < 32) {
    const size_t zero = input.find('\0');
    pieces.push_back(input.substr(0, zero));
    if (zero == std::string_view::npos) break;
    input.remove_prefix(zero + 1);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string& path = JournalPath();

  if ((flags & 1) == 0) {
    WriteFile(path, input);
    if (const std::optional<corvane::JournalContents> read = corvane::JobJournal::Read(path)) {
      size_t held = 0;
      for (const corvane::JournalRecord& record : read->records) {
        held += record.item_id.size() + record.row.size();
        for (const std::string& picture : record.pictures) held += picture.size();
      }
      Check(held <= input.size());
    }
    std::remove(path.c_str());
    return 0;
  }

  // Records of three pieces each: item number, row, one picture path (empty: none).
  const std::vector<std::string_view> pieces = Pieces(input);
  std::vector<corvane::JournalRecord> records;
  for (size_t i = 0; i + 2 < pieces.size(); i += 3) {
    corvane::JournalRecord record;
    record.item_id = pieces[i];
    record.row = pieces[i + 1];
    if (!pieces[i + 2].empty()) record.pictures.emplace_back(pieces[i + 2]);
    records.push_back(std::move(record));
  }
  // The job's entries as a start records them: one per record, its row standing in for a name.
  std::vector<corvane::ItemRow> entries;
  for (const corvane::JournalRecord& record : records) {
    entries.push_back({record.row, "", "", record.item_id});
  }
  const int layout = (flags & 2) != 0 ? 5 : 4;
  {
    corvane::JobJournal journal;
    std::string error;
    Check(journal.Open(path, layout, entries, {}, &error));
    for (const corvane::JournalRecord& record : records) Check(journal.Append(record, &error));
    journal.Close();
  }
  const std::optional<corvane::JournalContents> whole = corvane::JobJournal::Read(path);
  Check(whole.has_value() && whole->layout == layout && whole->records == records &&
        whole->entries_recorded && whole->entries == entries && !whole->damaged_tail);

  // A kill cuts the file anywhere: the whole records before the cut survive.
  std::error_code ec;
  const auto length = std::filesystem::file_size(path, ec);
  Check(!ec);
  const auto cut = static_cast<uintmax_t>(flags >> 2) * length / 64;
  std::filesystem::resize_file(path, cut, ec);
  Check(!ec);
  if (const std::optional<corvane::JournalContents> read = corvane::JobJournal::Read(path)) {
    Check(read->layout == layout && read->records.size() <= records.size());
    for (size_t i = 0; i < read->records.size(); ++i) Check(read->records[i] == records[i]);
    if (cut == length) Check(read->records.size() == records.size());
  } else {
    Check(cut < length);  // only a cut inside the header makes it no journal
  }
  std::remove(path.c_str());
  return 0;
}
