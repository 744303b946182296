#pragma once

// RegexMatcher runs one regular expression, written in the ECMAScript 3 dialect that item
// descriptions are searched with, over UTF-8 texts and keeps the matches of the last run for
// reading by 1-based position. Its owner (each copy-job worker has one) uses it on one thread at a
// time; copies share the compiled pattern and the last matches, which never change, so copies may
// be used on different threads. Patterns run on RE2, which never backtracks: one search takes time
// linear in the text whatever the page holds.
//
// Dialect: capture groups, (?: ), greedy and lazy quantifiers (* + ? {n} {n,} {n,m} and their ?
// forms), alternation, classes with ranges, [^] for any character and [] for none, ^ and $, \b
// and \B, \d \w \s and their negations (\s also takes the Unicode spaces, U+FEFF, U+2028 and
// U+2029), \n \r \t \v \f \0, \xHH, \uXXXX (surrogate pairs joined), \cX, and an escaped
// character that has no meaning of its own (such as \< \> \/ \- \" \') stands for itself. "."
// matches any character except \n, \r, U+2028 and U+2029. Differences from an ECMAScript engine,
// all caused by RE2:
//   - backreferences (\1 to \9) and lookaheads ((?= and (?!) cannot run: Create refuses such a
//     pattern at once instead of failing at the first run;
//   - repeat counts above 1000 are refused by Create;
//   - in multi-line mode ^ and $ see only \n as a line break (not \r, U+2028 or U+2029);
//   - ignoring case uses Unicode simple case folding.

#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class RegexMatcher {
 public:
  RegexMatcher();
  ~RegexMatcher();
  RegexMatcher(const RegexMatcher&);
  RegexMatcher& operator=(const RegexMatcher&);

  // Compiles the pattern; drops the previous pattern and matches and sets the match count to 0.
  // ignore_case: letters match in either case; multiline: ^ and $ also match at line breaks;
  // global: Execute and Replace take all non-overlapping matches, else only the first. Returns
  // false, leaving the matcher without a pattern, when the pattern is malformed, is not valid
  // UTF-8 or uses a construct RE2 cannot run (see above).
  bool Create(std::string_view pattern, bool ignore_case = true, bool multiline = true,
              bool global = true);

  // The pattern as given to the last successful Create; "" when there is none.
  std::string GetPattern() const;

  // The text with the matches (all or the first, by the global flag) replaced by the
  // replacement, in which $1 to $99 stand for a group ("" when the group took no part; $n with
  // no such group stays as written), $& for the match, $` for the text before it, $' for the
  // text after it and $$ for "$". Returns the text unchanged when there is no pattern. Does not
  // change the matches of the last Execute.
  std::string Replace(std::string_view text, std::string_view replacement) const;

  // Finds the matches in the text (all non-overlapping ones from left to right, or the first),
  // keeps them in place of the previous ones and returns their number. After an empty match the
  // search goes on one character further. Returns 0 when there is no pattern. The text should be
  // UTF-8; other bytes never match "." or a class but do no harm.
  int Execute(std::string_view text);

  // The number of matches of the last Execute; 0 after Create.
  int MatchCount() const;

  // The text of match i (1-based); "" when there is no such match.
  std::string MatchValue(int i) const;

  // The text of group j (1-based) of match i (1-based); "" when the group took no part in the
  // match or there is no such match or group.
  std::string SubMatch(int i, int j) const;

  // The number of capture groups of the pattern when the last Execute found a match, else 0.
  int SubMatchCount() const;

 private:
  struct Compiled;
  struct MatchSet;

  std::shared_ptr<const Compiled> compiled_;
  std::shared_ptr<const MatchSet> matches_;
  int match_count_ = 0;
};

}  // namespace corvane
