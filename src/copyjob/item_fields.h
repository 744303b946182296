#pragma once

// Reading an item's fields out of its detail answer into an ItemRecord, and the rules that turn
// them into what 淘宝助理 imports: entity references back to characters, CSV-breaking characters
// replaced, status codes mapped, SKUs folded, the price, stock and replacement options applied.
// Plain functions without state; a copy-job worker calls them on its own thread with its own
// XmlPath and record, and they read the settings page at the moment an option is applied.
//
// Texts that the package row encloses in double quotes get the answer's own double quotes doubled
// as they are read, before any rewrite, so no answer can shift the row's columns.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/item_record.h"
#include "settings/settings.h"
#include "text/xml_path.h"

namespace corvane {

// The characters of one item that GBK cannot hold and that were written as spaces, and the
// package columns they were in (named as the 4.x header names them, in row order, each once).
struct GbkLosses {
  int characters = 0;
  std::vector<std::string> columns;

  // Counts `lost` characters of the column (nothing when lost is 0).
  void Add(std::string_view column, int lost);
  bool empty() const { return characters == 0; }
  // "宝贝名称、宝贝属性": the columns joined for the log line.
  std::string ColumnList() const;
};

// The title as the package can hold it: every character GBK cannot hold becomes a space before the
// title rewrites run, as the rewrites turn "?" into a space, so the package never shows a "?"
// that the item did not have. The losses are counted under "宝贝名称".
std::string FitTitle(std::string_view title, GbkLosses* losses);

// Fits every field of the record to what GBK holds (FitToGbk): the two descriptions are HTML and
// keep every character as a numeric character reference; every other field gets spaces, counted
// under its column's name. Run on the finished record, after every rewrite, so the package writes
// what the record holds byte for byte.
void FitRecordToGbk(ItemRecord* record, GbkLosses* losses);

// Fills title through property_alias (everything but desc, wireless_desc, num_iid and
// PictureList, which stay as they are) from the answer in `xml`. A missing element reads as empty
// text and flows through the rules, so an answer that is no item yields an empty title. The
// price, stock and freight payer options are read from settings.page() when they are applied.
// With the unified stock on and a whole number typed for it (spaces around it allowed), num is
// that number for an item without SKUs and the sum of its SKU quantities (the number times the
// SKU count) for one with SKUs; otherwise num is the answer's own. The title is fitted to GBK
// first (FitTitle; losses counted when given).
// With price rules on the page they take the percentage's place for the item and each SKU price
// (ListingPrice); a price that is not a number stays as it is and is added to *not_numbers (when
// given), for the worker to name.
void ReadBasicFields(const XmlPath& xml, const SettingsStore& settings, ItemRecord* record,
                     GbkLosses* losses = nullptr, std::vector<std::string>* not_numbers = nullptr);

// Fills desc and wireless_desc with their rewrites, fitted to GBK as HTML (so the picture stage
// writes its references into text that the package holds as it stands), then applies the settings
// page's replacement pairs (read now) to title, desc and wireless_desc, then the page's word list
// in its order: to the whole title, and to the descriptions' text only (ApplyWordRulesToHtml).
void ReadDescriptionTexts(const XmlPath& xml, const SettingsStore& settings, ItemRecord* record);

// Every double quote doubled: the form of a text inside a quoted CSV field.
std::string DoubleQuotes(std::string_view text);

// The title rewrites: "&amp;" → " ", "amp;" → "", "&apos;" → "'", then "*", "|", "<", ">" and "?"
// each → " ", in that order.
std::string RewriteTitle(std::string_view title);

// The description rewrites: the entity rewrites ("&quot;" → two double quotes, "," → "，",
// "&lt;", "&gt;", "&amp;nbsp;", "&amp;ldquo;", "&amp;rdquo;", "&amp;hellip;", "&amp;mdash;"),
// then every line feed removed (a lone carriage return stays).
std::string RewriteDescription(std::string_view desc);

// The entity rewrites of RewriteDescription, then every CR LF pair removed (a lone line feed or
// carriage return stays).
std::string RewriteWirelessDescription(std::string_view wireless_desc);

// "seller" → "2" with the 4.X layout selected, "1" otherwise; "buyer" → "1" / "2"; empty → "0";
// anything else unchanged.
std::string MapFreightPayer(std::string_view value, bool layout4_selected);

// Empty → "100", "onsale" → "200", anything else unchanged.
std::string MapApproveStatus(std::string_view value);

// Appends ";" unless the text's last ";" is its first character: "" → ";", "a:b" → "a:b;",
// "a:b;" → "a:b;;", ";" → ";".
std::string CloseWithSemicolon(std::string_view props);

// The decimal number at the start of the text, after any spaces or tabs: an optional sign, digits
// with an optional decimal point, an optional exponent. 0 when there is none, and when it does
// not fit a double. Independent of the process's locale.
double NumberFromText(std::string_view text);

// The number in the shortest form with at most 13 significant digits (the printf format "%.13g",
// written with a decimal point whatever the locale); negative zero is written "0".
std::string FormatNumber(double value);

// number(price) × number(percent) ÷ 100 in double precision, formatted by FormatNumber. When
// `decimals_text` holds a whole number 0–6 (ASCII spaces around it allowed) the formatted text is
// then rounded half away from zero to that many decimals, digit by digit on the text, so that
// "1.005" rounds to "1.01"; the rounded result is written without exponent and without trailing
// zeros. Any other decimals text keeps every digit.
std::string AdjustPrice(std::string_view price, std::string_view percent,
                        std::string_view decimals_text);

// Applies each pair in order: every occurrence of the source, letter case exact, becomes the
// target. A pair with an empty source does nothing.
std::string ApplyReplacePairs(std::string text,
                              const std::array<std::pair<std::string, std::string>, 3>& pairs);

// One listing price with the page's price options: the first price rule holding it when there
// are rules (a price that is not a number is kept and added to *not_numbers when given), else
// the percentage when "价格调整" is ticked, else the price as it is (its double quotes doubled
// when `quoted`, for a text inside a quoted field).
std::string ListingPrice(std::string_view price, const SettingsPage& page, bool quoted,
                         std::vector<std::string>* not_numbers = nullptr);

// How long a finished record's title is in GBK, and whether FitTitleLength cut it.
struct TitleLength {
  int bytes = 0;  // before any cut
  bool shortened = false;
  bool too_long() const { return bytes > kTitleByteLimit; }
};

// The byte count of a UTF-8 text once written in GBK (a character GBK lacks counts as its
// replacement's single byte).
int GbkByteLength(std::string_view text);

// Measures the record's title (its double quotes doubled, as the record holds it; each counts as
// one byte) in GBK bytes and, with `shorten` and more than kTitleByteLimit bytes, cuts it at the
// last character boundary within the limit, dropping spaces the cut leaves at its end. Runs on the
// finished record (after FitRecordToGbk), so it measures what the package writes.
TitleLength FitTitleLength(std::string* title, bool shorten);

// The SKU fold of the answer's "item_get_response/item/skus" children, with the page's price and
// stock options: "price:quantity:outer_id:properties;" per SKU in document order, each piece
// without leading spaces (ASCII or full-width), then one more ";". Every part has its double
// quotes doubled. Without SKUs the result is ";".
std::string FoldSkus(const XmlPath& xml, const SettingsPage& page,
                     std::vector<std::string>* not_numbers = nullptr);

// The fourteen children of "food_security", in the order the food security text joins them.
inline constexpr const char* kFoodSecurityKeys[14] = {"contact",
                                                      "design_code",
                                                      "factory",
                                                      "factory_site",
                                                      "food_additive",
                                                      "mix",
                                                      "period",
                                                      "plan_storage",
                                                      "prd_license_no",
                                                      "product_date_end",
                                                      "product_date_start",
                                                      "stock_date_end",
                                                      "stock_date_start",
                                                      "supplier"};

// The fourteen food security values as "contact:…;design_code:…;…;supplier:…;" with every ","
// replaced by "，". An item without food security data gets the keys with empty values.
std::string FoodSecurityText(const XmlPath& xml);

}  // namespace corvane
