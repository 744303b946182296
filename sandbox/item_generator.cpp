/*
 * Builds a complete shop item from a seed and an item number, and writes it out as an XML answer.
 * GenerateItem runs the stages in order: RandomItem draws the whole item from one random stream,
 * ShapePictures may replace its pictures from a second stream, and ApplyTrait changes the texts,
 * pictures or quantities that a hostile trait asks for. RenderItemAnswer then turns the strings
 * into XML, converted to GBK when the item says so. A draw depends on those before it in its
 * stream, so adding, removing or moving one changes the rest of the item. Texts are stored ready
 * for XML, since rendering an item does not escape them.
 */
#include "sandbox/item_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "base/encoding.h"
#include "sandbox/picture_maker.h"
#include "sandbox/seeded_random.h"

namespace corvane::sandbox {
namespace {

// The vid goes into the "pid:vid" pairs that SKUs, props and property pictures share; the name
// appears only in properties_name.
struct PropertyValue {
  const char* vid;
  const char* name;
};

constexpr const char* kColourPid = "1627207";
constexpr std::array<PropertyValue, 10> kColours = {{{"28320", "白色"},
                                                     {"28341", "黑色"},
                                                     {"28326", "红色"},
                                                     {"28338", "蓝色"},
                                                     {"28335", "绿色"},
                                                     {"28332", "黄色"},
                                                     {"3232483", "军绿色"},
                                                     {"28340", "深蓝色"},
                                                     {"28329", "粉红色"},
                                                     {"28334", "灰色"}}};
// Parallel to kColours: entry c here is the alias of colour c there, so both tables must keep the
// same order and length. The first pair is 白色 and 米白色.
constexpr std::array<const char*, 10> kColourAliases = {"米白色", "经典黑", "大红色", "天蓝色",
                                                        "果绿色", "柠檬黄", "迷彩绿", "藏青色",
                                                        "樱花粉", "浅灰色"};

constexpr const char* kSizePid = "20509";
constexpr std::array<PropertyValue, 6> kSizes = {{{"28314", "S"},
                                                  {"28315", "M"},
                                                  {"28316", "L"},
                                                  {"28317", "XL"},
                                                  {"28318", "XXL"},
                                                  {"28319", "XXXL"}}};

constexpr const char* kShoeSizePid = "20549";
constexpr std::array<PropertyValue, 8> kShoeSizes = {{{"44066", "36"},
                                                      {"44067", "37"},
                                                      {"44068", "38"},
                                                      {"44069", "39"},
                                                      {"44070", "40"},
                                                      {"44071", "41"},
                                                      {"44072", "42"},
                                                      {"44073", "43"}}};

enum class SkuShape { kNone, kColourAndSize, kColourAndShoeSize, kColourOnly };

// min_price and max_price are whole yuan and bound the base price; SKU prices can lie up to 30
// yuan above it. The food flag decides whether the item gets a food_security block.
struct Category {
  const char* cid;
  std::array<const char*, 3> nouns;
  SkuShape shape;
  bool food;
  int min_price;
  int max_price;
};

// RandomItem falls back on the first entry when a trait needs SKUs but the drawn category has
// none, so that entry must keep a shape with SKUs.
constexpr std::array<Category, 7> kCategories = {{
    {"50000671", {"T恤", "短袖T恤", "长袖打底衫"}, SkuShape::kColourAndSize, false, 19, 199},
    {"50010850", {"连衣裙", "雪纺连衣裙", "碎花裙"}, SkuShape::kColourAndSize, false, 59, 599},
    {"50012027", {"休闲鞋", "帆布鞋", "跑步鞋"}, SkuShape::kColourAndShoeSize, false, 49, 699},
    {"50008899", {"手机壳", "保护套", "手机贴膜"}, SkuShape::kColourOnly, false, 5, 89},
    {"50012097", {"四件套", "纯棉床单", "抱枕"}, SkuShape::kColourOnly, false, 39, 899},
    {"50050359", {"西湖龙井", "铁观音", "普洱茶饼"}, SkuShape::kNone, true, 29, 1299},
    {"50016422", {"牛肉干", "坚果礼盒", "手工饼干"}, SkuShape::kNone, true, 9, 199},
}};

constexpr std::array<const char*, 6> kTitlePrefixes = {"2013新款", "包邮",     "热卖",
                                                       "正品",     "秋冬新品", "特价"};
constexpr std::array<const char*, 12> kStyles = {"韩版", "修身", "纯棉", "显瘦", "百搭", "欧美",
                                                 "复古", "简约", "加厚", "原创", "时尚", "手工"};
constexpr std::array<const char*, 6> kTitleSuffixes = {"女",       "男",       "全国包邮",
                                                       "限时折扣", "厂家直销", "送礼佳品"};
// Pieces that stress CSV and the title rewrites: a comma, a double quote, an ampersand.
constexpr std::array<const char*, 4> kTitleStress = {"买2件,送1件", "\"爆款\"", "H&amp;M风格",
                                                     "A&amp;B联名"};

struct Place {
  const char* state;
  const char* city;
};
constexpr std::array<Place, 8> kPlaces = {{{"浙江", "杭州"},
                                           {"广东", "广州"},
                                           {"上海", "上海"},
                                           {"福建", "泉州"},
                                           {"江苏", "苏州"},
                                           {"北京", "北京"},
                                           {"广东", "深圳"},
                                           {"浙江", "义乌"}}};

// These are HTML, not plain text: an entity such as &ldquo; reaches the reader of the HTML intact
// because the whole description is escaped once more, to &amp;ldquo;, before it is stored.
constexpr std::array<const char*, 8> kDescTexts = {
    "本店所有宝贝均为实物拍摄,颜色以实物为准。",
    "&ldquo;品质保证&rdquo;&nbsp;&nbsp;七天无理由退换货&hellip;",
    "面料柔软舒适，透气性好,适合各种场合穿着。",
    "温馨提示&mdash;&mdash;洗涤时请注意水温,不要暴晒。",
    "亲，拍下后48小时内发货，节假日顺延。",
    "尺码说明：S码、M码、L码,如有疑问请咨询客服。",
    "包装清单：宝贝 x1,说明书 x1,合格证 x1。",
    "新品上市，限时特价 &amp; 满100元包邮！"};

std::string Digits(SeededRandom& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random.Between(0, 9)));
  return text;
}

