#include "collect/page_template.h"

#include <re2/re2.h>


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

// Every non-overlapping match of the pattern from left to right, as the texts of its groups.
// An empty match moves on by one byte, so the loop always ends.
std::vector<std::vector<std::string>> AllMatches(const RE2& pattern, std::string_view text) {
  const int groups = pattern.NumberOfCapturingGroups();
  std::vector<re2::StringPiece> found(static_cast<size_t>(groups) + 1);
  std::vector<std::vector<std::string>> matches;
  const re2::StringPiece whole(text.data(), text.size());
  size_t at = 0;
  while (at <= text.size() &&
         pattern.Match(whole, at, text.size(), RE2::UNANCHORED, found.data(), groups + 1)) {
    std::vector<std::string> match;
    for (int g = 1; g <= groups; ++g) match.emplace_back(found[g].data(), found[g].size());
    matches.push_back(std::move(match));
    const size_t end = static_cast<size_t>(found[0].data() - text.data()) + found[0].size();
    at = found[0].empty() ? end + 1 : end;
  }
  return matches;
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
    const std::vector<std::vector<std::string>> items = AllMatches(t.item, text);
    if (items.empty()) continue;
    const std::vector<std::vector<std::string>> prices = AllMatches(t.price, text);
    if (used != nullptr) *used = t.page_template;
    std::vector<ListedItem> listed;
    for (size_t i = 0; i < items.size(); ++i) {
      ListedItem item = ItemOf(t.page_template->kind, items[i]);
      if (item.number.empty()) continue;
      if (i < prices.size()) item.price = prices[i][0];
      listed.push_back(std::move(item));
    }
    return listed;
  }
  return {};
}

}  // namespace corvane
