/*
 * Builds one item answer as an XML string and, separately, the list of paths a reader follows
 * through it. Both functions take plain field names from kFields and food security names from
 * kFoodSecurityKeys, so a name added there reaches the answer and the paths together. SKUs and
 * pictures are matched only by count: the caller has to give CopyJobPaths the numbers the answer
 * was built with, as nothing here compares them.
 */
#include "item_answer.h"

#include "copyjob/item_fields.h"

namespace corvane::bench {
namespace {

// cid and seller_cids also stand near the head of CopyJobPaths, so their paths come up twice in
// its list.
const char* const kFields[] = {"cid",           "seller_cids", "price",       "num",
                               "features",      "item_size",   "item_weight", "valid_thru",
                               "freight_payer", "ems_fee",     "express_fee", "post_fee",
                               "list_time",     "props",       "modified",    "approve_status",
                               "has_warranty",  "input_pids",  "input_str",   "outer_id",
                               "property_alias"};

// The XML benchmark passes 5 and 4 to CopyJobPaths as literals, so a change to these two counts
// has to be made there too, or the paths skip pictures or point past the last one.
constexpr int kItemImgs = 5;
constexpr int kPropImgs = 4;

// The value goes in unescaped, which lets calls nest; text with markup or an ampersand must arrive
// already escaped.
std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + value + "</" + name + ">";
}

}  // namespace

std::string TypicalItemAnswer(int sku_count, size_t desc_bytes) {
  std::string desc;
  // Escaped markup stays text inside desc instead of becoming child elements. Whole blocks are
  // added until desc_bytes is reached, so the text runs over by less than one block, and 0 leaves
  // it empty.
  const std::string block =
      "&lt;p&gt;&lt;span style=&quot;font-size:14px&quot;&gt;2013夏装新款韩版修身显瘦雪纺连衣裙，"
      "面料柔软透气，做工精细。&lt;/span&gt;&lt;/p&gt;"
      "&lt;p&gt;&lt;IMG align=&quot;absmiddle&quot; "
      "src=&quot;http://img01.taobaocdn.com/imgextra/i1/123456/"
      "T2abcDEFGHXXXXXXXX_!!123456.jpg&quot;"
      "&gt;&lt;/p&gt;";
  while (desc.size() < desc_bytes) desc += block;

  std::string item;
  item += Element("title", "2013夏装新款韩版修身显瘦雪纺连衣裙 &amp; 包邮");
  item += Element("nick", "韩衣坊旗舰店");
  item += Element("num_iid", "16754123456");
  item += Element("location", Element("state", "浙江") + Element("city", "杭州"));
  for (const char* field : kFields)
    item += Element(field, std::string(field) == "props" ? "1627207:28341;20509:28314;20509:28315;"
                                                         : "值" + std::string(field) + "123");
  std::string food;
  for (const char* f : kFoodSecurityKeys) food += Element(f, "食品" + std::string(f));
  item += Element("food_security", food);
  std::string skus;
  for (int k = 1; k <= sku_count; ++k) {
    // The property values get k as digits, not as a sum: SKU 10 has price 110.00, quantity 100 and
    // properties 1627207:283410;20509:28314, where the final 4 is 10 % 6.
    skus += Element("sku", Element("sku_id", std::to_string(20000000 + k)) +
                               Element("price", std::to_string(100 + k) + ".00") +
                               Element("quantity", std::to_string(10 * k)) +
                               Element("outer_id", "SKU-" + std::to_string(k)) +
                               Element("properties", "1627207:2834" + std::to_string(k) +
                                                         ";20509:2831" + std::to_string(k % 6)) +
                               Element("modified", "2013-05-12 10:20:30"));
  }
  item += Element("skus", skus);
  std::string imgs;
  for (int k = 1; k <= kItemImgs; ++k) {
    // Ids count from 1 but positions from 0, so picture 1 has position 0.
    imgs += Element("item_img", Element("id", std::to_string(k)) +
                                    Element("url", "http://img01.taobaocdn.com/bao/uploaded/i" +
                                                       std::to_string(k) + "/T1abc_" +
                                                       std::to_string(k) + ".jpg") +
                                    Element("position", std::to_string(k - 1)));
  }
  item += Element("item_imgs", imgs);
  std::string props;
  for (int k = 1; k <= kPropImgs; ++k) {
    // Picture k carries the same 1627207 pair as SKU k, which ties the two together when there are
    // at least k SKUs.
    props += Element("prop_img", Element("id", std::to_string(k)) +
                                     Element("url", "http://img02.taobaocdn.com/bao/uploaded/p" +
                                                        std::to_string(k) + ".jpg") +
                                     Element("properties", "1627207:2834" + std::to_string(k)));
  }
  item += Element("prop_imgs", props);
  item += Element("desc", desc);
  item += Element("wireless_desc",
                  "&lt;wapDesc&gt;&lt;img&gt;http://img01.taobaocdn.com/w1.jpg"
                  "&lt;/img&gt;&lt;/wapDesc&gt;");
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>" +
         Element("item_get_response", Element("item", item)) + "<!--top010.example-->";
}

std::vector<std::string> CopyJobPaths(int sku_count, int item_img_count, int prop_img_count) {
  const std::string base = "item_get_response/item/";
  // The answer built above has no msg under its root, so this path finds nothing in it.
  std::vector<std::string> paths = {"@1/msg",
                                    base + "title",
                                    base + "cid",
                                    base + "seller_cids",
                                    base + "location/state",
                                    base + "location/city"};
  for (const char* field : kFields) paths.push_back(base + field);
  for (const char* f : kFoodSecurityKeys) paths.push_back(base + "food_security/" + f);
  // SKUs go from last to first, the pictures below from first to last. skus holds only sku
  // elements, so @k is SKU k.
  for (int k = sku_count; k >= 1; --k) {
    const std::string sku = base + "skus/@" + std::to_string(k);
    for (const char* sub : {"/price", "/quantity", "/outer_id", "/properties"}) {
      paths.push_back(sku + sub);
    }
  }
  for (int k = 1; k <= item_img_count; ++k) {
    paths.push_back(base + "item_imgs/@" + std::to_string(k) + "/url");
  }
  for (int k = 1; k <= prop_img_count; ++k) {
    paths.push_back(base + "prop_imgs/@" + std::to_string(k) + "/properties");
    paths.push_back(base + "prop_imgs/@" + std::to_string(k) + "/url");
  }
  paths.push_back(base + "desc");
  paths.push_back(base + "wireless_desc");
  return paths;
}

}  // namespace corvane::bench