std::string HexDigits(SeededRandom& random, int count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(kHex[random.Between(0, 15)]);
  return text;
}

std::string Money(int yuan, int fen) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", yuan, fen);
  return text;
}

std::string TimeText(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

std::string DateText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// Takes one draw whatever the table's size, and needs N of at least 1. A value listed twice is
// twice as likely, which kExtensions, kImgTags and kFen use as weights.
template <typename T, size_t N>
const T& Pick(SeededRandom& random, const std::array<T, N>& items) {
  return items[static_cast<size_t>(random.Between(0, static_cast<int>(N) - 1))];
}

// k distinct indices below n, in increasing order.
std::vector<size_t> Choose(SeededRandom& random, size_t n, size_t k) {
  std::vector<size_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = i;
  // A shuffle that stops after k places: step i swaps a random entry from places i to n - 1 into
  // place i, so no index comes twice. With n = 10 and k = 2, j is drawn from 0 to 9, then from 1
  // to 9. A k above n gives all n.
  for (size_t i = 0; i < k && i < n; ++i) {
    const size_t j = i + static_cast<size_t>(random.Between(0, static_cast<int>(n - i) - 1));
    std::swap(all[i], all[j]);
  }
  all.resize(std::min(n, k));
  // Back to table order, so SKUs, props and aliases list colours and sizes in the same order
  // however they were drawn.
  std::sort(all.begin(), all.end());
  return all;
}

// Makes picture addresses from its owner's random stream, held by reference: each address moves
// that stream on, and the generator must outlive this object.
class PictureAddresses {
 public:
  PictureAddresses(SeededRandom& random, int port) : random_(random), port_(port) {}

  // A picture address on one of the two picture hosts; the extension decides the type.
  std::string Next(std::string_view folder, bool allow_taobao_host = true) {
    static constexpr std::array<const char*, 6> kExtensions = {"jpg", "jpg", "jpg",
                                                               "png", "gif", "jpeg"};
    const bool taobao = allow_taobao_host && random_.Chance(0.5);
    std::string url = "http://";
    url += taobao ? kTaobaoPictureHost : kPictureHost;
    // After host and port a result looks like /imgextra/i2/012345678/T1fK0a1b2c3d4e5f.jpg. Nothing
    // checks for repeats; the long random name makes them improbable.
    url += ":" + std::to_string(port_) + "/" + std::string(folder) + "/i" +
           std::to_string(random_.Between(1, 4)) + "/" + Digits(random_, 9) + "/T" +
           HexDigits(random_, 2) + std::string(1, static_cast<char>('A' + random_.Between(0, 25))) +
           HexDigits(random_, 12) + "." + Pick(random_, kExtensions);
    return url;
  }

 private:
  SeededRandom& random_;
  int port_;
};

std::string MakeTitle(SeededRandom& random, const Category& category) {
  std::string title = Pick(random, kTitlePrefixes);
  title += " ";
  const std::vector<size_t> styles = Choose(random, kStyles.size(), 2);
  title += kStyles[styles[0]];
  title += kStyles[styles[1]];
  // The stress pieces are already in XML form ("H&amp;M"), because RenderItemAnswer writes the
  // title without escaping it. A new piece with a raw ampersand would make the answer malformed.
  if (random.Chance(0.25)) title += Pick(random, kTitleStress);
  title += Pick(random, category.nouns);
  title += " ";
  title += Pick(random, kTitleSuffixes);
  return title;
}

// Description HTML (before escaping) and the wireless description HTML. With random_missing,
// one item in ten has a description picture that answers 404.
std::pair<std::string, std::string> MakeDescriptions(SeededRandom& random, int port,
                                                     bool random_missing) {
  PictureAddresses pictures(random, port);
  static constexpr std::array<const char*, 4> kImgTags = {"IMG", "img", "Img", "IMG"};
  std::string html;
  const int pictures_in_desc = random.Between(1, 6);
  // Chance comes first so that its draw is taken even when random_missing is false; with the
  // operands swapped, the later draws of such an item would shift.
  const bool one_missing = random.Chance(0.1) && random_missing;
  for (int i = 0; i < pictures_in_desc; ++i) {
    std::string url = pictures.Next("imgextra");
    if (one_missing && i == pictures_in_desc - 1) {
      url.insert(url.find('/', 7) + 1, kMissingPictureFolder.substr(1));
    }
    // About a quarter of the pictures get a query, so the address no longer ends in its extension
    // and holds an ampersand, which the later escaping turns into &amp;.
    if (random.Chance(0.25)) url += "?v=" + Digits(random, 2) + "&t=" + Digits(random, 6);
    const char* tag = Pick(random, kImgTags);
    if (random.Chance(0.5)) {
      html +=
          "<P align=center><" + std::string(tag) + " align=absmiddle src=\"" + url + "\"></P>\r\n";
    } else {
      html += "<p><" + std::string(tag) + " style=\"max-width:750px\" src=\"" + url +
              "\" alt=\"细节图\" /></p>\n";
    }
    html += "<P><FONT size=3>" + std::string(Pick(random, kDescTexts)) + "</FONT></P>\r\n";
  }
  if (random.Chance(0.4)) {
    html += "<TABLE background=\"" + pictures.Next("imgextra") + "\" width=750><TBODY><TR><TD>" +
            std::string(Pick(random, kDescTexts)) + "</TD></TR></TBODY></TABLE>\r\n";
  }
  std::string wireless;
  if (random.Chance(0.5)) {
    wireless = "<wapDesc><shortDesc>" + std::string(Pick(random, kDescTexts)) + "</shortDesc>";
    const int count = random.Between(1, 3);
    for (int i = 0; i < count; ++i) {
      wireless += "<txt>" + std::string(Pick(random, kDescTexts)) + "</txt>\r\n<img>" +
                  pictures.Next("imgextra") + "</img>";
      if (i + 1 < count) wireless += "\n";
    }
    wireless += "</wapDesc>";
  }
  return {html, wireless};
}

void AddElement(std::string& xml, std::string_view name, std::string_view text) {
  // An empty text means the field is absent: no element at all, not an empty one. That is how
  // optional fields, and the title that kNoTitle clears, drop out of the answer. Other text is
  // copied as it stands, so the caller must have escaped it.
  if (text.empty()) return;
  xml += '<';
  xml += name;
  xml += '>';
  xml += text;
  xml += "</";
  xml += name;
  xml += '>';
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are 0x80 or above
  // and cannot be taken for one of the four marks. Escaping twice changes the text again, "&lt;"
  // to "&amp;lt;", so each piece must pass through here once.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// What a trait needs of an item's sales properties.
enum class SalesNeed { kAny, kTwoSkusOrMore, kNoSkus };

// The need is settled before the item is drawn, because ApplyTrait only edits what is there:
// AddNonGbkTexts and the kHtmlPictures case can read skus.front(), which is undefined on an empty
// list. A new trait that reads SKUs must be listed here.
SalesNeed SalesNeedOf(HostileTrait trait) {
  switch (trait) {
    case HostileTrait::kNonGbkTexts:   // SKU names and colour aliases carry such characters
    case HostileTrait::kHtmlPictures:  // one property picture fails
    case HostileTrait::kSkuQuantities:
      return SalesNeed::kTwoSkusOrMore;
    case HostileTrait::kNoSkus:
      return SalesNeed::kNoSkus;
    default:
      return SalesNeed::kAny;
  }
}

// The item as the seed makes it. An item with a trait gets the sales properties the trait needs
// and no description picture that fails by chance (its trait names every failing picture); for
// kNone every draw is the same as ever, so items without a trait never change.
GeneratedItem RandomItem(uint64_t seed, std::string_view num_iid, int port, HostileTrait trait) {
  SeededRandom random(SeededRandom::Derive(seed, num_iid));
  const SalesNeed need = SalesNeedOf(trait);
  GeneratedItem item;
  item.num_iid = std::string(num_iid);
  const Category& picked = Pick(random, kCategories);
  // The category draw above is taken in any case; the trait only overrules its result when that
  // category has no SKUs.
  const Category& category = need == SalesNeed::kTwoSkusOrMore && picked.shape == SkuShape::kNone
                                 ? kCategories[0]
                                 : picked;
  item.cid = category.cid;
  item.title = MakeTitle(random, category);
  if (random.Chance(0.7)) {
    item.seller_cids = "," + Digits(random, 9) + ",";
    if (random.Chance(0.5)) item.seller_cids += Digits(random, 9) + ",";
  }
  const Place& place = Pick(random, kPlaces);
  item.state = place.state;
  item.city = place.city;
  const int base_price = random.Between(category.min_price, category.max_price);
  static constexpr std::array<int, 4> kFen = {0, 0, 90, 50};
  item.price = Money(base_price, Pick(random, kFen));

  // Sales properties: colours and sizes, at most 20 combinations.
  std::vector<size_t> colours;
  std::vector<size_t> sizes;
  const PropertyValue* size_table = nullptr;
  const char* size_pid = nullptr;
  size_t size_count = 0;
  const bool drawn_skus = category.shape != SkuShape::kNone && random.Chance(0.8);
  const bool with_skus = need == SalesNeed::kAny ? drawn_skus : need == SalesNeed::kTwoSkusOrMore;
  if (with_skus) {
    const int least_colours = need == SalesNeed::kTwoSkusOrMore ? 2 : 1;
    // When two SKUs are needed, a drawn count of 1 is raised to 2, since two colours give two SKUs
    // even with one size or none.
    colours = Choose(random, kColours.size(),
                     static_cast<size_t>(std::max(least_colours, random.Between(1, 5))));
    if (category.shape == SkuShape::kColourAndSize) {
      size_table = kSizes.data();
      size_count = kSizes.size();
      size_pid = kSizePid;
    } else if (category.shape == SkuShape::kColourAndShoeSize) {
      size_table = kShoeSizes.data();
      size_count = kShoeSizes.size();
      size_pid = kShoeSizePid;
    }
    if (size_table != nullptr) {
      // Five colours by four sizes is the limit of 20. As at most five colours are drawn, the
      // quotient is 4 or more and the cap of 4 decides; the division would take over from six
      // colours, where 20 / 6 gives 3.
      const int max_sizes = std::min<int>(4, static_cast<int>(20 / colours.size()));
      sizes = Choose(random, size_count, static_cast<size_t>(random.Between(1, max_sizes)));
    }
  }
  int total_quantity = 0;
  for (size_t c : colours) {
    // SIZE_MAX means no size and lets the inner loop run once per colour. It must be tested before
    // size_table or size_pid is used, as both are null in that case.
    const std::vector<size_t> size_list = sizes.empty() ? std::vector<size_t>{SIZE_MAX} : sizes;
    for (size_t s : size_list) {
      GeneratedSku sku;
      // Whole yuan, 0 to 30 above the base in steps of 10: a base of 59 gives 59.00, 69.00, 79.00
      // or 89.00. The fen drawn for the item's own price do not carry over.
      sku.price = Money(base_price + random.Between(0, 3) * 10, 0);
      const int quantity = random.Between(0, 200);
      total_quantity += quantity;
      sku.quantity = std::to_string(quantity);
      if (random.Chance(0.7)) sku.outer_id = "SKU" + Digits(random, 6);
      // The colour pair must come first: ApplyTrait and AddNonGbkTexts take the text up to the
      // first semicolon as the colour. White in size S gives "1627207:28320;20509:28314", and as
      // properties_name "1627207:28320:颜色分类:白色;20509:28314:尺码:S".
      sku.properties = std::string(kColourPid) + ":" + kColours[c].vid;
      sku.properties_name = sku.properties + ":颜色分类:" + kColours[c].name;
      if (s != SIZE_MAX) {
        const std::string pair = std::string(size_pid) + ":" + size_table[s].vid;
        sku.properties += ";" + pair;
        sku.properties_name += ";" + pair + ":尺码:" + size_table[s].name;
      }
      sku.sku_id = "2" + Digits(random, 10);
      item.skus.push_back(std::move(sku));
    }
  }
  // With SKUs, num is the sum of their quantities, a rule the kSkuQuantities trait keeps when it
  // rewrites them. It can be 0 if each quantity was drawn as 0; without SKUs it is at least 1.
  item.num = std::to_string(item.skus.empty() ? random.Between(1, 999) : total_quantity);

  item.props = "20000:" + Digits(random, 7);
  for (size_t c : colours) item.props += std::string(";") + kColourPid + ":" + kColours[c].vid;
  for (size_t s : sizes) item.props += std::string(";") + size_pid + ":" + size_table[s].vid;
  item.props += ";122216347:" + Digits(random, 9);
  if (!colours.empty() && random.Chance(0.5)) {
    // Aliases cover all the item's colours or none, in the order of the SKUs, so the first alias
    // belongs to the first SKU's colour. AddNonGbkTexts depends on that when it replaces the
    // alias.
    for (size_t c : colours) {
      if (!item.property_alias.empty()) item.property_alias += ";";
      item.property_alias +=
          std::string(kColourPid) + ":" + kColours[c].vid + ":" + kColourAliases[c];
    }
  }
  if (random.Chance(0.3)) {
    item.input_pids = "20000";
    item.input_str = random.Chance(0.5) ? "自制品牌" : "其他";
  }

  PictureAddresses pictures(random, port);
  const int main_count = random.Between(1, 5);
  for (int i = 0; i < main_count; ++i) item.item_imgs.push_back(pictures.Next("bao/uploaded"));
  if (!colours.empty() && random.Chance(0.7)) {
    const size_t count = std::min<size_t>(colours.size(), 6);
    for (size_t i = 0; i < count; ++i) {
      item.prop_imgs.push_back({std::string(kColourPid) + ":" + kColours[colours[i]].vid,
                                pictures.Next("bao/uploaded")});
    }
  }

  if (random.Chance(0.6)) item.outer_id = "HZ" + Digits(random, 6);
  item.approve_status = random.Chance(0.85) ? "onsale" : "instock";
  item.has_warranty = random.Chance(0.5) ? "true" : "false";
  item.has_discount = random.Chance(0.5) ? "true" : "false";
  item.has_invoice = random.Chance(0.3) ? "true" : "false";
  item.has_showcase = random.Chance(0.2) ? "true" : "false";
  const bool seller_pays = random.Chance(0.6);
  item.freight_payer = seller_pays ? "seller" : "buyer";
  item.post_fee = seller_pays ? "0.00" : Money(random.Between(5, 15), 0);
  item.express_fee = seller_pays ? "0.00" : Money(random.Between(8, 20), 0);
  item.ems_fee = seller_pays ? "0.00" : Money(random.Between(15, 30), 0);
  item.postage_id = random.Chance(0.5) ? "0" : Digits(random, 9);
  const int valid = random.Chance(0.5) ? 7 : 14;
  item.valid_thru = std::to_string(valid);
  const int month = random.Between(1, 12);
  // The day stops at 14 so that up to 14 days of validity end on the 28th at the latest, a date
  // every month has. TimeText carries nothing over, so a start on the 20th could print day 34.
  const int day = random.Between(1, 14);
  const int hour = random.Between(0, 23);
  const int minute = random.Between(0, 59);
  const int second = random.Between(0, 59);
  item.list_time = TimeText(2013, month, day, hour, minute, second);
  item.delist_time = TimeText(2013, month, day + valid, hour, minute, second);
  item.modified = TimeText(2013, month, day + random.Between(0, valid), random.Between(0, 23),
                           random.Between(0, 59), random.Between(0, 59));
  if (random.Chance(0.3)) item.features = "mall_quick_buy:1";
  if (random.Chance(0.4)) item.item_size = "bulk:0.0" + Digits(random, 2) + "000";
  if (random.Chance(0.4)) item.item_weight = "0." + std::to_string(random.Between(1, 9));

  if (category.food) {
    const std::string made = DateText(2013, month, 1);
    const std::string made_end = DateText(2013, month, 10);
    item.food_security = {
        {"contact", "0571-8" + Digits(random, 7)},
        {"design_code", "GB/T 18650"},
        {"factory", "杭州味道食品有限公司"},
        {"factory_site",
         random.Chance(0.5) ? "浙江省杭州市,西湖区龙井路1号" : "浙江省杭州市西湖区"},
        {"food_additive", "无"},
        {"mix", "见包装"},
        {"period", std::to_string(random.Between(90, 720))},
        {"plan_storage", "密封、避光、防潮"},
        {"prd_license_no", "QS3301 1401 " + Digits(random, 4)},
        {"product_date_end", made_end},
        {"product_date_start", made},
        {"stock_date_end", made_end},
        {"stock_date_start", made},
        {"supplier", "杭州味道食品"},
    };
  }

  auto [desc_html, wireless_html] = MakeDescriptions(random, port, trait == HostileTrait::kNone);
  // From here on desc and wireless_desc hold escaped text, so whatever is added later must be
  // escaped on its own first.
  item.desc = XmlEscape(desc_html);
  item.wireless_desc = XmlEscape(wireless_html);
  item.gbk_answer = random.Chance(0.25);
  return item;
}

// Replaces the item's pictures by the fixed shape, drawn from their own stream of the seed.
void ShapePictures(uint64_t seed, int port, const PictureCounts& counts, GeneratedItem* item) {
  // The prefix gives a stream apart from RandomItem's, so other counts leave the title, prices and
  // SKUs as they were.
  SeededRandom random(SeededRandom::Derive(seed, "pictures:" + item->num_iid));
  PictureAddresses pictures(random, port);
  item->item_imgs.clear();
  // Counts out of range are clamped, not refused: 0 main pictures become 1, and 99 become 20.
  // FailLastMainPicture builds on there being at least one.
  for (int i = 0; i < std::clamp(counts.main, 1, 20); ++i) {
    item->item_imgs.push_back(pictures.Next("bao/uploaded"));
  }
  item->prop_imgs.clear();
  const int property = std::clamp(counts.property, 0, 6);
  for (int i = 0; i < property; ++i) {
    // Takes the first colours of the table, whether or not the item's SKUs have them, so the
    // number of pictures does not depend on the SKUs. The clamp at 6 keeps the index inside the
    // ten colours.
    item->prop_imgs.push_back({std::string(kColourPid) + ":" + kColours[static_cast<size_t>(i)].vid,
                               pictures.Next("bao/uploaded")});
  }
  std::string html;
  for (int i = 0; i < std::clamp(counts.description, 0, 50); ++i) {
    html += "<P align=center><IMG align=absmiddle src=\"" + pictures.Next("imgextra") +
            "\"></P>\r\n<P><FONT size=3>" + std::string(Pick(random, kDescTexts)) +
            "</FONT></P>\r\n";
  }
  // The drawn description is dropped whole and the wireless one emptied, so that the description
  // pictures are as many as the clamped count. A count of 0 leaves desc empty, and its element out
  // of the answer.
  item->desc = XmlEscape(html);
  item->wireless_desc.clear();
}

// The characters of kNonGbkTexts, named so that a reader sees which one stands where.
constexpr std::string_view kRegistered = "\u00AE";    // ®
constexpr std::string_view kTradeMark = "\u2122";     // ™
constexpr std::string_view kBullet = "\u2022";        // •
constexpr std::string_view kOneHalf = "\u00BD";       // ½
constexpr std::string_view kGrinning = "\U0001F600";  // an emoji
constexpr std::string_view kZeroWidthJoiner = "\u200D";
constexpr std::string_view kByteOrderMark = "\uFEFF";
constexpr std::string_view kNoBreakSpace = "\u00A0";
constexpr std::string_view kYen = "\u00A5";             // the half-width ¥
constexpr std::string_view kOutsideBmp = "\U00020BB7";  // 𠮷
constexpr std::string_view kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";

std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// A fixed picture address of a hostile item: scheme_and_host + ":" + port + "/" + path.
std::string TraitAddress(std::string_view scheme_and_host, int port, std::string_view folder,
                         std::string_view num_iid, std::string_view name) {
  // No random draw goes in, so an item number and name give the same address under any seed.
  return std::string(scheme_and_host) + ":" + std::to_string(port) + "/" + std::string(folder) +
         "/i1/" + std::string(num_iid) + "/" + std::string(name);
}

void AddDescPicture(std::string_view url, GeneratedItem* item) {
  // Only the new piece is escaped; running the whole desc through XmlEscape would escape the
  // earlier text twice.
  item->desc +=
      XmlEscape("<P align=center><IMG align=absmiddle src=\"" + std::string(url) + "\"></P>\r\n");
}

// Adds HTML to the wireless description, which is made when the item has none.
void AddToWireless(std::string_view html, GeneratedItem* item) {
  // The end tag is looked for in escaped form, as wireless_desc is stored, and the new HTML goes
  // in just before the last one so that it stays inside wapDesc.
  static const std::string kEnd = XmlEscape("</wapDesc>");
  const size_t end = item->wireless_desc.rfind(kEnd);
  if (end == std::string::npos) {
    item->wireless_desc = XmlEscape("<wapDesc>" + std::string(html) + "</wapDesc>");
  } else {
    item->wireless_desc.insert(end, XmlEscape(html));
  }
}

// Replaces the last main picture by the address, keeping at least one good main picture.
void FailLastMainPicture(std::string url, GeneratedItem* item) {
  // One picture grows to two; three stay three, with the last one replaced. An empty list would
  // end up with the failing address alone, but RandomItem and ShapePictures both leave at least
  // one picture.
  if (item->item_imgs.size() < 2) {
    item->item_imgs.push_back(std::move(url));
  } else {
    item->item_imgs.back() = std::move(url);
  }
}

// Spreads the special characters over the title, both descriptions, props, the first alias, SKU
// names and the free inputs. The item must have a SKU, which SalesNeedOf ensures by asking for two
// or more.
void AddNonGbkTexts(GeneratedItem* item) {
  item->title =
      Concat({kRegistered, "正品", kTradeMark, "纯棉T恤", kBullet, "夏季", kOneHalf, "价"}) +
      Concat({kGrinning, "亲子装", kFamily, kOutsideBmp, "祥", kZeroWidthJoiner, "同款"}) +
      Concat({kByteOrderMark, "包邮", kNoBreakSpace, kYen, "59"});
  item->desc = XmlEscape(Concat({"<P>全棉", kRegistered, "面料", kNoBreakSpace, "柔软", kBullet,
                                 "亲肤", kGrinning, "原价", kYen, "199，现价", kOneHalf,
                                 kByteOrderMark, "</P>\r\n"})) +
               item->desc;
  AddToWireless(Concat({"<txt>手机专享", kBullet, kGrinning, kYen, "99", kNoBreakSpace, kRegistered,
                        kFamily, "</txt>"}),
                item);
  item->props += Concat({";13021751:货号", kRegistered, kNoBreakSpace, "A1"});
  // The first colour's alias (an item with this trait has colours).
  const std::string colour =
      item->skus.front().properties.substr(0, item->skus.front().properties.find(';'));
  const size_t other_aliases = item->property_alias.find(';');
  // Swaps only the first alias and keeps the rest from its semicolon on. An item with one alias,
  // or none, ends up with just the new entry.
  item->property_alias =
      colour + Concat({":限量款", kRegistered, kGrinning}) +
      (other_aliases == std::string::npos ? std::string()
                                          : item->property_alias.substr(other_aliases));
  for (GeneratedSku& sku : item->skus) sku.properties_name += Concat({kRegistered, kGrinning});
  item->input_pids = "20000";
  item->input_str = Concat({"自制品牌", kRegistered, kNoBreakSpace, kYen});
  item->features = Concat({"mall_quick_buy:1;tag:新品", kNoBreakSpace, "上市", kRegistered});
  // GBK has no codes for these characters, so the item must go out as UTF-8; RenderItemAnswer
  // would otherwise pass it to Utf8ToGbk.
  item->gbk_answer = false;
}

// Gives the item what its trait asks of its texts and pictures; ItemApi makes the answers of
// kErrorAnswer to kHtmlAnswer.
void ApplyTrait(HostileTrait trait, int port, int tls_port, GeneratedItem* item) {
  const std::string plain = "http://" + std::string(kPictureHost);
  const std::string& n = item->num_iid;
  // "missing/" and "html/": the folders the picture hosts answer with 404 and an HTML page.
  const std::string missing(kMissingPictureFolder.substr(1));
  const std::string html(kHtmlPictureFolder.substr(1));
  switch (trait) {
    case HostileTrait::kNonGbkTexts:
      AddNonGbkTexts(item);
      break;
    case HostileTrait::kSchemePictures: {
      const std::string https = "https://" + std::string(kPictureHost);
      const std::string relative = "//" + std::string(kPictureHost);
      // A TLS port of 0 means there is none, and the https addresses then carry the plain port.
      const int secure_port = tls_port != 0 ? tls_port : port;
      AddDescPicture(TraitAddress(https, secure_port, "imgextra", n, "Thttps.jpg"), item);
      AddDescPicture(TraitAddress(relative, port, "imgextra", n, "Trelative.jpg"), item);
      AddToWireless("<img>" + TraitAddress(https, secure_port, "imgextra", n, "Thttps_wap.jpg") +
                        "</img><img>" +
                        TraitAddress(relative, port, "imgextra", n, "Trelative_wap.jpg") + "</img>",
                    item);
      break;
    }
    case HostileTrait::kSharedPrefixPictures: {
      // The shorter address is a prefix of the longer one, which stands on both sides of it in the
      // description. A plain text replacement of the shorter would also hit the start of both
      // longer addresses.
      const std::string shorter = TraitAddress(plain, port, "imgextra", n, "pa.jpg");
      const std::string longer = shorter + "_430x430q90.jpg";
      for (const std::string* url : {&longer, &shorter, &longer}) AddDescPicture(*url, item);
      break;
    }
    case HostileTrait::kMissingPictures:
      FailLastMainPicture(TraitAddress(plain, port, missing + "bao/uploaded", n, "Tmissing.jpg"),
                          item);
      AddDescPicture(TraitAddress(plain, port, missing + "imgextra", n, "Tmissing.jpg"), item);
      break;
    case HostileTrait::kHtmlPictures: {
      FailLastMainPicture(TraitAddress(plain, port, html + "bao/uploaded", n, "Tmain.jpg"), item);
      std::string prop = TraitAddress(plain, port, html + "bao/uploaded", n, "Tprop.jpg");
      // There may be no property picture, through the draw in RandomItem or a property count of 0.
      // One is then made for the colour of the first SKU, which SalesNeedOf ensures is there.
      if (item->prop_imgs.empty()) {
        const std::string& pairs = item->skus.front().properties;
        item->prop_imgs.push_back({pairs.substr(0, pairs.find(';')), std::move(prop)});
      } else {
        item->prop_imgs.back().url = std::move(prop);
      }
      AddDescPicture(TraitAddress(plain, port, html + "imgextra", n, "Tdesc.jpg"), item);
      break;
    }
    case HostileTrait::kSingleQuotedDeclaration:
      item->gbk_answer = false;
      break;
    case HostileTrait::kNoTitle:
      item->title.clear();
      break;
    case HostileTrait::kNoSkus:
      // RandomItem has already left the SKUs out; the fixed number replaces its draw from 1 to
      // 999.
      item->num = "37";
      break;
    case HostileTrait::kSkuQuantities: {
      int total = 0;
      for (size_t k = 0; k < item->skus.size(); ++k) {
        // Gives 11, 18, 25 and so on: no two SKUs share a quantity, so a mix-up between them
        // shows. Three SKUs make a num of 54.
        const int quantity = 11 + 7 * static_cast<int>(k);
        item->skus[k].quantity = std::to_string(quantity);
        total += quantity;
      }
      item->num = std::to_string(total);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Reads the trait from the last two characters: a number ending in 03 gets the trait with value 3,
// while 00, a value above kSkuQuantities, a non-digit there or fewer than two characters give
// kNone. Renumbering HostileTrait therefore changes which items carry which trait, and the cast
// needs its values to run from 1 without gaps.
HostileTrait HostileTraitOf(std::string_view num_iid) {
  if (num_iid.size() < 2) return HostileTrait::kNone;
  const char tens = num_iid[num_iid.size() - 2];
  const char ones = num_iid.back();
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return HostileTrait::kNone;
  const int value = (tens - '0') * 10 + (ones - '0');
  if (value < 1 || value > static_cast<int>(HostileTrait::kSkuQuantities)) {
    return HostileTrait::kNone;
  }
  return static_cast<HostileTrait>(value);
}

// ApplyTrait must come last, because ShapePictures clears the pictures and descriptions and would
// wipe out what the trait added. The trait also goes into RandomItem, which has to know before
// drawing SKUs whether they are needed. With hostile.enabled false, the ending of the number
// selects no trait.
GeneratedItem GenerateItem(uint64_t seed, std::string_view num_iid, int port,
                           const std::optional<PictureCounts>& counts,
                           const HostileItems& hostile) {
  const HostileTrait trait = hostile.enabled ? HostileTraitOf(num_iid) : HostileTrait::kNone;
  GeneratedItem item = RandomItem(seed, num_iid, port, trait);
  if (counts) ShapePictures(seed, port, *counts, &item);
  ApplyTrait(trait, port, hostile.tls_port, &item);
  return item;
}

// The form is checked before the lookup: "1404" has only four digits and is kInvalid, while
// "10404" is well formed and kMissing. An ill-formed number is kInvalid even if missing_items
// holds it.
ItemNumberStatus CheckItemNumber(std::string_view num_iid,
                                 const std::set<std::string>& missing_items) {
  if (num_iid.size() < 5 || num_iid.size() > 15) return ItemNumberStatus::kInvalid;
  for (char c : num_iid) {
    if (c < '0' || c > '9') return ItemNumberStatus::kInvalid;
  }
  if (num_iid.ends_with("404") || missing_items.count(std::string(num_iid)) > 0) {
    return ItemNumberStatus::kMissing;
  }
  return ItemNumberStatus::kKnown;
}

std::string RenderItemAnswer(const GeneratedItem& item) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"";
  // The label must agree with the conversion in the return statement, so both follow gbk_answer; a
  // gb2312 label over UTF-8 bytes would garble the Chinese texts.
  xml += item.gbk_answer ? "gb2312" : "utf-8";
  xml += "\" ?><item_get_response><item>";
  AddElement(xml, "approve_status", item.approve_status);
  AddElement(xml, "cid", item.cid);
  AddElement(xml, "delist_time", item.delist_time);
  AddElement(xml, "desc", item.desc);
  AddElement(xml, "ems_fee", item.ems_fee);
  AddElement(xml, "express_fee", item.express_fee);
  AddElement(xml, "features", item.features);
  // The wrapper needs its own check, as AddElement drops only single empty fields. The picture and
  // SKU lists below do the same.
  if (!item.food_security.empty()) {
    xml += "<food_security>";
    for (const auto& [name, text] : item.food_security) AddElement(xml, name, text);
    xml += "</food_security>";
  }
  AddElement(xml, "freight_payer", item.freight_payer);
  AddElement(xml, "has_discount", item.has_discount);
  AddElement(xml, "has_invoice", item.has_invoice);
  AddElement(xml, "has_showcase", item.has_showcase);
  AddElement(xml, "has_warranty", item.has_warranty);
  AddElement(xml, "input_pids", item.input_pids);
  AddElement(xml, "input_str", item.input_str);
  if (!item.item_imgs.empty()) {
    xml += "<item_imgs list=\"true\">";
    for (size_t i = 0; i < item.item_imgs.size(); ++i) {
      xml += "<item_img>";
      // The first picture has id 0 and later ones 1001, 1002 and so on. Property pictures count
      // from 2000, so with at most 20 main pictures the two lists share no id.
      AddElement(xml, "id", std::to_string(i == 0 ? 0 : 1000 + i));
      AddElement(xml, "position", std::to_string(i));
      AddElement(xml, "url", item.item_imgs[i]);
      xml += "</item_img>";
    }
    xml += "</item_imgs>";
  }
  AddElement(xml, "item_size", item.item_size);
  AddElement(xml, "item_weight", item.item_weight);
  AddElement(xml, "list_time", item.list_time);
  xml += "<location>";
  AddElement(xml, "city", item.city);
  AddElement(xml, "state", item.state);
  xml += "</location>";
  AddElement(xml, "modified", item.modified);
  AddElement(xml, "num", item.num);
  AddElement(xml, "num_iid", item.num_iid);
  AddElement(xml, "outer_id", item.outer_id);
  AddElement(xml, "post_fee", item.post_fee);
  AddElement(xml, "postage_id", item.postage_id);
  AddElement(xml, "price", item.price);
  if (!item.prop_imgs.empty()) {
    xml += "<prop_imgs list=\"true\">";
    for (size_t i = 0; i < item.prop_imgs.size(); ++i) {
      xml += "<prop_img>";
      AddElement(xml, "id", std::to_string(2000 + i));
      AddElement(xml, "position", std::to_string(i));
      AddElement(xml, "properties", item.prop_imgs[i].properties);
      AddElement(xml, "url", item.prop_imgs[i].url);
      xml += "</prop_img>";
    }
    xml += "</prop_imgs>";
  }
  AddElement(xml, "property_alias", item.property_alias);
  AddElement(xml, "props", item.props);
  AddElement(xml, "seller_cids", item.seller_cids);
  if (!item.skus.empty()) {
    xml += "<skus list=\"true\">";
    for (const GeneratedSku& sku : item.skus) {
      xml += "<sku>";
      // SKUs hold no times of their own and repeat the item's.
      AddElement(xml, "created", item.list_time);
      AddElement(xml, "modified", item.modified);
      AddElement(xml, "outer_id", sku.outer_id);
      AddElement(xml, "price", sku.price);
      AddElement(xml, "properties", sku.properties);
      AddElement(xml, "properties_name", sku.properties_name);
      AddElement(xml, "quantity", sku.quantity);
      AddElement(xml, "sku_id", sku.sku_id);
      xml += "</sku>";
    }
    xml += "</skus>";
  }
  AddElement(xml, "title", item.title);
  AddElement(xml, "valid_thru", item.valid_thru);
  AddElement(xml, "wireless_desc", item.wireless_desc);
  xml += "</item></item_get_response>";
  // The text is built as UTF-8 and converted whole at the end, so the code above can append pieces
  // without regard to the flag.
  return item.gbk_answer ? Utf8ToGbk(xml) : xml;
}

// Unlike the item's texts, the messages are escaped here, so callers must pass them unescaped. An
// empty msg, sub_code or sub_msg leaves its element out, while code is always written. The answer
// is always labelled UTF-8 and not converted.
std::string RenderErrorAnswer(int code, std::string_view msg, std::string_view sub_code,
                              std::string_view sub_msg) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response>";
  AddElement(xml, "code", std::to_string(code));
  AddElement(xml, "msg", XmlEscape(msg));
  AddElement(xml, "sub_code", XmlEscape(sub_code));
  AddElement(xml, "sub_msg", XmlEscape(sub_msg));
  xml += "</error_response>";
  return xml;
}

}  // namespace corvane::sandbox
