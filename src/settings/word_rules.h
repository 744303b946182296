#pragma once

// The seller's word list: words to replace and words to remove in titles and descriptions,
// applied in file order after the settings page's three replacement rows. The list lives in one
// UTF-8 file beside options.ini ("words.txt"), one rule per line: "旧词=>新词" replaces, a line
// with one word removes it, "#" starts a comment, blank lines say nothing. In a description only
// text changes: tags with their attributes, character references and picture addresses are
// never touched, so a rule can neither break the markup nor a picture's reference. Plain values
// and functions; safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct WordRule {
  std::string from;
  std::string to;  // empty = the word is removed
  friend bool operator==(const WordRule&, const WordRule&) = default;
};

// A line that is no rule, as the seller should read it: "第3行：…".
struct WordRuleProblem {
  int line = 0;  // from 1
  std::string reason;
};

// The rules of a word list's text, in order; each line that is no rule is left out and named in
// *problems (when given). A UTF-8 byte order mark at the start is skipped.
std::vector<WordRule> ParseWordRules(std::string_view text,
                                     std::vector<WordRuleProblem>* problems = nullptr);

// "第N行：reason" lines joined by "；".
std::string WordRuleProblemText(const std::vector<WordRuleProblem>& problems);

// The starter list Corvane offers: the superlatives listings must not use, one per line to
// remove, with a comment that says so. The seller edits it like any other list.
std::string_view StarterWordList();

// "words.txt" in the folder of the options file.
std::filesystem::path WordListPath(const std::filesystem::path& options_file);

// Each rule in order: every occurrence of its word, letter case exact, replaced or removed.
std::string ApplyWordRules(std::string text, const std::vector<WordRule>& rules);

// ApplyWordRules on the text of an HTML fragment only: "<…>" tags, "&…;" character references
// and addresses ("http://", "https://" or "//" up to the next blank, quote or "<") are kept as
// they are, and a word never matches across one of them.
std::string ApplyWordRulesToHtml(std::string_view html, const std::vector<WordRule>& rules);

}  // namespace corvane
