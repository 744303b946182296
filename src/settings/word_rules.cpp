#include "settings/word_rules.h"

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "text/text_replace.h"

namespace corvane {
namespace {

constexpr std::string_view kArrow = "=>";

// The length of the character reference at the start of `text` ("&amp;", "&#174;", "&#x1F600;"),
// 0 when it does not start with one.
size_t ReferenceLength(std::string_view text) {
  constexpr size_t kLongestName = 32;
  for (size_t i = 1; i < text.size() && i <= kLongestName + 1; ++i) {
    const char c = text[i];
    if (c == ';') return i > 1 ? i + 1 : 0;
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || (c == '#' && i == 1);
    if (!name_char) return 0;
  }
  return 0;
}

// The length of the address at the start of `text`, 0 when it does not start with one.
size_t AddressLength(std::string_view text) {
  size_t scheme = 0;
  if (text.starts_with("//")) {
    scheme = 2;
  } else if (StartsWithIgnoringAsciiCase(text, "http://")) {
    scheme = 7;
  } else if (StartsWithIgnoringAsciiCase(text, "https://")) {
    scheme = 8;
  } else {
    return 0;
  }
  const size_t end = text.find_first_of(" \t\r\n\"'<", scheme);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

std::vector<WordRule> ParseWordRules(std::string_view text,
                                     std::vector<WordRuleProblem>* problems) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<WordRule> rules;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    auto problem = [&](std::string reason) {
      if (problems) problems->push_back({number, std::move(reason)});
    };
    if (!IsValidUtf8(line)) {
      problem("不是UTF-8文字");
      continue;
    }
    line = line.substr(0, line.find('#'));
    line = TrimBlanks(line, kAsciiWhiteSpace);
    if (line.empty()) continue;
    const size_t arrow = line.find(kArrow);
    if (arrow == std::string_view::npos) {
      rules.push_back({std::string(line), {}});
      continue;
    }
    const std::string_view from = TrimBlanks(line.substr(0, arrow), kAsciiWhiteSpace);
    const std::string_view to = TrimBlanks(line.substr(arrow + kArrow.size()), kAsciiWhiteSpace);
    if (from.empty()) {
      problem("“=>”前面没有要替换的词");
      continue;
    }
    if (to.find(kArrow) != std::string_view::npos) {
      problem("一行只能有一个“=>”");
      continue;
    }
    rules.push_back({std::string(from), std::string(to)});
  }
  return rules;
}

std::string WordRuleProblemText(const std::vector<WordRuleProblem>& problems) {
  std::string text;
  for (const WordRuleProblem& p : problems) {
    if (!text.empty()) text += "；";
    text += "第" + std::to_string(p.line) + "行：" + p.reason;
  }
  return text;
}

std::string_view StarterWordList() {
  return "# 广告法禁用的极限用语：一行一个词表示删除，“旧词=>新词”表示替换，#后面是说明\n"
         "全网最低\n"
         "国家级\n"
         "世界级\n"
         "最高级\n"
         "最好\n"
         "最佳\n"
         "最优\n"
         "最低价\n"
         "最便宜\n"
         "第一\n"
         "唯一\n"
         "顶级\n"
         "极品\n"
         "绝对\n"
         "万能\n";
}

std::filesystem::path WordListPath(const std::filesystem::path& options_file) {
  return options_file.parent_path() / "words.txt";
}

std::string ApplyWordRules(std::string text, const std::vector<WordRule>& rules) {
  for (const WordRule& rule : rules) {
    if (!rule.from.empty()) text = ReplaceAll(text, rule.from, rule.to);
  }
  return text;
}

std::string ApplyWordRulesToHtml(std::string_view html, const std::vector<WordRule>& rules) {
  if (rules.empty()) return std::string(html);
  std::string out;
  out.reserve(html.size());
  size_t text_start = 0;
  auto flush = [&](size_t end) {
    out += ApplyWordRules(std::string(html.substr(text_start, end - text_start)), rules);
  };
  for (size_t i = 0; i < html.size();) {
    size_t kept = 0;
    if (html[i] == '<') {
      const size_t close = html.find('>', i);
      if (close != std::string_view::npos) kept = close + 1 - i;
    } else if (html[i] == '&') {
      kept = ReferenceLength(html.substr(i));
    } else if (html[i] == '/' || html[i] == 'h' || html[i] == 'H') {
      kept = AddressLength(html.substr(i));
    }
    if (kept == 0) {
      ++i;
      continue;
    }
    flush(i);
    out.append(html.substr(i, kept));
    i += kept;
    text_start = i;
  }
  flush(html.size());
  return out;
}

}  // namespace corvane
