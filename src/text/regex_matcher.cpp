#include "text/regex_matcher.h"

#include <re2/re2.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "base/ascii_text.h"
#include "base/encoding.h"

namespace corvane {
namespace {

// ECMAScript white space and line terminators, and their complement, as RE2 class contents.
constexpr std::string_view kSpaces =
    "\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";
constexpr std::string_view kNonSpaces =
    "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    "\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    "\\x{3001}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";
// "." of ECMAScript: anything but a line terminator.
constexpr std::string_view kDot = "[^\\n\\r\\x{2028}\\x{2029}]";
constexpr std::string_view kAnyCharacter = "[\\x{0}-\\x{10FFFF}]";
constexpr std::string_view kNoCharacter = "[^\\x{0}-\\x{10FFFF}]";
constexpr int kMaxOctal = 0377;

char32_t DecodeChar(std::string_view text, size_t i, size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(text[i]) & kLeadMask[length];
  for (size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

// The first character boundary after p; text.size() + 1 when p is at or past the end.
size_t NextCharBoundary(std::string_view text, size_t p) {
  if (p >= text.size()) return text.size() + 1;
  size_t q = p + 1;
  while (q < text.size() && !IsUtf8CharBoundary(text, q)) ++q;
  return q;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

std::string CodePointEscape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

// Rewrites an ECMAScript 3 pattern into RE2 syntax in one left-to-right pass (no recursion, so
// deeply nested patterns cannot exhaust the stack). Quantifiers, groups and alternation keep
// their RE2 spelling; RE2 itself rejects the ones that are malformed.
class PatternTranslator {
 public:
  explicit PatternTranslator(std::string_view pattern) : in_(pattern) {}

  // The RE2 pattern, or nullopt when the pattern is malformed or cannot run on RE2.
  std::optional<std::string> Translate() {
    while (i_ < in_.size()) {
      const char c = in_[i_];
      bool ok = true;
      switch (c) {
        case '\\':
          ok = TranslateEscape();
          break;
        case '[':
          ok = TranslateClass();
          break;
        case '(':
          ok = TranslateGroupOpening();
          break;
        case '{':
          TranslateBrace();
          break;
        case '.':
          out_.append(kDot);
          ++i_;
          break;
        case ']':
        case '}':
          out_.push_back('\\');
          out_.push_back(c);
          ++i_;
          break;
        case ')':
        case '|':
        case '^':
        case '$':
        case '*':
        case '+':
        case '?':
          out_.push_back(c);
          ++i_;
          break;
        default:
          ok = TranslateLiteral();
          break;
      }
      if (!ok) return std::nullopt;
    }
    return std::move(out_);
  }

 private:
  // One class member: a single character or a predefined set such as \d.
  struct ClassAtom {
    bool is_set = false;
    char32_t c = 0;
    std::string set;  // RE2 class contents when is_set
  };

  bool TranslateLiteral() {
    const unsigned char b = in_[i_];
    if (b >= 0x80) {
      const size_t length = Utf8CharLength(in_, i_);
      if (length == 0) return false;
      out_.append(in_.substr(i_, length));
      i_ += length;
      return true;
    }
    AppendLiteral(b);
    ++i_;
    return true;
  }

  void AppendLiteral(char32_t c) {
    if (c < 0x80 && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == ' ' || c == '_')) {
      out_.push_back(static_cast<char>(c));
    } else if (c > 0x20 && c < 0x7F) {
      out_.push_back('\\');
      out_.push_back(static_cast<char>(c));
    } else {
      out_.append(CodePointEscape(c));
    }
  }

  bool TranslateEscape() {
    ++i_;  // the backslash
    if (i_ >= in_.size()) return false;
    const char c = in_[i_];
    switch (c) {
      case 'b':
      case 'B':
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        out_.push_back('\\');
        out_.push_back(c);
        ++i_;
        return true;
      case 's':
      case 'S':
        out_.append(c == 's' ? "[" : "[^").append(kSpaces).push_back(']');
        ++i_;
        return true;
      default:
        break;
    }
    if (c >= '1' && c <= '9') return false;  // a backreference
    const std::optional<char32_t> escaped = CharacterEscape(/*in_class=*/false);
    if (!escaped) return false;
    AppendLiteral(*escaped);
    return true;
  }

  // The character an escape stands for; i_ is on the character after the backslash and moves
  // past the escape. Returns nullopt for bytes that are not UTF-8.
  std::optional<char32_t> CharacterEscape(bool in_class) {
    const char c = in_[i_];
    switch (c) {
      case 'n':
        ++i_;
        return U'\n';
      case 'r':
        ++i_;
        return U'\r';
      case 't':
        ++i_;
        return U'\t';
      case 'v':
        ++i_;
        return U'\v';
      case 'f':
        ++i_;
        return U'\f';
      case 'x':
        if (i_ + 2 < in_.size() && HexDigitValue(in_[i_ + 1]) >= 0 &&
            HexDigitValue(in_[i_ + 2]) >= 0) {
          const char32_t value = HexDigitValue(in_[i_ + 1]) * 16 + HexDigitValue(in_[i_ + 2]);
          i_ += 3;
          return value;
        }
        ++i_;
        return U'x';
      case 'u':
        return UnicodeEscape();
      case 'c':
        if (i_ + 1 < in_.size() && IsAsciiLetter(in_[i_ + 1])) {
          const char32_t value = in_[i_ + 1] % 32;
          i_ += 2;
          return value;
        }
        // "\c" without a letter is a backslash; the "c" is read again as itself.
        return U'\\';
      default:
        break;
    }
    if (c == '0' || (in_class && IsOctalDigit(c))) return OctalEscape();
    const size_t length = Utf8CharLength(in_, i_);
    if (length == 0) return std::nullopt;
    const char32_t value = DecodeChar(in_, i_, length);
    i_ += length;
    return value;
  }

  // Up to three octal digits with a value of at most 0377, as older engines read them.
  char32_t OctalEscape() {
    int value = 0;
    for (int digits = 0; digits < 3 && i_ < in_.size() && IsOctalDigit(in_[i_]); ++digits) {
      const int next = value * 8 + (in_[i_] - '0');
      if (next > kMaxOctal) break;
      value = next;
      ++i_;
    }
    return static_cast<char32_t>(value);
  }

  // Four hexadecimal digits after \u at position i (on the "u"); -1 when they are not there.
  int FourHexDigits(size_t i) const {
    if (i + 4 >= in_.size()) return -1;
    int value = 0;
    for (size_t k = 1; k <= 4; ++k) {
      const int digit = HexDigitValue(in_[i + k]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  char32_t UnicodeEscape() {
    const int high = FourHexDigits(i_);
    if (high < 0) {
      ++i_;
      return U'u';
    }
    i_ += 5;
    // A surrogate pair written as two escapes is one character. A lone surrogate stays as it
    // is: no UTF-8 text contains one, so it never matches.
    if (high >= 0xD800 && high <= 0xDBFF && i_ + 1 < in_.size() && in_[i_] == '\\' &&
        in_[i_ + 1] == 'u') {
      const int low = FourHexDigits(i_ + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i_ += 6;
        return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
      }
    }
    return static_cast<char32_t>(high);
  }

  bool TranslateGroupOpening() {
    ++i_;
    if (i_ < in_.size() && in_[i_] == '?') {
      // Only (?: runs on RE2; lookaheads cannot, anything else is malformed.
      if (i_ + 1 >= in_.size() || in_[i_ + 1] != ':') return false;
      i_ += 2;
      out_.append("(?:");
      return true;
    }
    out_.push_back('(');
    return true;
  }

  // "{n}", "{n,}" and "{n,m}" are quantifiers; any other brace is a literal brace.
  void TranslateBrace() {
    size_t j = i_ + 1;
    const size_t first_digits = j;
    while (j < in_.size() && IsAsciiDigit(in_[j])) ++j;
    bool quantifier = j > first_digits;
    if (quantifier && j < in_.size() && in_[j] == ',') {
      ++j;
      while (j < in_.size() && IsAsciiDigit(in_[j])) ++j;
    }
    quantifier = quantifier && j < in_.size() && in_[j] == '}';
    if (quantifier) {
      out_.append(in_.substr(i_, j + 1 - i_));
      i_ = j + 1;
    } else {
      out_.append("\\{");
      ++i_;
    }
  }

  std::optional<ClassAtom> ReadClassAtom() {
    ClassAtom atom;
    if (in_[i_] != '\\') {
      const size_t length = Utf8CharLength(in_, i_);
      if (length == 0) return std::nullopt;
      atom.c = DecodeChar(in_, i_, length);
      i_ += length;
      return atom;
    }
    ++i_;
    if (i_ >= in_.size()) return std::nullopt;
    const char c = in_[i_];
    switch (c) {
      case 'b':
        ++i_;
        atom.c = U'\b';
        return atom;
      case 'd':
      case 'D':
      case 'w':
      case 'W':
        atom.is_set = true;
        atom.set = {'\\', c};
        ++i_;
        return atom;
      case 's':
      case 'S':
        atom.is_set = true;
        atom.set = c == 's' ? kSpaces : kNonSpaces;
        ++i_;
        return atom;
      default:
        break;
    }
    const std::optional<char32_t> escaped = CharacterEscape(/*in_class=*/true);
    if (!escaped) return std::nullopt;
    atom.c = *escaped;
    return atom;
  }

  static void AppendClassAtom(const ClassAtom& atom, std::string* out) {
    out->append(atom.is_set ? atom.set : CodePointEscape(atom.c));
  }

  // A class up to its closing "]". Every member is written as a code point escape, so no
  // character can take a meaning in RE2 that it lacks here ("[:", "^", "-").
  bool TranslateClass() {
    ++i_;
    bool negated = false;
    if (i_ < in_.size() && in_[i_] == '^') {
      negated = true;
      ++i_;
    }
    std::string members;
    while (true) {
      if (i_ >= in_.size()) return false;  // no closing bracket
      if (in_[i_] == ']') {
        ++i_;
        break;
      }
      const std::optional<ClassAtom> low = ReadClassAtom();
      if (!low) return false;
      const bool range = i_ + 1 < in_.size() && in_[i_] == '-' && in_[i_ + 1] != ']';
      if (!range) {
        AppendClassAtom(*low, &members);
        continue;
      }
      ++i_;  // the dash
      const std::optional<ClassAtom> high = ReadClassAtom();
      if (!high) return false;
      if (low->is_set || high->is_set) {
        // A set cannot bound a range: the dash is then a member of its own.
        AppendClassAtom(*low, &members);
        members.append(CodePointEscape(U'-'));
        AppendClassAtom(*high, &members);
        continue;
      }
      if (low->c > high->c) return false;
      members.append(CodePointEscape(low->c)).append("-").append(CodePointEscape(high->c));
    }
    if (members.empty()) {
      out_.append(negated ? kAnyCharacter : kNoCharacter);
    } else {
      out_.append(negated ? "[^" : "[").append(members).push_back(']');
    }
    return true;
  }

  std::string_view in_;
  size_t i_ = 0;
  std::string out_;
};

// Bytes of group k of a match as the caller sees them; "" for a group that took no part.
std::string_view GroupText(const re2::StringPiece* groups, int k) {
  if (groups[k].data() == nullptr) return {};
  return std::string_view(groups[k].data(), groups[k].size());
}

}  // namespace

struct RegexMatcher::Compiled {
  Compiled(std::string_view source, const std::string& translated, const RE2::Options& options,
           bool global_search)
      : pattern(source), re(translated, options), global(global_search) {}

  // Calls on_match(groups, begin, end) for each match in turn (all or the first) until it
  // returns false. Matches never begin inside a UTF-8 character; after an empty match the
  // search resumes one character further, as ECMAScript engines do.
  template <typename OnMatch>
  void ForEachMatch(std::string_view text, OnMatch on_match) const {
    if (text.data() == nullptr) text = std::string_view("");
    const int group_count = 1 + re.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> groups(group_count);
    const re2::StringPiece whole(text.data(), text.size());
    size_t pos = 0;
    while (pos <= text.size()) {
      if (!re.Match(whole, pos, text.size(), RE2::UNANCHORED, groups.data(), group_count)) break;
      const size_t begin = groups[0].data() - text.data();
      const size_t end = begin + groups[0].size();
      if (!IsUtf8CharBoundary(text, begin)) {
        pos = NextCharBoundary(text, begin);
        continue;
      }
      if (!on_match(groups.data(), begin, end) || !global) break;
      pos = end > begin ? end : NextCharBoundary(text, end);
    }
  }

  const std::string pattern;
  const RE2 re;
  const bool global;
};

// A copy of the searched text and the byte spans of every match and its groups.
struct RegexMatcher::MatchSet {
  static constexpr size_t kNoSpan = std::string::npos;
  struct Span {
    size_t begin = kNoSpan;
    size_t size = 0;
  };

  std::string_view Text(int match, int group) const {
    const Span& span = spans[static_cast<size_t>(match) * (1 + group_count) + group];
    if (span.begin == kNoSpan) return {};
    return std::string_view(text).substr(span.begin, span.size);
  }

  std::string text;
  int group_count = 0;
  std::vector<Span> spans;  // (1 + group_count) per match: the whole match, then each group
};

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher&) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher&) = default;

bool RegexMatcher::Create(std::string_view pattern, bool ignore_case, bool multiline, bool global) {
  compiled_.reset();
  matches_.reset();
  match_count_ = 0;
  std::optional<std::string> translated = PatternTranslator(pattern).Translate();
  if (!translated) return false;
  if (multiline) translated->insert(0, "(?m)");
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(!ignore_case);
  options.set_log_errors(false);
  auto compiled = std::make_shared<const Compiled>(pattern, *translated, options, global);
  if (!compiled->re.ok()) return false;
  compiled_ = std::move(compiled);
  return true;
}

std::string RegexMatcher::GetPattern() const { return compiled_ ? compiled_->pattern : ""; }

std::string RegexMatcher::Replace(std::string_view text, std::string_view replacement) const {
  if (!compiled_) return std::string(text);
  const int group_count = compiled_->re.NumberOfCapturingGroups();
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  compiled_->ForEachMatch(text, [&](const re2::StringPiece* groups, size_t begin, size_t end) {
    out.append(text.substr(copied, begin - copied));
    for (size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      const char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
      if (c != '$' || next == '\0') {
        out.push_back(c);
        continue;
      }
      if (next == '$') {
        out.push_back('$');
      } else if (next == '&') {
        out.append(text.substr(begin, end - begin));
      } else if (next == '`') {
        out.append(text.substr(0, begin));
      } else if (next == '\'') {
        out.append(text.substr(end));
      } else if (IsAsciiDigit(next)) {
        // Two digits when they name a group, else one digit; $0 and missing groups stay.
        const int one = next - '0';
        const bool has_second = i + 2 < replacement.size() && IsAsciiDigit(replacement[i + 2]);
        const int two = has_second ? one * 10 + (replacement[i + 2] - '0') : 0;
        if (has_second && two >= 1 && two <= group_count) {
          out.append(GroupText(groups, two));
          i += 2;
        } else if (one >= 1 && one <= group_count) {
          out.append(GroupText(groups, one));
          ++i;
        } else {
          out.push_back('$');
        }
        continue;
      } else {
        out.push_back('$');
        continue;
      }
      ++i;
    }
    copied = end;
    return true;
  });
  out.append(text.substr(copied));
  return out;
}

int RegexMatcher::Execute(std::string_view text) {
  matches_.reset();
  match_count_ = 0;
  if (!compiled_) return 0;
  auto matches = std::make_shared<MatchSet>();
  matches->text.assign(text.data() == nullptr ? "" : text.data(), text.size());
  matches->group_count = compiled_->re.NumberOfCapturingGroups();
  const char* const base = matches->text.data();
  int count = 0;
  compiled_->ForEachMatch(matches->text,
                          [&](const re2::StringPiece* groups, size_t /*begin*/, size_t /*end*/) {
                            for (int k = 0; k <= matches->group_count; ++k) {
                              MatchSet::Span span;
                              if (groups[k].data() != nullptr) {
                                span.begin = groups[k].data() - base;
                                span.size = groups[k].size();
                              }
                              matches->spans.push_back(span);
                            }
                            return ++count < std::numeric_limits<int>::max();
                          });
  match_count_ = count;
  matches_ = std::move(matches);
  return count;
}

int RegexMatcher::MatchCount() const { return match_count_; }

std::string RegexMatcher::MatchValue(int i) const {
  if (!matches_ || i < 1 || i > match_count_) return "";
  return std::string(matches_->Text(i - 1, 0));
}

std::string RegexMatcher::SubMatch(int i, int j) const {
  if (!matches_ || i < 1 || i > match_count_ || j < 1 || j > matches_->group_count) return "";
  return std::string(matches_->Text(i - 1, j));
}

int RegexMatcher::SubMatchCount() const {
  return match_count_ > 0 && matches_ ? matches_->group_count : 0;
}

}  // namespace corvane
