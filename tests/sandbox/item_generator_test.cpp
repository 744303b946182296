#include "sandbox/item_generator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/encoding.h"
#include "text/xml_path.h"

namespace corvane::sandbox {
namespace {

constexpr uint64_t kSeed = 3;
constexpr int kPort = 18000;

// Gives twelve-digit numbers spread by a fixed step: 0 gives 520000000000 and 1 gives
// 520000007919. The LL suffixes keep the sum out of 32-bit int.
std::string ItemNumber(int i) { return std::to_string(520000000000LL + i * 7919LL); }

TEST(ItemGeneratorTest, SameSeedAndNumberGiveTheSameAnswerAndOtherSeedsOtherItems) {
  const std::string number = ItemNumber(1);
  EXPECT_EQ(RenderItemAnswer(GenerateItem(kSeed, number, kPort)),
            RenderItemAnswer(GenerateItem(kSeed, number, kPort)));
  int differing = 0;
  for (int i = 0; i < 20; ++i) {
    differing += GenerateItem(kSeed, ItemNumber(i), kPort).desc !=
                 GenerateItem(kSeed + 1, ItemNumber(i), kPort).desc;
  }
  EXPECT_EQ(differing, 20);
}

// Every answer loads with Corvane's own XML reader and gives back the generated field texts at
// the paths the copy job reads.
TEST(ItemGeneratorTest, AnswersLoadAndHoldTheGeneratedFieldsAtTheCopyJobsPaths) {
  for (int i = 0; i < 150; ++i) {
    const GeneratedItem item = GenerateItem(kSeed, ItemNumber(i), kPort);
    SCOPED_TRACE(item.num_iid);
    XmlPath xml;
    ASSERT_TRUE(xml.Load(RenderItemAnswer(item)));
    const std::string p = "item_get_response/item/";
    EXPECT_EQ(xml.GetValue("@1/msg"), "");
    EXPECT_EQ(xml.GetValue(p + "title"), item.title);
    EXPECT_EQ(xml.GetValue(p + "location/city"), item.city);
    EXPECT_EQ(xml.GetValue(p + "price"), item.price);
    EXPECT_EQ(xml.GetValue(p + "props"), item.props);
    EXPECT_EQ(xml.GetValue(p + "desc"), item.desc);
    EXPECT_EQ(xml.GetValue(p + "wireless_desc"), item.wireless_desc);
    // The supplier is the last generated pair. back() needs a non-empty list, so an item without
    // food security is expected to give an empty text here.
    EXPECT_EQ(xml.GetValue(p + "food_security/supplier"),
              item.food_security.empty() ? "" : item.food_security.back().second);
    // The count is checked first because extra skus would escape the loop below.
    ASSERT_EQ(xml.ChildCount(p + "skus"), static_cast<int>(item.skus.size()));
    for (size_t k = 0; k < item.skus.size(); ++k) {
      // Path positions start at 1, so skus[0] is read at "skus/@1/".
      const std::string sku = p + "skus/@" + std::to_string(k + 1) + "/";
      EXPECT_EQ(xml.GetValue(sku + "price"), item.skus[k].price);
      EXPECT_EQ(xml.GetValue(sku + "quantity"), item.skus[k].quantity);
      EXPECT_EQ(xml.GetValue(sku + "outer_id"), item.skus[k].outer_id);
      EXPECT_EQ(xml.GetValue(sku + "properties"), item.skus[k].properties);
    }
    ASSERT_EQ(xml.ChildCount(p + "item_imgs"), static_cast<int>(item.item_imgs.size()));
    EXPECT_EQ(xml.GetValue(p + "item_imgs/@1/url"), item.item_imgs[0]);
    ASSERT_EQ(xml.ChildCount(p + "prop_imgs"), static_cast<int>(item.prop_imgs.size()));
    // An item may have no property pictures, whereas the range test below demands at least one
    // item picture, so only this list is tested before [0].
    if (!item.prop_imgs.empty()) {
      EXPECT_EQ(xml.GetValue(p + "prop_imgs/@1/properties"), item.prop_imgs[0].properties);
    }
  }
}

TEST(ItemGeneratorTest, ItemsStayInTheirRangesAndCoverEveryFeatureTheCopyJobMeets) {
  // Each flag records that some item showed the feature. Flags are only switched on inside the
  // loop and judged after it, since no single item has them all: gbk and utf8 exclude each other.
  bool gbk = false, utf8 = false, food = false, no_skus = false, many_skus = false;
  bool comma = false, quote = false, ampersand = false, taobao = false, other_host = false;
  bool background = false, wireless = false, upper_img = false, lower_img = false, gif = false;
  for (int i = 0; i < 300; ++i) {
    const GeneratedItem item = GenerateItem(kSeed, ItemNumber(i), kPort);
    SCOPED_TRACE(item.num_iid);
    EXPECT_LE(item.skus.size(), 20u);
    EXPECT_GE(item.item_imgs.size(), 1u);
    EXPECT_LE(item.item_imgs.size(), 5u);
    EXPECT_LE(item.prop_imgs.size(), 6u);
    // Food security is all or nothing: no pairs or the full 14.
    EXPECT_TRUE(item.food_security.empty() || item.food_security.size() == 14u);
    EXPECT_TRUE(item.approve_status == "onsale" || item.approve_status == "instock");
    EXPECT_TRUE(item.freight_payer == "seller" || item.freight_payer == "buyer");
    EXPECT_EQ(item.list_time.size(), 19u);
    EXPECT_FALSE(item.title.empty());
    EXPECT_FALSE(item.state.empty());
    for (const std::string& url : item.item_imgs) {
      EXPECT_TRUE(url.starts_with("http://img.localhost:18000/") ||
                  url.starts_with("http://taobao-img.localhost:18000/"))
          << url;
    }
    // The element texts never hold a raw "<" or ">": that would break the answer's tags.
    EXPECT_EQ(item.desc.find_first_of("<>"), std::string::npos);
    EXPECT_EQ(item.wireless_desc.find_first_of("<>"), std::string::npos);
    // Every text survives GBK, the encoding the listing tool's files use.
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(item.title + item.desc + item.wireless_desc)),
              item.title + item.desc + item.wireless_desc);
    (item.gbk_answer ? gbk : utf8) = true;
    food |= !item.food_security.empty();
    no_skus |= item.skus.empty();
    many_skus |= item.skus.size() >= 10;
    comma |= item.title.find(',') != std::string::npos;
    quote |= item.title.find('"') != std::string::npos;
    ampersand |= item.title.find("&amp;") != std::string::npos;
    // Markup inside a description is escaped, so the quotes around its attributes are searched for
    // as &quot; and its tags as &lt;.
    taobao |= item.desc.find("src=&quot;http://taobao-img.localhost:18000/") != std::string::npos;
    other_host |= item.desc.find("src=&quot;http://img.localhost:18000/") != std::string::npos;
    background |= item.desc.find("background=&quot;http://") != std::string::npos;
    wireless |= item.wireless_desc.find("&lt;img&gt;http://") != std::string::npos;
    upper_img |= item.desc.find("&lt;IMG ") != std::string::npos;
    lower_img |= item.desc.find("&lt;img ") != std::string::npos;
    gif |= item.desc.find(".gif") != std::string::npos;
  }
  EXPECT_TRUE(gbk && utf8 && food && no_skus && many_skus);
  EXPECT_TRUE(comma && quote && ampersand);
  EXPECT_TRUE(taobao && other_host && background && wireless && upper_img && lower_img && gif);
}

