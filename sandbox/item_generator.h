#pragma once

// The sandbox's marketplace items: every item number gets a deterministic, realistic item
// (Chinese title, category, location, SKUs, pictures, description, ...) made from the seed, and
// the XML answer of "taobao.item.get" that the gateway and the proxy send for it. Plain functions
// over values; safe from any thread.
//
// Field texts are held exactly as they stand between the tags of the answer: entity references
// are not decoded (a description holds "&lt;IMG src=&quot;http://...&quot;&gt;"), which is also
// what Corvane's XML reader gives back for them. All texts are UTF-8; an answer with
// gbk_answer set is declared encoding="gb2312" and sent as GBK bytes.
//
// Item numbers: any decimal number of 5 to 15 digits is a known item, unless it ends in "404"
// or is one of the configured missing numbers.
//
// Hostile items: with HostileItems::enabled, an item number's last two digits give the item a
// trait of what today's marketplace sends (HostileTraitOf); a client that expects only plain
// answers loses data or misreports on each of them, so the tests and the demo meet them all.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::sandbox {

struct GeneratedSku {
  std::string price;
  std::string quantity;
  std::string outer_id;         // may be empty
  std::string properties;       // "1627207:28320;20509:28315"
  std::string properties_name;  // "1627207:28320:颜色分类:白色;20509:28315:尺码:M"
  std::string sku_id;
};

struct GeneratedPropImg {
  std::string properties;  // one property-value pair such as "1627207:28320"
  std::string url;
};

// One item. Empty texts are left out of the answer (the element is absent).
struct GeneratedItem {
  std::string num_iid;
  std::string title;  // some hold a ",", a double quote or "&amp;"
  std::string cid;
  std::string seller_cids;
  std::string state;
  std::string city;
  std::string price;
  std::string num;
  std::string post_fee;
  std::string express_fee;
  std::string ems_fee;
  std::string freight_payer;   // "seller" or "buyer"
  std::string approve_status;  // "onsale" or "instock"
  std::string has_warranty;    // "true" or "false"
  std::string has_discount;
  std::string has_invoice;
  std::string has_showcase;
  std::string valid_thru;  // "7" or "14"
  std::string list_time;   // "YYYY-MM-DD HH:MM:SS"
  std::string delist_time;
  std::string modified;
  std::string postage_id;
  std::string props;
  std::string property_alias;
  std::string input_pids;
  std::string input_str;
  std::string outer_id;
  std::string features;
  std::string item_size;
  std::string item_weight;
  std::vector<GeneratedSku> skus;           // 0 to 20
  std::vector<std::string> item_imgs;       // 1 to 5 picture addresses
  std::vector<GeneratedPropImg> prop_imgs;  // 0 to 6
  // Empty, or the 14 children of food_security in answer order (contact, design_code, factory,
  // factory_site, food_additive, mix, period, plan_storage, prd_license_no, product_date_end,
  // product_date_start, stock_date_end, stock_date_start, supplier) with their texts.
  std::vector<std::pair<std::string, std::string>> food_security;
  std::string desc;           // HTML escaped with &lt; &gt; &quot; &amp;
  std::string wireless_desc;  // "&lt;wapDesc&gt;...&lt;img&gt;http://...&lt;/img&gt;..." or empty
  bool gbk_answer = false;    // the answer is declared gb2312 and sent as GBK bytes
};

// Host names of the picture servers; the addresses carry ":" + port after them. Only addresses
// on kTaobaoPictureHost contain "taobao".
inline constexpr std::string_view kPictureHost = "img.localhost";
inline constexpr std::string_view kTaobaoPictureHost = "taobao-img.localhost";

// A fixed shape of an item's pictures, for measurements: so many main pictures, property
// pictures (one per colour) and description pictures (image tags in desc, no wireless
// description), on both picture hosts.
struct PictureCounts {
  int main = 5;         // 1..20
  int property = 3;     // 0..6
  int description = 8;  // 0..50
};

