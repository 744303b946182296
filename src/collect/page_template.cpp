#include "collect/page_template.h"

#include <re2/re2.h>

#include "base/ascii_text.h"
#include "text/text_between.h"

namespace corvane {
namespace {

// "\n" is a line feed that is part of the pattern; "\\s" is the class of white space.
const std::vector<PageTemplate> kTemplates = {
    {TemplateKind::kPlain, "普通",
     "<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>",
     "&yen;</s><strong>(.*?)</strong>\n"},
    {TemplateKind::kWangpu, "旺铺",
     "<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>"},
    {TemplateKind::kStreet, "店铺街", "<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">",
     "<strong>(.*?) 元</strong>"},
    {TemplateKind::kNewMall, "新天猫",
     "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>"},
};

RE2::Options PatternOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(false);
  options.set_dot_nl(true);
  options.set_log_errors(false);
  // Room for the DFA on megabyte pages; beyond it RE2 falls back to a slower linear engine.
  options.set_max_mem(int64_t{64} << 20);
  return options;
}

re2::StringPiece Piece(std::string_view text) { return {text.data(), text.size()}; }

struct CompiledTemplate {
  explicit CompiledTemplate(const PageTemplate& t)
      : page_template(&t),
        item(Piece(t.ItemPattern), PatternOptions()),
        price(Piece(t.PricePattern), PatternOptions()) {}

  const PageTemplate* page_template;
  const RE2 item;
  const RE2 price;
};

// Compiled once; RE2 objects may be used from any number of threads at once.
const CompiledTemplate kCompiled[] = {
    CompiledTemplate(kTemplates[0]),
    CompiledTemplate(kTemplates[1]),
    CompiledTemplate(kTemplates[2]),
    CompiledTemplate(kTemplates[3]),
};

// One match: where it starts in the text and the texts of its groups.
struct Match {
  size_t at = 0;
  std::vector<std::string> groups;
};

// Every non-overlapping match of the pattern from left to right.
// An empty match moves on by one byte, so the loop always ends.
std::vector<Match> AllMatches(const RE2& pattern, std::string_view text) {
  const int groups = pattern.NumberOfCapturingGroups();
  std::vector<re2::StringPiece> found(static_cast<size_t>(groups) + 1);
  std::vector<Match> matches;
  const re2::StringPiece whole(text.data(), text.size());
  size_t at = 0;
  while (at <= text.size() &&
         pattern.Match(whole, at, text.size(), RE2::UNANCHORED, found.data(), groups + 1)) {
    Match match;
    match.at = static_cast<size_t>(found[0].data() - text.data());
    for (int g = 1; g <= groups; ++g) match.groups.emplace_back(found[g].data(), found[g].size());
    const size_t end = match.at + found[0].size();
    matches.push_back(std::move(match));
    at = found[0].empty() ? end + 1 : end;
  }
  return matches;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number a price text holds, written as the page writes it ("12", "12.50"): the text itself
// when it is one (blanks around it kept), otherwise the first number outside its tags and
// character references ("热卖</strong><strong>10.00" gives "10.00"), or "" when there is none.
std::string PriceNumber(const std::string& price) {
  const auto is_number = [](std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
      const size_t dot = i++;
      while (i < text.size() && IsDigit(text[i])) ++i;
      if (i == dot + 1) return false;
    }
    return i == text.size();
  };
  // Only ASCII blanks: a byte of a UTF-8 character (0xA0 of a no-break space) is never one,
  // whatever the process locale says.
  const std::string_view trimmed = TrimBlanks(price, kAsciiWhiteSpace);
  if (is_number(trimmed)) return price;
  std::string plain;  // the text without tags; a character reference becomes a space
  for (size_t i = 0; i < price.size(); ++i) {
    if (price[i] == '<') {
      const size_t end = price.find('>', i);
      if (end == std::string::npos) break;
      i = end;
      plain.push_back(' ');
    } else if (price[i] == '&') {
      const size_t end = price.find(';', i);
      if (end == std::string::npos || end - i > 10) {
        plain.push_back(' ');
        continue;
      }
      i = end;
      plain.push_back(' ');
    } else {
      plain.push_back(price[i]);
    }
  }
  for (size_t i = 0; i < plain.size(); ++i) {
    if (!IsDigit(plain[i])) continue;
    size_t end = i;
    while (end < plain.size() && IsDigit(plain[end])) ++end;
    if (end + 1 < plain.size() && plain[end] == '.' && IsDigit(plain[end + 1])) {
      ++end;
      while (end < plain.size() && IsDigit(plain[end])) ++end;
    }
    return plain.substr(i, end - i);
  }
  return {};
}

// The item's number and name from the groups of an item match, by the template's rule.
ListedItem ItemOf(TemplateKind kind, const std::vector<std::string>& groups) {
  ListedItem item;
  switch (kind) {
    case TemplateKind::kPlain:  // group 1 is the whole link
      item.number = TextBetween(groups[0], "id=", "&");
      item.name = groups[1];
      break;
    case TemplateKind::kWangpu:
      item.number = groups[0];
      item.name = groups[1];
      break;
    case TemplateKind::kStreet:  // the name is the link's title attribute
      item.number = groups[1];
      item.name = groups[0];
      break;
    case TemplateKind::kNewMall:  // the number is group 1 up to its first "&"
      item.number = TextBetween(groups[0], "", "&");
      item.name = groups[1];
      break;
  }
  return item;
}

}  // namespace

const std::vector<PageTemplate>& PageTemplates() { return kTemplates; }

std::string_view CutItemArea(std::string_view page) {
  const size_t sort = page.find("排序");
  if (sort != std::string_view::npos) page.remove_prefix(sort);
  const size_t end = page.find("到第");
  if (end == std::string_view::npos) return {};
  return page.substr(0, end);
}

std::vector<ListedItem> ExtractListedItems(std::string_view text, const PageTemplate** used) {
  if (used != nullptr) *used = nullptr;
  for (const CompiledTemplate& t : kCompiled) {
    const std::vector<Match> items = AllMatches(t.item, text);
    if (items.empty()) continue;
    const std::vector<Match> prices = AllMatches(t.price, text);
    if (used != nullptr) *used = t.page_template;
    // A price belongs to the item whose link precedes it most closely; an item takes the first
    // such price. Items and prices are both in page order, so one pass pairs them.
    std::vector<std::string> price_of(items.size());
    std::vector<bool> priced(items.size(), false);
    size_t item = 0;
    for (const Match& price : prices) {
      while (item + 1 < items.size() && items[item + 1].at < price.at) ++item;
      if (items[item].at >= price.at || priced[item]) continue;  // before every link, or second
      priced[item] = true;
      price_of[item] = PriceNumber(price.groups[0]);
    }
    std::vector<ListedItem> listed;
    for (size_t i = 0; i < items.size(); ++i) {
      ListedItem listed_item = ItemOf(t.page_template->kind, items[i].groups);
      if (listed_item.number.empty()) continue;
      listed_item.price = std::move(price_of[i]);
      listed.push_back(std::move(listed_item));
    }
    return listed;
  }
  return {};
}

}  // namespace corvane