size_t Occurrences(const std::string& text, std::string_view piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Whatever the seed draws for a number, its trait's promises hold, with realistic pictures and
// with pictures of a fixed shape, and the answer stays a document Corvane's reader loads.
TEST(ItemGeneratorTest, HostileItemsKeepTheirTraitForEveryNumber) {
  for (int i = 0; i < 60; ++i) {
    for (int t = 1; t <= 13; ++t) {
      const std::string number =
          std::to_string(5200000 + i) + (t < 10 ? "0" : "") + std::to_string(t);
      const HostileTrait trait = HostileTraitOf(number);
      ASSERT_EQ(static_cast<int>(trait), t);
      const std::optional<PictureCounts> shapes[] = {std::nullopt, PictureCounts{2, 0, 1}};
      for (const std::optional<PictureCounts>& shape : shapes) {
        const GeneratedItem item = GenerateItem(kSeed, number, kPort, shape, {true, 0});
        SCOPED_TRACE(number + (shape ? " shaped" : ""));
        XmlPath xml;
        ASSERT_TRUE(xml.Load(RenderItemAnswer(item)));
        EXPECT_EQ(item.desc.find_first_of("<>"), std::string::npos);
        EXPECT_EQ(item.wireless_desc.find_first_of("<>"), std::string::npos);
        // Only the trait's own pictures fail.
        EXPECT_EQ(Occurrences(item.desc, "/missing/"),
                  trait == HostileTrait::kMissingPictures ? 1u : 0u);
        const std::string folder = "/i1/" + number + "/";
        const std::string picture_base = "http://img.localhost:18000/";
        switch (trait) {
          case HostileTrait::kNonGbkTexts:
            EXPECT_GE(item.skus.size(), 2u);
            EXPECT_FALSE(item.gbk_answer);
            break;
          case HostileTrait::kSingleQuotedDeclaration:
            EXPECT_FALSE(item.gbk_answer);
            break;
          case HostileTrait::kMissingPictures:
          case HostileTrait::kHtmlPictures: {
            const std::string failing =
                picture_base + (trait == HostileTrait::kHtmlPictures ? "html" : "missing");
            ASSERT_GE(item.item_imgs.size(), 2u);
            EXPECT_TRUE(item.item_imgs.back().starts_with(failing + "/bao/uploaded" + folder));
            EXPECT_FALSE(item.item_imgs.front().starts_with(failing));
            if (trait == HostileTrait::kHtmlPictures) {
              // The shaped item has no property picture of its own: the trait adds one, for a
              // colour the item has.
              ASSERT_FALSE(item.prop_imgs.empty());
              EXPECT_TRUE(
                  item.prop_imgs.back().url.starts_with(failing + "/bao/uploaded" + folder));
              EXPECT_NE(item.props.find(item.prop_imgs.back().properties), std::string::npos);
            }
            break;
          }
          case HostileTrait::kNoSkus:
            EXPECT_TRUE(item.skus.empty());
            EXPECT_EQ(item.num, "37");
            break;
          case HostileTrait::kSkuQuantities:
            ASSERT_GE(item.skus.size(), 2u);
            for (const GeneratedSku& sku : item.skus) EXPECT_NE(sku.quantity, item.num);
            break;
          default:
            break;
        }
      }
    }
  }
}

TEST(ItemGeneratorTest, Gb2312AnswersAreGbkBytesOfTheUtf8Document) {
  int checked = 0;
  for (int i = 0; i < 40; ++i) {
    // Not const: gbk_answer is switched below to render the same item a second time as UTF-8.
    GeneratedItem item = GenerateItem(kSeed, ItemNumber(i), kPort);
    if (!item.gbk_answer) continue;
    SCOPED_TRACE(item.num_iid);
    const std::string bytes = RenderItemAnswer(item);
    EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"gb2312\" ?>"));
    // Non-ASCII text in GBK is what makes the bytes fail here; a purely ASCII answer would be
    // valid UTF-8.
    EXPECT_FALSE(IsValidUtf8(bytes));
    item.gbk_answer = false;
    std::string utf8 = RenderItemAnswer(item);
    // The two documents differ in the declared encoding too. find() stops at the first "utf-8",
    // which is the declaration at the start, and its 5 characters are replaced before comparing.
    utf8.replace(utf8.find("utf-8"), 5, "gb2312");
    EXPECT_EQ(GbkToUtf8(bytes), utf8);
    ++checked;
  }
  // Without this the test would pass even if no item chose GBK.
  EXPECT_GT(checked, 0);
}

