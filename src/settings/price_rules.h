#pragma once

// Price rules by range: the seller's ordered table that turns a supplier's price into a listing
// price. A rule holds a source price range, a multiplier and an amount (price × m + a), a
// rounding to a price shape sellers list at (whole yuan, .9, .99, ending in 9) either to the
// nearest such price or up to the next one, and a lowest price. The first rule whose range holds
// the source price applies; a price no rule holds stays as it is. Plain values and functions;
// safe from any thread.
//
// One text form serves the command line (`--price-rule`), the options file and the settings
// page: "FROM-TO:xM+A[:ROUND][:min=L]", e.g. "0-100:x1.5+2:.99-up:min=9.9". TO may be empty
// ("and above"), "+A" may be "-A", either of "xM" and "+A" may be left out (not both); ROUND is
// "none", "yuan", ".9", ".99" or "9", with "-up" for the next such price at or above.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class PriceRounding { kNone, kYuan, kPoint9, kPoint99, kNine };

struct PriceRule {
  double from = 0;
  std::optional<double> to;  // none = and above
  double multiplier = 1;
  double add = 0;
  PriceRounding rounding = PriceRounding::kNone;
  bool round_up = false;  // the next rounded price at or above, not the nearest
  std::optional<double> lowest;

  bool Holds(double price) const { return price >= from && (!to || price <= *to); }
  friend bool operator==(const PriceRule&, const PriceRule&) = default;
};

// The rule from its text form; nullopt with a one-line reason in *error (when given).
std::optional<PriceRule> ParsePriceRule(std::string_view text, std::string* error = nullptr);

// The rule's text form, as ParsePriceRule reads it back ("0-100:x1.5+2:.99-up:min=9.9"); parts
// that say nothing (x1, +0, none) are left out, but never both of "xM" and "+A".
std::string PriceRuleText(const PriceRule& rule);

// The price shapes of PriceRounding as the text form names them, and back.
std::string_view RoundingName(PriceRounding rounding);
std::optional<PriceRounding> RoundingFromName(std::string_view name);

// A price text as a number: ASCII spaces around, digits with at most one decimal point and at
// least one digit. nullopt for anything else (empty, "面议", "-5", "1e3").
std::optional<double> PriceValue(std::string_view text);

// The rule applied to a price, in whole fen (1/100 yuan): price × m + a, kept to the fen (half
// away from zero), then rounded to the rule's shape, then raised to the lowest price. A result
// below zero is zero, and the nearest rounded price is never below zero.
long long ApplyPriceRuleFen(const PriceRule& rule, double price);

// The position of the first rule whose range holds the price, the one rule that applies to it;
// nullopt when none holds it. The copy and the settings page's example both ask this, so they
// never disagree on which rule a price takes.
std::optional<size_t> FirstRuleHolding(const std::vector<PriceRule>& rules, double price);

// What the rules make of one price text.
struct PriceRuleResult {
  enum class Kind { kApplied, kNoRuleHolds, kNotANumber };
  Kind kind = Kind::kNoRuleHolds;
  std::string text;  // the new price, or the text as it was
};

// The first rule holding the price applies; the new price is written in yuan without trailing
// zeros ("139.9", "140", "0.99"), as the package writes adjusted prices.
PriceRuleResult ApplyPriceRules(const std::vector<PriceRule>& rules, std::string_view price);

// A price in fen as money with two decimals: 13990 → "139.90".
std::string FenText(long long fen);

}  // namespace corvane
