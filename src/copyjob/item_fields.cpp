#include "copyjob/item_fields.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "settings/word_rules.h"
#include "text/text_replace.h"

namespace corvane {
namespace {

constexpr std::string_view kItem = "item_get_response/item/";
constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";     // U+3000
constexpr uint64_t kMaxWholeNumber = 1'000'000'000'000'000'000;  // 10^18: ten times fits 64 bits

std::string ItemValue(const XmlPath& xml, std::string_view name) {
  std::string path(kItem);
  path.append(name);
  return xml.GetValue(path);
}

// The entity rewrites shared by both descriptions, in their order.
std::string RewriteEntities(std::string_view text) {
  std::string out = ReplaceAll(text, "&quot;", "\"\"");
  out = ReplaceAll(out, ",", "，");
  out = ReplaceAll(out, "&lt;", "<");
  out = ReplaceAll(out, "&gt;", ">");
  out = ReplaceAll(out, "&amp;nbsp;", " ");
  out = ReplaceAll(out, "&amp;ldquo;", "“");
  out = ReplaceAll(out, "&amp;rdquo;", "”");
  out = ReplaceAll(out, "&amp;hellip;", "…");
  return ReplaceAll(out, "&amp;mdash;", "—");
}

// The text without the ASCII spaces and full-width spaces it starts with.
std::string_view TrimLeadingSpaces(std::string_view text) {
  while (true) {
    if (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthSpace)) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      return text;
    }
  }
}

// The value of a text that is a whole number: decimal digits only, ASCII spaces around them
// allowed. nullopt for any other text and for a number above `limit` (at most 10^18).
std::optional<uint64_t> WholeNumberFromText(std::string_view text, uint64_t limit) {
  text = TrimBlanks(text, " ");
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

// The value of `decimals_text` when it is a whole number 0-6 (ASCII spaces around it allowed),
// otherwise -1.
int DecimalsFromText(std::string_view text) {
  const std::optional<uint64_t> value = WholeNumberFromText(text, 6);
  return value ? static_cast<int>(*value) : -1;
}

// The item's stock: with the page's unified stock on and a whole number typed, that number for
// every SKU (the SKU fold writes it as typed) and so the number times the SKU count for the item,
// or the number itself without SKUs. With the option off, or a stock text that is no whole
// number or whose sum would not fit, the answer's own num stays: a made-up total is worse than
// the platform's.
std::string ItemStock(std::string num, const SettingsPage& page, int sku_count) {
  if (!page.stock_unify) return num;
  const std::optional<uint64_t> stock = WholeNumberFromText(page.stock_value, kMaxWholeNumber);
  if (!stock) return num;
  const uint64_t skus = sku_count > 0 ? static_cast<uint64_t>(sku_count) : 1;
  if (*stock > std::numeric_limits<uint64_t>::max() / skus) return num;
  return std::to_string(*stock * skus);
}

// Rounds a number text written by FormatNumber half away from zero to `decimals` fraction
// digits, working on its decimal digits so that the binary value behind the text plays no part.
// A text with no more fraction digits than that (or no number at all) comes back unchanged.
std::string RoundNumberText(const std::string& text, int decimals) {
  std::string_view rest = text;
  bool negative = false;
  if (rest.starts_with('-')) {
    negative = true;
    rest.remove_prefix(1);
  }
  std::string digits;
  long point = -1;  // digits before the decimal point
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return text;  // "inf", "nan"
  if (point < 0) point = static_cast<long>(digits.size());
  if (i < rest.size()) {
    std::string_view exponent_text = rest.substr(i);
    if (!exponent_text.starts_with('e')) return text;
    exponent_text.remove_prefix(1);
    if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
    long exponent = 0;
    const auto parsed = std::from_chars(exponent_text.data(),
                                        exponent_text.data() + exponent_text.size(), exponent);
    if (parsed.ec != std::errc() || exponent < -400 || exponent > 400) return text;
    point += exponent;
  }
  const long fraction_digits = static_cast<long>(digits.size()) - point;
  if (fraction_digits <= decimals) return text;

  if (point < 1) {  // 0.000ddd: write the leading zeros out
    digits.insert(0, static_cast<size_t>(1 - point), '0');
    point = 1;
  }
  const size_t keep = static_cast<size_t>(point + decimals);  // < digits.size()
  const bool round_up = digits[keep] >= '5';
  digits.resize(keep);
  if (round_up) {
    size_t k = keep;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    } else {
      ++digits[k - 1];
    }
  }

  std::string whole = digits.substr(0, static_cast<size_t>(point));
  std::string fraction = digits.substr(static_cast<size_t>(point));
  whole.erase(0, whole.find_first_not_of('0'));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole.empty() && fraction.empty()) return "0";
  std::string out = negative ? "-" : "";
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

