// Feeds arbitrary bytes to the text helpers and the regular expression matcher. The input is a
// flag byte followed by up to three pieces separated by 0x00 bytes: a source text, a marker that
// doubles as a pattern, and an end marker that doubles as a replacement. Any crash, sanitizer
// report, hang or broken invariant (__builtin_trap) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/regex_matcher.h"
#include "text/text_between.h"

namespace {

// Patterns are the program's own constants, so hostile ones stay short; texts may be long.
constexpr size_t kMaxPattern = 256;
constexpr size_t kMaxReplaceText = 4096;
constexpr size_t kMaxReplacement = 64;
constexpr int kMaxMatchesChecked = 64;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads every match and group, including positions just outside the valid range.
void ReadMatches(const corvane::RegexMatcher& m, std::string_view text) {
  const int count = m.MatchCount();
  const int groups = m.SubMatchCount();
  Check(count >= 0 && groups >= 0);
  Check(m.MatchValue(0).empty() && m.MatchValue(count + 1).empty());
  for (int i = 1; i <= count && i <= kMaxMatchesChecked; ++i) {
    const std::string value = m.MatchValue(i);
    Check(value.size() <= text.size());
    for (int j = 0; j <= groups + 1; ++j) {
      const std::string group = m.SubMatch(i, j);
      if (j == 0 || j > groups) Check(group.empty());
      Check(group.size() <= text.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t first_zero = input.find('\0');
  const std::string_view source = input.substr(0, first_zero);
  std::string_view second;
  std::string_view third;
  if (first_zero != std::string_view::npos) {
    const std::string_view rest = input.substr(first_zero + 1);
    const size_t second_zero = rest.find('\0');
    second = rest.substr(0, second_zero);
    if (second_zero != std::string_view::npos) third = rest.substr(second_zero + 1);
  }

  const std::string between = corvane::TextBetween(source, second, third);
  Check(between.empty() || source.find(between) != std::string_view::npos);
  const std::string after = corvane::TextAfterLast(source, second);
  Check(after.size() <= source.size() && source.substr(source.size() - after.size()) == after);

  corvane::RegexMatcher m;
  const bool created =
      m.Create(second.substr(0, kMaxPattern), flags & 1, (flags & 2) != 0, (flags & 4) != 0);
  Check(created || m.GetPattern().empty());
  const int count = m.Execute(source);
  Check(count == m.MatchCount());
  Check(created || count == 0);
  ReadMatches(m, source);
  const std::string_view replace_text = source.substr(0, kMaxReplaceText);
  const std::string replaced = m.Replace(replace_text, third.substr(0, kMaxReplacement));
  Check(created || replaced == replace_text);

  // A copy keeps its matches when the original runs again.
  const corvane::RegexMatcher copy = m;
  m.Execute(third);
  Check(copy.MatchCount() == count);
  ReadMatches(copy, source);

  // The description picture pattern over the whole input, as the copy job runs it.
  corvane::RegexMatcher pictures;
  Check(pictures.Create("<IMG .*?\"http://(.*?)\".*?>"));
  pictures.Execute(input);
  Check(pictures.MatchCount() == 0 || pictures.SubMatchCount() == 1);
  ReadMatches(pictures, input);
  return 0;
}
