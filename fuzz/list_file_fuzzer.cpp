// Feeds arbitrary bytes to the list file readers: ReadListForJob (what "导入列表", `copy`,
// `list --append` and the kept list use) under small limits, and ParseListFile, the format's
// plain reading. Every entry ReadListForJob gives has an item number, its unusable lines come in
// line order with a reason, and writing the entries and reading them back gives as many entries
// (a "|" or a line break inside a field must not shift or split a line). Any crash, sanitizer
// report, hang or broken invariant (__builtin_trap) is a finding.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "collect/list_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  corvane::ListReadLimits limits;
  limits.max_entries = 64;
  limits.max_line_bytes = 4096;
  limits.max_total_bytes = 32768;
  std::istringstream in(bytes);
  corvane::ListSource source;
  source.stream = &in;
  const corvane::ListRead checked = corvane::ReadListForJob(source, limits);
  uint64_t last_line = 0;
  for (const corvane::ListLineProblem& problem : checked.problems) {
    Check(problem.line > last_line && problem.line <= checked.lines_read &&
          !problem.Reason().empty());
    last_line = problem.line;
  }
  Check(checked.problems.size() == checked.bad_lines);
  Check(checked.rows.size() <= limits.max_entries);
  for (const corvane::ItemRow& row : checked.rows) Check(!row[corvane::kIdColumn].empty());
  Check(corvane::ParseListFile(corvane::FormatListFile(checked.rows)).size() ==
        checked.rows.size());

  const std::vector<corvane::ItemRow> plain = corvane::ParseListFile(bytes);
  Check(corvane::ParseListFile(corvane::FormatListFile(plain)).size() == plain.size());
  return 0;
}