void GbkLosses::Add(std::string_view column, int lost) {
  if (lost == 0) return;
  characters += lost;
  for (const std::string& known : columns) {
    if (known == column) return;
  }
  columns.emplace_back(column);
}

std::string GbkLosses::ColumnList() const {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += "、";
    list += column;
  }
  return list;
}

std::string FitTitle(std::string_view title, GbkLosses* losses) {
  int lost = 0;
  std::string fitted = FitToGbk(title, GbkFit::kSpace, &lost);
  if (losses != nullptr) losses->Add("宝贝名称", lost);
  return fitted;
}

void FitRecordToGbk(ItemRecord* record, GbkLosses* losses) {
  ItemRecord& r = *record;
  // Row order, with the column names of the 4.x header.
  const std::pair<std::string ItemRecord::*, const char*> plain[] = {
      {&ItemRecord::title, "宝贝名称"},
      {&ItemRecord::cid, "宝贝类目"},
      {&ItemRecord::seller_cids, "店铺类目"},
      {&ItemRecord::state, "省"},
      {&ItemRecord::city, "城市"},
      {&ItemRecord::price, "宝贝价格"},
      {&ItemRecord::num, "宝贝数量"},
      {&ItemRecord::valid_thru, "有效期"},
      {&ItemRecord::freight_payer, "运费承担"},
      {&ItemRecord::post_fee, "平邮"},
      {&ItemRecord::ems_fee, "EMS"},
      {&ItemRecord::express_fee, "快递"},
      {&ItemRecord::list_time, "开始时间"},
      {&ItemRecord::props, "宝贝属性"},
      {&ItemRecord::modified, "修改时间"},
      {&ItemRecord::approve_status, "放入仓库"},
      {&ItemRecord::PictureList, "新图片"},
      {&ItemRecord::sku_props, "销售属性组合"},
      {&ItemRecord::input_pids, "用户输入ID串"},
      {&ItemRecord::input_str, "用户输入名-值对"},
      {&ItemRecord::outer_id, "商家编码"},
      {&ItemRecord::property_alias, "销售属性别名"},
      {&ItemRecord::num_iid, "数字ID"},
      {&ItemRecord::food_security, "食品专项"},
      {&ItemRecord::features, "尺码库"},
      {&ItemRecord::item_size, "物流体积"},
      {&ItemRecord::item_weight, "物流重量"},
  };
  for (const auto& [field, column] : plain) {
    int lost = 0;
    r.*field = FitToGbk(r.*field, GbkFit::kSpace, &lost);
    if (losses != nullptr) losses->Add(column, lost);
  }
  r.desc = FitToGbk(r.desc, GbkFit::kCharacterReference);
  r.wireless_desc = FitToGbk(r.wireless_desc, GbkFit::kCharacterReference);
}

std::string DoubleQuotes(std::string_view text) { return ReplaceAll(text, "\"", "\"\""); }

std::string RewriteTitle(std::string_view title) {
  std::string out = ReplaceAll(title, "&amp;", " ");
  out = ReplaceAll(out, "amp;", "");
  out = ReplaceAll(out, "&apos;", "'");
  for (std::string_view c : {"*", "|", "<", ">", "?"}) out = ReplaceAll(out, c, " ");
  return out;
}

std::string RewriteDescription(std::string_view desc) {
  // Without line feeds no CR LF pair is left, so a lone carriage return stays.
  return ReplaceAll(RewriteEntities(desc), "\n", "");
}

std::string RewriteWirelessDescription(std::string_view wireless_desc) {
  return ReplaceAll(RewriteEntities(wireless_desc), "\r\n", "");
}

std::string MapFreightPayer(std::string_view value, bool layout4_selected) {
  if (value == "seller") return layout4_selected ? "2" : "1";
  if (value == "buyer") return layout4_selected ? "1" : "2";
  if (value.empty()) return "0";
  return std::string(value);
}

std::string MapApproveStatus(std::string_view value) {
  if (value.empty()) return "100";
  if (value == "onsale") return "200";
  return std::string(value);
}

