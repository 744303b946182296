// Feeds arbitrary bytes to the reading of a listing page as the listing threads do it: decoding
// by charset (the first line of the input is the Content-Type header), the item area cut, the
// four templates and the pairing of prices with items. Every item has a number, every price is
// empty or a number, and a page no template matches yields nothing. Any crash, sanitizer report,
// hang or broken invariant (__builtin_trap) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collect/page_template.h"
#include "collect/page_text.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Digits with at most one "." between digits, blanks around allowed.
bool IsPrice(std::string_view price) {
  while (!price.empty() && IsBlank(price.front())) price.remove_prefix(1);
  while (!price.empty() && IsBlank(price.back())) price.remove_suffix(1);
  if (price.empty()) return false;
  bool dot = false;
  for (size_t i = 0; i < price.size(); ++i) {
    if (price[i] == '.') {
      if (dot || i == 0 || i + 1 == price.size()) return false;
      dot = true;
    } else if (price[i] < '0' || price[i] > '9') {
      return false;
    }
  }
  return true;
}

void CheckItems(std::string_view text) {
  const corvane::PageTemplate* used = nullptr;
  const std::vector<corvane::ListedItem> items = corvane::ExtractListedItems(text, &used);
  if (used == nullptr) Check(items.empty());
  for (const corvane::ListedItem& item : items) {
    Check(!item.number.empty());
    Check(item.price.empty() || IsPrice(item.price));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string_view content_type =
      line_end == std::string_view::npos ? std::string_view() : input.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? input : input.substr(line_end + 1);
  const std::string text = corvane::DecodePageBytes(std::string(body), content_type);
  Check(text.find('\0') == std::string::npos);
  const std::string_view area = corvane::CutItemArea(text);
  Check(area.empty() || text.find(area) != std::string::npos);
  // The whole text when the page has no item area, so that every input reaches the templates.
  CheckItems(area.empty() ? std::string_view(text) : area);
  return 0;
}
