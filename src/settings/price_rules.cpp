#include "settings/price_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/ascii_text.h"

namespace corvane {
namespace {

// No listing price comes near this (a trillion yuan); larger results stop here so that the
// conversion to whole fen cannot overflow.
constexpr double kLargestPrice = 1e12;

std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Whole fen of a yuan amount, half away from zero. The amount is first taken to the millionth of
// a yuan, so that binary noise (29.985 held as 29.98499…) cannot decide the rounding.
long long Fen(double yuan) {
  yuan = std::clamp(yuan, -kLargestPrice, kLargestPrice);
  return std::llround(std::nearbyint(yuan * 1e6) / 1e4);
}

// The price shape as a modulus and a remainder in fen: whole yuan 100/0, .9 100/90, .99 100/99,
// ending in 9 yuan 1000/900.
std::pair<long long, long long> Shape(PriceRounding rounding) {
  switch (rounding) {
    case PriceRounding::kYuan:
      return {100, 0};
    case PriceRounding::kPoint9:
      return {100, 90};
    case PriceRounding::kPoint99:
      return {100, 99};
    case PriceRounding::kNine:
      return {1000, 900};
    case PriceRounding::kNone:
      break;
  }
  return {1, 0};
}

long long RoundFen(long long fen, PriceRounding rounding, bool up) {
  const auto [modulus, remainder] = Shape(rounding);
  const long long above = fen + ((remainder - fen) % modulus + modulus) % modulus;
  if (up || above == fen) return above;
  const long long below = above - modulus;
  if (below < 0) return above;
  return fen - below < above - fen ? below : above;  // a tie goes up
}

}  // namespace

std::string_view RoundingName(PriceRounding rounding) {
  switch (rounding) {
    case PriceRounding::kYuan:
      return "yuan";
    case PriceRounding::kPoint9:
      return ".9";
    case PriceRounding::kPoint99:
      return ".99";
    case PriceRounding::kNine:
      return "9";
    case PriceRounding::kNone:
      break;
  }
  return "none";
}

std::optional<PriceRounding> RoundingFromName(std::string_view name) {
  for (PriceRounding r : {PriceRounding::kNone, PriceRounding::kYuan, PriceRounding::kPoint9,
                          PriceRounding::kPoint99, PriceRounding::kNine}) {
    if (name == RoundingName(r)) return r;
  }
  return std::nullopt;
}

std::optional<double> PriceValue(std::string_view text) {
  text = TrimBlanks(text, " ");
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const char* first = text.data();
  std::string padded;
  if (text.front() == '.') {  // from_chars wants a digit first
    padded = "0" + std::string(text);
    first = padded.data();
    text = padded;
  }
  const auto result = std::from_chars(first, first + text.size(), value);
  if (result.ec != std::errc() || result.ptr != first + text.size()) return std::nullopt;
  return value;
}

std::optional<PriceRule> ParsePriceRule(std::string_view text, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<PriceRule> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2) return fail("需要 价格范围:计算方式，例如 0-100:x1.5+2");