// The traits of hostile items, numbered by the last two digits of the item number. P is the
// sandbox's port, N the item number; every address below is on kPictureHost.
enum class HostileTrait {
  kNone = 0,
  // Characters GBK cannot hold among ordinary Chinese: the title holds "®", "™", "•", "½", an
  // emoji (U+1F600), a joined emoji (U+1F468 U+200D U+1F469 U+200D U+1F467), U+20BB7 (outside
  // the Basic Multilingual Plane), a lone zero-width joiner, U+FEFF, a no-break space and the
  // half-width "¥"; desc and wireless_desc hold several of them in text between tags; props,
  // property_alias, every SKU's properties_name, input_str and features hold some ("®", the
  // emoji, the no-break space, "¥"). The item has two SKUs or more; the answer is UTF-8.
  kNonGbkTexts = 1,
  // desc holds "https://img.localhost:T/imgextra/i1/N/Thttps.jpg" (T: the HTTPS port, the plain
  // port without one) and "//img.localhost:P/imgextra/i1/N/Trelative.jpg"; wireless_desc holds
  // ".../Thttps_wap.jpg" and ".../Trelative_wap.jpg" of the same forms.
  kSchemePictures = 2,
  // desc holds "http://img.localhost:P/imgextra/i1/N/pa.jpg_430x430q90.jpg", then
  // ".../pa.jpg", then the longer one again: two pictures whose addresses share a beginning.
  kSharedPrefixPictures = 3,
  // The last main picture (an item has two or more) is
  // "http://img.localhost:P/missing/bao/uploaded/i1/N/Tmissing.jpg" and desc holds
  // "http://img.localhost:P/missing/imgextra/i1/N/Tmissing.jpg": both answer 404.
  kMissingPictures = 4,
  // The last main picture (of two or more) is
  // "http://img.localhost:P/html/bao/uploaded/i1/N/Tmain.jpg", the last property picture
  // ".../html/bao/uploaded/i1/N/Tprop.jpg", and desc holds
  // "http://img.localhost:P/html/imgextra/i1/N/Tdesc.jpg": all three answer an HTML page.
  kHtmlPictures = 5,
  kErrorAnswer = 6,  // an error_response: code 15, sub_msg "该商品不存在或已被删除"
  kEmptyAnswer = 7,  // status 200 and an empty body
  kCutAnswer = 8,    // the first half of the answer's bytes
  kSingleQuotedDeclaration = 9,  // <?xml version='1.0' encoding='utf-8'?> over UTF-8
  kHtmlAnswer = 10,              // an HTML page (text/html) instead of XML
  kNoTitle = 11,                 // a good answer without a title element
  kNoSkus = 12,                  // no SKUs, num "37"
  kSkuQuantities = 13,           // two SKUs or more, each quantity other than num (their sum)
};

// The trait of the item number when hostile items are on: the last two digits 01 to 13 name
// one; anything else has none.
HostileTrait HostileTraitOf(std::string_view num_iid);

// Whether items carry their number's trait, and the HTTPS port their https addresses name.
struct HostileItems {
  bool enabled = false;
  int tls_port = 0;  // 0: no HTTPS listener; https addresses name the plain port
};

// The item of the seed for the item number; picture addresses point at the sandbox's port.
// Deterministic: the same arguments always give the same item. The number is not checked.
// With counts, the item's pictures are replaced by ones of that shape. With hostile items
// enabled, an item with a trait is made for it (ItemApi gives its answer its form); without,
// or for a number without a trait, the item is the same as with hostile items off.
GeneratedItem GenerateItem(uint64_t seed, std::string_view num_iid, int port,
                           const std::optional<PictureCounts>& counts = std::nullopt,
                           const HostileItems& hostile = {});

enum class ItemNumberStatus {
  kKnown,
  kMissing,  // ends in "404" or configured as missing
  kInvalid,  // not a decimal number of 5 to 15 digits
};

ItemNumberStatus CheckItemNumber(std::string_view num_iid,
                                 const std::set<std::string>& missing_items);

// The "item_get_response" document for the item: UTF-8 declared "utf-8", or, when gbk_answer is
// set, the GBK bytes of the document declared "gb2312".
std::string RenderItemAnswer(const GeneratedItem& item);

// An "error_response" document (UTF-8) with code and msg, and sub_code and sub_msg when given.
std::string RenderErrorAnswer(int code, std::string_view msg, std::string_view sub_code = {},
                              std::string_view sub_msg = {});

// The text with &, <, > and " written as entity references, as the platform escapes element
// text holding HTML.
std::string XmlEscape(std::string_view text);

}  // namespace corvane::sandbox