std::string CloseWithSemicolon(std::string_view props) {
  std::string out(props);
  if (props.rfind(';') != 0) out.push_back(';');
  return out;
}

double NumberFromText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only a digit, or a point followed by one, starts a number ("inf" and "nan" do not).
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() ||
      !(is_digit(text[0]) || (text[0] == '.' && text.size() > 1 && is_digit(text[1])))) {
    return 0;
  }
  double value = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

std::string FormatNumber(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  return std::string(buffer, result.ptr);
}

std::string AdjustPrice(std::string_view price, std::string_view percent,
                        std::string_view decimals_text) {
  const std::string text = FormatNumber(NumberFromText(price) * NumberFromText(percent) / 100);
  const int decimals = DecimalsFromText(decimals_text);
  return decimals < 0 ? text : RoundNumberText(text, decimals);
}

std::string ApplyReplacePairs(std::string text,
                              const std::array<std::pair<std::string, std::string>, 3>& pairs) {
  for (const auto& [source, target] : pairs) {
    if (!source.empty()) text = ReplaceAll(text, source, target);
  }
  return text;
}

std::string ListingPrice(std::string_view price, const SettingsPage& page, bool quoted,
                         std::vector<std::string>* not_numbers) {
  if (!page.price_rules.empty()) {
    PriceRuleResult result = ApplyPriceRules(page.price_rules, price);
    if (result.kind == PriceRuleResult::Kind::kApplied) return std::move(result.text);
    if (result.kind == PriceRuleResult::Kind::kNotANumber && not_numbers != nullptr) {
      not_numbers->emplace_back(price);
    }
  } else if (page.price_adjust) {
    return AdjustPrice(price, page.price_percent, page.price_decimals);
  }
  return quoted ? DoubleQuotes(price) : std::string(price);
}

std::string FoldSkus(const XmlPath& xml, const SettingsPage& page,
                     std::vector<std::string>* not_numbers) {
  // Each SKU is put in front of the pieces of the later ones and the whole text is trimmed of
  // spaces at both ends. The text always ends in ";", so the trim only ever takes the spaces at
  // the start of each SKU's piece; building the pieces in document order gives the same text in
  // linear time.
  const std::string skus = std::string(kItem) + "skus";
  const int n = xml.ChildCount(skus);
  std::string folded;
  for (int k = 1; k <= n; ++k) {
    const std::string prefix = skus + "/@" + std::to_string(k);
    const std::string price =
        ListingPrice(xml.GetValue(prefix + "/price"), page, /*quoted=*/true, not_numbers);
    const std::string quantity =
        DoubleQuotes(page.stock_unify ? page.stock_value : xml.GetValue(prefix + "/quantity"));
    const std::string piece = price + ":" + quantity + ":" +
                              DoubleQuotes(xml.GetValue(prefix + "/outer_id")) + ":" +
                              DoubleQuotes(xml.GetValue(prefix + "/properties")) + ";";
    folded.append(TrimLeadingSpaces(piece));
  }
  folded.push_back(';');
  return folded;
}

std::string FoodSecurityText(const XmlPath& xml) {
  std::string text;
  for (const char* key : kFoodSecurityKeys) {
    text.append(key);
    text.push_back(':');
    text.append(ItemValue(xml, std::string("food_security/") + key));
    text.push_back(';');
  }
  return ReplaceAll(text, ",", "，");
}