  PriceRule rule;
  const std::string_view range = parts[0];
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos) return fail("价格范围应为 起-止，例如 0-100 或 100-");
  const std::optional<double> from = PriceValue(range.substr(0, dash));
  if (!from) return fail("价格范围的起点不是数字：" + std::string(range.substr(0, dash)));
  rule.from = *from;
  const std::string_view to_text = TrimBlanks(range.substr(dash + 1), " ");
  if (!to_text.empty()) {
    rule.to = PriceValue(to_text);
    if (!rule.to) return fail("价格范围的终点不是数字：" + std::string(to_text));
    if (*rule.to < rule.from) return fail("价格范围的终点小于起点");
  }

  std::string_view formula = TrimBlanks(parts[1], " ");
  if (formula.empty()) return fail("缺少计算方式（xM+A）");
  if (formula.front() == 'x' || formula.front() == 'X') {
    formula.remove_prefix(1);
    const size_t sign = formula.find_first_of("+-");
    const std::optional<double> m = PriceValue(formula.substr(0, sign));
    if (!m || *m <= 0) return fail("倍数应为大于0的数字：" + std::string(formula.substr(0, sign)));
    rule.multiplier = *m;
    formula = sign == std::string_view::npos ? std::string_view() : formula.substr(sign);
  }
  if (!formula.empty()) {
    if (formula.front() != '+' && formula.front() != '-') {
      return fail("计算方式应为 xM+A：" + std::string(parts[1]));
    }
    const std::optional<double> a = PriceValue(formula.substr(1));
    if (!a) return fail("加减的金额不是数字：" + std::string(formula.substr(1)));
    rule.add = formula.front() == '-' ? -*a : *a;
  }

  bool rounding_seen = false;
  for (size_t i = 2; i < parts.size(); ++i) {
    std::string_view part = TrimBlanks(parts[i], " ");
    if (part.starts_with("min=")) {
      if (rule.lowest) return fail("最低价写了两次");
      rule.lowest = PriceValue(part.substr(4));
      if (!rule.lowest) return fail("最低价不是数字：" + std::string(part.substr(4)));
      continue;
    }
    if (rounding_seen) return fail("无法识别：" + std::string(part));
    rounding_seen = true;
    if (part.ends_with("-up")) {
      rule.round_up = true;
      part.remove_suffix(3);
    }
    const std::optional<PriceRounding> rounding = RoundingFromName(part);
    if (!rounding) {
      return fail("取整方式应为 none、yuan、.9、.99 或 9（可加 -up）：" + std::string(parts[i]));
    }
    rule.rounding = *rounding;
  }
  return rule;
}

std::string PriceRuleText(const PriceRule& rule) {
  std::string text = NumberText(rule.from) + "-" + (rule.to ? NumberText(*rule.to) : "") + ":";
  const bool show_add = rule.add != 0 || rule.multiplier == 1;
  if (rule.multiplier != 1 || !show_add) text += "x" + NumberText(rule.multiplier);
  if (show_add) text += (rule.add < 0 ? "-" : "+") + NumberText(std::fabs(rule.add));
  if (rule.rounding != PriceRounding::kNone || rule.round_up) {
    text += ":" + std::string(RoundingName(rule.rounding)) + (rule.round_up ? "-up" : "");
  }
  if (rule.lowest) text += ":min=" + NumberText(*rule.lowest);
  return text;
}

long long ApplyPriceRuleFen(const PriceRule& rule, double price) {
  long long fen = std::max(0LL, Fen(price * rule.multiplier + rule.add));
  fen = RoundFen(fen, rule.rounding, rule.round_up);
  if (rule.lowest) fen = std::max(fen, Fen(*rule.lowest));
  return fen;
}

std::optional<size_t> FirstRuleHolding(const std::vector<PriceRule>& rules, double price) {
  for (size_t i = 0; i < rules.size(); ++i) {
    if (rules[i].Holds(price)) return i;
  }
  return std::nullopt;
}

PriceRuleResult ApplyPriceRules(const std::vector<PriceRule>& rules, std::string_view price) {
  const std::optional<double> value = PriceValue(price);
  if (!value) return {PriceRuleResult::Kind::kNotANumber, std::string(price)};
  const std::optional<size_t> holding = FirstRuleHolding(rules, *value);
  if (!holding) return {PriceRuleResult::Kind::kNoRuleHolds, std::string(price)};
  std::string text = FenText(ApplyPriceRuleFen(rules[*holding], *value));
  if (text.ends_with("0")) text.pop_back();
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return {PriceRuleResult::Kind::kApplied, std::move(text)};
}

std::string FenText(long long fen) {
  const long long cents = fen % 100;
  return std::to_string(fen / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

}  // namespace corvane