TEST(ItemGeneratorTest, ItemNumbersOfFiveToFifteenDigitsAreKnownUnlessMissing) {
  // The limits are tested on both sides, 4 against 5 digits and 15 against 16. A number ending in
  // 404 is missing, one starting with 404 is not, and 777777 is missing only through the set
  // passed in.
  const struct {
    const char* number;
    ItemNumberStatus status;
  } kCases[] = {
      {"12345", ItemNumberStatus::kKnown},     {"123456789012345", ItemNumberStatus::kKnown},
      {"1234", ItemNumberStatus::kInvalid},    {"1234567890123456", ItemNumberStatus::kInvalid},
      {"12a45", ItemNumberStatus::kInvalid},   {"", ItemNumberStatus::kInvalid},
      {"5550404", ItemNumberStatus::kMissing}, {"404123", ItemNumberStatus::kKnown},
      {"777777", ItemNumberStatus::kMissing},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(CheckItemNumber(c.number, {"777777"}), c.status);
  }
}

TEST(ItemGeneratorTest, ErrorAnswerCarriesCodeAndEscapedMsg) {
  XmlPath xml;
  ASSERT_TRUE(xml.Load(RenderErrorAnswer(41, "Invalid <arguments>", "isv.x", "说明")));
  EXPECT_EQ(xml.GetValue("error_response/code"), "41");
  // The renderer escapes the message and GetValue does not undo it, so the escaped form comes
  // back.
  EXPECT_EQ(xml.GetValue("@1/msg"), "Invalid &lt;arguments&gt;");
  EXPECT_EQ(xml.GetValue("error_response/sub_msg"), "说明");
}

}  // namespace
}  // namespace corvane::sandbox
