#pragma once

// The numbers of the settings page that a ticked box puts to work: "价格调整"'s percentage and
// its decimals, and the quantity of "库存统一为". A ticked box with an empty box or a text that
// is no number beside it would make every price 0 or empty every SKU quantity while the job
// reports success, so a job does not start and the settings are not saved while one is unusable
// (CopyJob::Start, SaveSettings, `corvane-cli copy`); the settings page marks the box. Plain
// functions; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace corvane {

// The most a stock quantity may be: ten times it still fits 64 bits.
inline constexpr unsigned long long kMaxStockValue = 1'000'000'000'000'000'000ULL;

// A percentage that "价格调整" can apply: digits, then at most a decimal point and more digits
// ("150", "87.5"; ASCII spaces around allowed), more than 0 and at most 10000.
bool UsablePricePercent(std::string_view text);
// Decimals that "价格调整" can keep: empty (every digit is kept) or a whole number 0 to 6.
bool UsablePriceDecimals(std::string_view text);
// A stock quantity "库存统一为" can give every SKU: digits only (ASCII spaces around allowed),
// at most kMaxStockValue.
bool UsableStockValue(std::string_view text);

// One number box that its ticked box would use and that holds no usable number.
struct UnusableNumber {
  enum class Box {
    kPricePercent,   // the percentage after "价格调整"
    kPriceDecimals,  // the box after "％ 保留小数位"
    kStockValue,     // the box after "库存统一为"
  };
  Box box = Box::kPricePercent;
  std::string text;  // as typed

  friend bool operator==(const UnusableNumber&, const UnusableNumber&) = default;
};

// Every box of the page that is in use and holds no usable number, in the page's order. The
// percentage and its decimals are in use when "价格调整" is ticked and no price rule takes their
// place; the stock box when "库存统一为" is ticked.
std::vector<UnusableNumber> UnusableNumbers(const SettingsPage& page);

// The one line that names a box and what is wrong with it, e.g.
// "“价格调整”已勾选，但百分比没有填写".
std::string UnusableNumberLine(const UnusableNumber& number);

// The message for the seller: one line per box, then what to do. Empty for no boxes.
std::string UnusableNumbersMessage(const std::vector<UnusableNumber>& numbers);

}  // namespace corvane