void ReadBasicFields(const XmlPath& xml, const SettingsStore& settings, ItemRecord* record,
                     GbkLosses* losses, std::vector<std::string>* not_numbers) {
  ItemRecord& r = *record;
  r.title = RewriteTitle(DoubleQuotes(FitTitle(ItemValue(xml, "title"), losses)));
  r.cid = ItemValue(xml, "cid");
  r.seller_cids = DoubleQuotes(ItemValue(xml, "seller_cids"));
  r.state = DoubleQuotes(ItemValue(xml, "location/state"));
  r.city = DoubleQuotes(ItemValue(xml, "location/city"));
  r.price = ItemValue(xml, "price");  // adjusted after the SKU fold
  r.num = ItemValue(xml, "num");
  r.features = DoubleQuotes(ItemValue(xml, "features"));
  r.item_size = ItemValue(xml, "item_size");
  r.item_weight = ItemValue(xml, "item_weight");
  r.food_security = FoodSecurityText(xml);
  r.valid_thru = ItemValue(xml, "valid_thru");
  r.freight_payer =
      MapFreightPayer(ItemValue(xml, "freight_payer"), settings.page().layout4_selected);
  r.ems_fee = ItemValue(xml, "ems_fee");
  r.express_fee = ItemValue(xml, "express_fee");
  r.post_fee = ItemValue(xml, "post_fee");
  r.list_time = DoubleQuotes(ItemValue(xml, "list_time"));
  r.props = CloseWithSemicolon(DoubleQuotes(ItemValue(xml, "props")));
  r.modified = DoubleQuotes(ItemValue(xml, "modified"));
  r.approve_status = MapApproveStatus(ItemValue(xml, "approve_status"));
  r.has_warranty = ItemValue(xml, "has_warranty") == "true" ? "1" : "0";
  // One snapshot of the page for the SKUs and the item, so their price and stock agree.
  const SettingsPage page = settings.page();
  r.sku_props = FoldSkus(xml, page, not_numbers);
  r.num = ItemStock(std::move(r.num), page, xml.ChildCount(std::string(kItem) + "skus"));
  // The item's own price is adjusted once, after the SKU prices, whether or not it has SKUs.
  r.price = ListingPrice(r.price, page, /*quoted=*/false, not_numbers);
  r.input_pids = DoubleQuotes(ItemValue(xml, "input_pids"));
  r.input_str = DoubleQuotes(ItemValue(xml, "input_str"));
  r.outer_id = DoubleQuotes(ItemValue(xml, "outer_id"));
  r.property_alias = DoubleQuotes(ItemValue(xml, "property_alias")) + ";";
}

void ReadDescriptionTexts(const XmlPath& xml, const SettingsStore& settings, ItemRecord* record) {
  ItemRecord& r = *record;
  r.desc = FitToGbk(RewriteDescription(DoubleQuotes(ItemValue(xml, "desc"))),
                    GbkFit::kCharacterReference);
  r.wireless_desc =
      FitToGbk(RewriteWirelessDescription(DoubleQuotes(ItemValue(xml, "wireless_desc"))),
               GbkFit::kCharacterReference);

  // The three texts hold their double quotes doubled, so the pairs are matched and inserted in
  // that form too: a quote typed into a pair stands for one quote of the item's text.
  const SettingsPage page = settings.page();
  std::array<std::pair<std::string, std::string>, 3> pairs = page.replace_pairs;
  for (auto& [source, target] : pairs) {
    source = DoubleQuotes(source);
    target = DoubleQuotes(target);
  }
  r.title = ApplyReplacePairs(std::move(r.title), pairs);
  r.desc = ApplyReplacePairs(std::move(r.desc), pairs);
  r.wireless_desc = ApplyReplacePairs(std::move(r.wireless_desc), pairs);

  // The seller's word list after the three pairs; in the descriptions only their text changes.
  std::vector<WordRule> words = ParseWordRules(page.word_list);
  if (words.empty()) return;
  for (WordRule& rule : words) {
    rule.from = DoubleQuotes(rule.from);
    rule.to = DoubleQuotes(rule.to);
  }
  r.title = ApplyWordRules(std::move(r.title), words);
  r.desc = ApplyWordRulesToHtml(r.desc, words);
  r.wireless_desc = ApplyWordRulesToHtml(r.wireless_desc, words);
}

int GbkByteLength(std::string_view text) { return static_cast<int>(Utf8ToGbk(text).size()); }

TitleLength FitTitleLength(std::string* title, bool shorten) {
  // The record holds the title's double quotes doubled; the listing counts one byte for each.
  std::string plain = ReplaceAll(*title, "\"\"", "\"");
  TitleLength length;
  length.bytes = GbkByteLength(plain);
  if (length.bytes <= kTitleByteLimit || !shorten) return length;
  size_t end = 0;
  int bytes = 0;
  while (end < plain.size()) {
    const size_t next = end + std::max<size_t>(1, Utf8CharLength(plain, end));
    bytes += GbkByteLength(std::string_view(plain).substr(end, next - end));
    if (bytes > kTitleByteLimit) break;
    end = next;
  }
  // A space the cut leaves at the end would only waste the listing's room.
  std::string_view kept = std::string_view(plain).substr(0, end);
  while (kept.ends_with(' ')) kept.remove_suffix(1);
  *title = DoubleQuotes(kept);
  length.shortened = true;
  return length;
}

}  // namespace corvane
