#include "settings/page_numbers.h"

#include <optional>

#include "base/ascii_text.h"
#include "settings/price_rules.h"

namespace corvane {
namespace {

// The text's value when it is digits only (ASCII spaces around allowed) and at most `limit`.
bool WholeNumberUpTo(std::string_view text, unsigned long long limit) {
  text = TrimBlanks(text, " ");
  if (text.empty()) return false;
  unsigned long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
    if (value > limit) return false;
  }
  return true;
}

bool IsBlank(std::string_view text) { return TrimBlanks(text, " ").empty(); }

}  // namespace

bool UsablePricePercent(std::string_view text) {
  text = TrimBlanks(text, " ");
  const size_t point = text.find('.');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(text.substr(0, point)) ||
      (point != std::string_view::npos && !digits(text.substr(point + 1)))) {
    return false;
  }
  const std::optional<double> value = PriceValue(text);
  return value && *value > 0 && *value <= 10000;
}

bool UsablePriceDecimals(std::string_view text) {
  return IsBlank(text) || WholeNumberUpTo(text, 6);
}

bool UsableStockValue(std::string_view text) { return WholeNumberUpTo(text, kMaxStockValue); }

std::vector<UnusableNumber> UnusableNumbers(const SettingsPage& page) {
  std::vector<UnusableNumber> unusable;
  if (page.price_adjust && page.price_rules.empty()) {
    if (!UsablePricePercent(page.price_percent)) {
      unusable.push_back({UnusableNumber::Box::kPricePercent, page.price_percent});
    }
    if (!UsablePriceDecimals(page.price_decimals)) {
      unusable.push_back({UnusableNumber::Box::kPriceDecimals, page.price_decimals});
    }
  }
  if (page.stock_unify && !UsableStockValue(page.stock_value)) {
    unusable.push_back({UnusableNumber::Box::kStockValue, page.stock_value});
  }
  return unusable;
}

std::string UnusableNumberLine(const UnusableNumber& number) {
  const bool empty = IsBlank(number.text);
  const std::string typed = "“" + number.text + "”";
  switch (number.box) {
    case UnusableNumber::Box::kPricePercent:
      return empty ? "“价格调整”已勾选，但百分比没有填写"
                   : "“价格调整”已勾选，但百分比" + typed + "不是大于0、不超过10000的数字";
    case UnusableNumber::Box::kPriceDecimals:
      return "“价格调整”已勾选，但保留小数位" + typed + "不是0到6的整数";
    case UnusableNumber::Box::kStockValue:
      return empty ? "“库存统一为”已勾选，但库存数量没有填写"
                   : "“库存统一为”已勾选，但库存数量" + typed + "不是整数";
  }
  return {};
}

std::string UnusableNumbersMessage(const std::vector<UnusableNumber>& numbers) {
  if (numbers.empty()) return {};
  std::string message;
  for (const UnusableNumber& number : numbers) message += UnusableNumberLine(number) + "\n";
  return message + "请填写数字，或取消勾选。";
}

}  // namespace corvane
