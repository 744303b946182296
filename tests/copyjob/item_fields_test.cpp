/*
 * Checks how the XML answer for an item becomes the texts of an ItemRecord. ReadBasicFields fills
 * the plain fields first, ReadDescriptionTexts then adds both descriptions and runs the
 * replacements over the title as well, and FitRecordToGbk comes last, on the finished texts. The
 * readers take their options from the SettingsStore at the time of the call, so the tests set the
 * page before reading. The rewriting, number, price and SKU helpers are also tested alone, mostly
 * with tables of input and expected text.
 */
#include "copyjob/item_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "package/item_record.h"
#include "settings/settings.h"
#include "text/xml_path.h"

namespace corvane {
namespace {

// An item answer whose item element holds the given children.
XmlPath Answer(std::string_view item_children) {
  XmlPath xml;
  // A failed load is recorded as a test failure but does not stop the caller. The children go in
  // unescaped, so they have to be valid XML, with markup inside a text spelled as entities.
  EXPECT_TRUE(xml.Load("<item_get_response><item>" + std::string(item_children) +
                       "</item></item_get_response>"));
  return xml;
}

// Values are inserted unescaped. The folded text expected by the tests joins them in this
// parameter order with colons and closes the SKU with a semicolon: 10, 1, o1 and p:1 become
// "10:1:o1:p:1;".
std::string Sku(std::string_view price, std::string_view quantity, std::string_view outer,
                std::string_view properties) {
  return "<sku><price>" + std::string(price) + "</price><quantity>" + std::string(quantity) +
         "</quantity><outer_id>" + std::string(outer) + "</outer_id><properties>" +
         std::string(properties) + "</properties></sku>";
}

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(ItemFieldsTest, TitleRewritesReplaceEntitiesAndBreakingCharacters) {
  // The order of the rules shows in the second case: the escaped ampersand becomes a space first,
  // which leaves "a amp;b", and removing the leftover "amp;" then gives "a b". In the reverse
  // order the result would differ. An apostrophe entity turns into the character, not into a
  // space.
  const TextCase cases[] = {
      {"every rule at once", "A&amp;B*C|D<E>F?G&apos;s", "A B C D E F G's"},
      {"amp; left after the first rule goes too", "a&amp;amp;b", "a b"},
      {"a bare amp; is removed", "xamp;y", "xy"},
      {"other entities stay", "&quot;&lt;", "&quot;&lt;"},
      {"plain text is kept", "连衣裙 2024新款", "连衣裙 2024新款"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewriteTitle(c.input), c.expected);
  }
}

TEST(ItemFieldsTest, DescriptionRewritesDecodeEntitiesAndDropLineFeeds) {
  // A quote entity yields two quote characters because a quote inside a quoted field is stored
  // doubled. The ASCII comma turns into the full-width one, and the typographic entities arrive
  // escaped twice, so their ampersand is itself an entity.
  const TextCase cases[] = {
      {"tags and comma", "&lt;p&gt;a,b&lt;/p&gt;", "<p>a，b</p>"},
      {"quote entity becomes two quotes", "&lt;img src=&quot;x&quot;&gt;", "<img src=\"\"x\"\">"},
      {"typographic entities", "&amp;nbsp;&amp;ldquo;&amp;rdquo;&amp;hellip;&amp;mdash;", " “”…—"},
      {"CR LF loses its LF only", "x\r\ny", "x\ry"},
      {"lone LF goes", "x\ny", "xy"},
      {"bare &amp; and &apos; stay", "a&amp;b&apos;c", "a&amp;b&apos;c"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewriteDescription(c.input), c.expected);
  }
}

TEST(ItemFieldsTest, WirelessRewritesDropOnlyWholeLineBreaks) {
  // The line-break rule differs from the main description's, so the two cannot share it: "x\r\ny"
  // keeps its CR there and loses both characters here, while a lone LF is dropped there and kept
  // here.
  const TextCase cases[] = {
      {"CR LF goes", "x\r\ny", "xy"},
      {"lone LF stays", "x\ny", "x\ny"},
      {"lone CR stays", "x\ry", "x\ry"},
      {"entities as in the description", "&lt;b&gt;1,2&quot;", "<b>1，2\"\""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewriteWirelessDescription(c.input), c.expected);
  }
}

TEST(ItemFieldsTest, FreightPayerFollowsTheSelectedLayout) {
  struct Case {
    const char* value;
    const char* with4;
    const char* with5;
  };
  // The two layouts swap the codes for seller and buyer, so a wrong flag gives a valid-looking but
  // opposite payer. An empty value becomes 0 in both, and a word that does not match exactly, such
  // as "Seller", passes through unchanged.
  const Case cases[] = {
      {"seller", "2", "1"}, {"buyer", "1", "2"}, {"", "0", "0"}, {"Seller", "Seller", "Seller"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MapFreightPayer(c.value, true), c.with4);
    EXPECT_EQ(MapFreightPayer(c.value, false), c.with5);
  }
}

TEST(ItemFieldsTest, FreightPayerReadsTheRadioNotTheSavedLayout) {
  const XmlPath xml = Answer("<title>t</title><freight_payer>seller</freight_payer>");
  SettingsStore settings;
  Settings saved;
  // The saved layout and the page's radio contradict each other on purpose, and both are flipped
  // in the second half. If they agreed, reading the wrong one would still give the expected code.
  saved.PackageLayout = 5;
  settings.set_record(saved);
  SettingsPage page;
  page.layout4_selected = true;
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.freight_payer, "2");

  page.layout4_selected = false;
  saved.PackageLayout = 4;
  settings.set_page(page);
  settings.set_record(saved);
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.freight_payer, "1");
}

TEST(ItemFieldsTest, ApproveStatusMapsEmptyAndOnsale) {
  EXPECT_EQ(MapApproveStatus(""), "100");
  EXPECT_EQ(MapApproveStatus("onsale"), "200");
  // Other values pass through as they are, and the match is case-sensitive, so "OnSale" is not
  // mapped to 200.
  EXPECT_EQ(MapApproveStatus("instock"), "instock");
  EXPECT_EQ(MapApproveStatus("OnSale"), "OnSale");
}

TEST(ItemFieldsTest, PropsAreClosedUnlessTheLastSemicolonComesFirst) {
  // A semicolon is appended unless the last one in the text sits at index 0. In ";a" the last one
  // is at 0, so the text stays; in ";;" it is at 1, so a third is added. "a:b;" therefore ends in
  // two, and empty text, having none, becomes ";".
  const TextCase cases[] = {
      {"empty", "", ";"},
      {"no semicolon", "a:b", "a:b;"},
      {"one at the end", "a:b;", "a:b;;"},
      {"only a semicolon", ";", ";"},
      {"semicolon first only", ";a", ";a"},
      {"two semicolons", ";;", ";;;"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CloseWithSemicolon(c.input), c.expected);
  }
}

TEST(ItemFieldsTest, NumberIsTheDecimalNumberAtTheStart) {
  struct Case {
    const char* text;
    double expected;
  };
  // Leading blanks are skipped and parsing stops at the first character that does not fit, so
  // "1,5" gives 1 and "0x10" gives 0. Words such as "inf" and "nan", full-width digits and values
  // too large for a double give 0 instead of an error.
  const Case cases[] = {
      {"12.5", 12.5}, {"12.5元", 12.5}, {" 7", 7},  {"\t7", 7},   {"-3", -3},
      {"+3", 3},      {".5", 0.5},      {"5.", 5},  {"1e2", 100}, {"", 0},
      {"abc", 0},     {".", 0},         {"-", 0},   {"inf", 0},   {"nan", 0},
      {"1e999", 0},   {"0x10", 0},      {"1,5", 1}, {"１２", 0},  {"00012", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberFromText(c.text), c.expected);
  }
  // Very long inputs reach both ends of the range: 5000 nines overflow a double, and a 1 after
  // 5000 zeros underflows. Both have to come back as plain 0.
  EXPECT_EQ(NumberFromText(std::string(5000, '9')), 0);
  EXPECT_EQ(NumberFromText("0." + std::string(5000, '0') + "1"), 0);
}

TEST(ItemFieldsTest, NumbersAreWrittenLikeThirteenSignificantDigitsOfPrintf) {
  // The values sit around the points where %.13g changes form: 0.0001 stays plain while 1e-5 gets
  // an exponent, 1e13 needs one too, and fourteen nines round up to 1e+14. 0.1 + 0.2 has to lose
  // its binary tail and print as 0.3.
  const double values[] = {15,   10.89, 16.9915, 0.1 + 0.2, 1.0 / 3, 123456789012345.0,
                           1e13, 1e-5,  -2.5,    100,       0.0001,  99999999999999.0};
  for (double value : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.13g", value);
    SCOPED_TRACE(expected);
    EXPECT_EQ(FormatNumber(value), expected);
  }
  // Kept out of the table because printf would write "-0" here, while a price text must not carry
  // a sign on zero.
  EXPECT_EQ(FormatNumber(-0.0), "0");
}

TEST(ItemFieldsTest, PriceAdjustmentKeepsDigitsOrRoundsToTheDecimals) {
  struct Case {
    const char* price;
    const char* percent;
    const char* decimals;
    const char* expected;
  };
  // The price is multiplied by the percentage over 100: 19.99 at 85 is 16.9915, and two decimals
  // make it 16.99. Whole numbers from 0 to 6 count as decimals, with spaces around them allowed;
  // "7", "-1" and "2.0" leave the result unrounded. Halves go away from zero as seen in decimal:
  // 1.005 gives 1.01 although the nearest double lies slightly below it. Trailing zeros are
  // dropped, so 9.995 gives "10".
  const Case cases[] = {
      {"12.5", "120", "", "15"},
      {"9.9", "110", "", "10.89"},
      {"19.99", "85", "", "16.9915"},
      {"19.99", "85", "2", "16.99"},
      {"19.99", "85", " 2 ", "16.99"},
      {"19.99", "85", "0", "17"},
      {"19.99", "85", "3", "16.992"},
      {"19.99", "85", "6", "16.9915"},
      {"19.99", "85", "7", "16.9915"},
      {"19.99", "85", "-1", "16.9915"},
      {"19.99", "85", "2.0", "16.9915"},
      {"19.99", "85", "abc", "16.9915"},
      {"0.125", "100", "2", "0.13"},
      {"-0.125", "100", "2", "-0.13"},
      {"1.005", "100", "2", "1.01"},
      {"2.675", "100", "2", "2.68"},
      {"0.5", "100", "0", "1"},
      {"-0.5", "100", "0", "-1"},
      {"9.995", "100", "2", "10"},
      {"0.004", "100", "2", "0"},
      {"-0.004", "100", "2", "0"},
      {"15", "100", "2", "15"},
      {"0.0000015", "100", "6", "0.000002"},
      {"1234567.891", "100", "1", "1234567.9"},
      {"10", "abc", "", "0"},
      {"abc", "120", "2", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.price) + " x " + c.percent + " @ [" + c.decimals + "]");
    EXPECT_EQ(AdjustPrice(c.price, c.percent, c.decimals), c.expected);
  }
}

TEST(ItemFieldsTest, ReplacePairsApplyInOrderToEveryExactOccurrence) {
  // Later pairs see the output of earlier ones: QQ becomes 微信, which the third pair then turns
  // into 联系. The pair with an empty search text is skipped, and lower-case "qq" does not match.
  std::array<std::pair<std::string, std::string>, 3> pairs = {
      {{"QQ", "微信"}, {"", "never"}, {"微信", "联系"}}};
  EXPECT_EQ(ApplyReplacePairs("QQ:1 qq:2 QQ:3", pairs), "联系:1 qq:2 联系:3");
  // The replacement contains the search text, so inserted text must not be searched again by the
  // same pair: "aba" gives "aabaa", where a rescan would not end.
  pairs = {{{"a", "aa"}, {"", ""}, {"", "x"}}};
  EXPECT_EQ(ApplyReplacePairs("aba", pairs), "aabaa");
}

TEST(ItemFieldsTest, ReplacePairsReachTitleAndBothDescriptions) {
  const XmlPath xml = Answer(
      "<title>QQ 123</title><desc>加QQ,&amp;nbsp;</desc><wireless_desc>QQ\r\n</wireless_desc>");
  SettingsStore settings;
  SettingsPage page;
  page.replace_pairs = {{{"QQ", "旺旺"}, {"，", ";"}, {"qq", "x"}}};
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.title, "QQ 123");  // replacements come with the description stage
  ReadDescriptionTexts(xml, settings, &record);
  EXPECT_EQ(record.title, "旺旺 123");
  // The pairs see the rewritten texts: the comma is already full-width.
  EXPECT_EQ(record.desc, "加旺旺; ");
  EXPECT_EQ(record.wireless_desc, "旺旺");
}

TEST(ItemFieldsTest, QuoteInAReplacePairStandsForOneQuoteOfTheText) {
  const XmlPath xml = Answer("<title>a\"b</title><desc>x&quot;y</desc>");
  SettingsStore settings;
  SettingsPage page;
  // The record holds a quote doubled, while the user types a single one in a pair, so both sides
  // of the pair have to be doubled before matching. The title a""b then becomes a'b and not a''b,
  // and the inserted "z is stored as ""z.
  page.replace_pairs = {{{"\"", "'"}, {"y", "\"z"}, {"", ""}}};
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  ReadDescriptionTexts(xml, settings, &record);
  EXPECT_EQ(record.title, "a'b");
  EXPECT_EQ(record.desc, "x'\"\"z");
}

TEST(ItemFieldsTest, EveryBasicFieldIsReadFromItsElement) {
  const XmlPath xml = Answer(
      "<title>标题</title><cid>16</cid><seller_cids>,1,2,</seller_cids>"
      "<location><state>浙江</state><city>杭州</city></location><price>12.50</price>"
      "<num>7</num><features>f:1</features><item_size>s</item_size>"
      "<item_weight>0.3</item_weight><valid_thru>14</valid_thru>"
      "<freight_payer>buyer</freight_payer><ems_fee>20</ems_fee><express_fee>10</express_fee>"
      "<post_fee>5</post_fee><list_time>2024-01-02 03:04:05</list_time><props>1:2</props>"
      "<modified>2024-02-03 04:05:06</modified><approve_status>onsale</approve_status>"
      "<has_warranty>true</has_warranty><input_pids>20000</input_pids>"
      "<input_str>牌子</input_str><outer_id>X-9</outer_id>"
      "<property_alias>1:2:红</property_alias><desc>d</desc><wireless_desc>w</wireless_desc>");
  SettingsStore settings;
  ItemRecord record;
  // Set beforehand to show that ReadBasicFields leaves fields it does not own alone instead of
  // resetting the record.
  record.num_iid = "4012";
  record.PictureList = "P";
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.title, "标题");
  EXPECT_EQ(record.cid, "16");
  EXPECT_EQ(record.seller_cids, ",1,2,");
  EXPECT_EQ(record.state, "浙江");
  EXPECT_EQ(record.city, "杭州");
  EXPECT_EQ(record.price, "12.50");  // no adjustment: copied as written
  EXPECT_EQ(record.num, "7");
  EXPECT_EQ(record.features, "f:1");
  EXPECT_EQ(record.item_size, "s");
  EXPECT_EQ(record.item_weight, "0.3");
  EXPECT_EQ(record.valid_thru, "14");
  // With default settings the layout 4 radio is off, so buyer maps to 2; with it on, the same
  // answer would give 1.
  EXPECT_EQ(record.freight_payer, "2");
  EXPECT_EQ(record.ems_fee, "20");
  EXPECT_EQ(record.express_fee, "10");
  EXPECT_EQ(record.post_fee, "5");
  EXPECT_EQ(record.list_time, "2024-01-02 03:04:05");
  EXPECT_EQ(record.props, "1:2;");
  EXPECT_EQ(record.modified, "2024-02-03 04:05:06");
  EXPECT_EQ(record.approve_status, "200");
  EXPECT_EQ(record.has_warranty, "1");
  EXPECT_EQ(record.sku_props, ";");
  EXPECT_EQ(record.input_pids, "20000");
  EXPECT_EQ(record.input_str, "牌子");
  EXPECT_EQ(record.outer_id, "X-9");
  EXPECT_EQ(record.property_alias, "1:2:红;");
  // Left for the other stages.
  EXPECT_EQ(record.desc, "");
  EXPECT_EQ(record.wireless_desc, "");
  EXPECT_EQ(record.num_iid, "4012");
  EXPECT_EQ(record.PictureList, "P");

  ReadDescriptionTexts(xml, settings, &record);
  EXPECT_EQ(record.desc, "d");
  EXPECT_EQ(record.wireless_desc, "w");
}

TEST(ItemFieldsTest, AnswerWithoutAnItemGivesEmptyTextsAndDefaults) {
  for (const char* answer : {"", "<error_response><msg>bad</msg></error_response>"}) {
    SCOPED_TRACE(answer);
    XmlPath xml;
    // The result of Load is not checked, since the readers have to cope with an object that holds
    // no item at all. The defaults come from mapping empty text, for example "" to 100 for
    // approve_status and to ";" for props.
    xml.Load(answer);
    SettingsStore settings;
    ItemRecord record;
    ReadBasicFields(xml, settings, &record);
    ReadDescriptionTexts(xml, settings, &record);
    EXPECT_EQ(record.title, "");
    EXPECT_EQ(record.price, "");
    EXPECT_EQ(record.freight_payer, "0");
    EXPECT_EQ(record.approve_status, "100");
    EXPECT_EQ(record.has_warranty, "0");
    EXPECT_EQ(record.props, ";");
    EXPECT_EQ(record.sku_props, ";");
    EXPECT_EQ(record.property_alias, ";");
    EXPECT_EQ(record.desc, "");
  }
}

TEST(ItemFieldsTest, WarrantyIsOneOnlyForTrue) {
  // The comparison is exact, so "TRUE" and even "1", the value written for true, give 0.
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {{"true", "1"}, {"false", "0"}, {"TRUE", "0"}, {"1", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const XmlPath xml = Answer(std::string("<has_warranty>") + c.value + "</has_warranty>");
    ItemRecord record;
    ReadBasicFields(xml, SettingsStore(), &record);
    EXPECT_EQ(record.has_warranty, c.expected);
  }
}

TEST(ItemFieldsTest, SkuPricesAndItemPriceAreEachAdjustedOnce) {
  const XmlPath xml = Answer("<price>30</price><skus>" + Sku("10", "1", "o1", "p:1") +
                             Sku("20", "2", "o2", "p:2") + Sku("30", "3", "o3", "p:3") + "</skus>");
  SettingsStore settings;
  SettingsPage page;
  page.price_adjust = true;
  page.price_percent = "50";
  page.price_decimals = "";
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  // Half of 10, 20 and 30 is 5, 10 and 15, and the item's 30 becomes 15. A second pass over the
  // item price would show as 7.5.
  EXPECT_EQ(record.sku_props, "5:1:o1:p:1;10:2:o2:p:2;15:3:o3:p:3;;");
  EXPECT_EQ(record.price, "15");
}

TEST(ItemFieldsTest, PriceRulesTakeThePercentagesPlaceForItemAndSkus) {
  const XmlPath xml = Answer("<price>面议</price><skus>" + Sku("10", "1", "o1", "p:1") +
                             Sku("150", "2", "o2", "p:2") + Sku("", "3", "o3", "p:3") + "</skus>");
  SettingsStore settings;
  SettingsPage page;
  page.price_adjust = true;  // the rules apply instead
  page.price_percent = "50";
  // Dereferencing relies on both rule texts being parseable. The ranges split at 100, so the SKU
  // at 10 takes the first rule and the one at 150 the second; the percentage of 50 must not be
  // applied on top of either.
  page.price_rules = {*ParsePriceRule("0-100:x1.5:.9"), *ParsePriceRule("100-:x1.2:yuan")};
  settings.set_page(page);
  ItemRecord record;
  std::vector<std::string> not_numbers;
  ReadBasicFields(xml, settings, &record, nullptr, &not_numbers);
  // 10 × 1.5 = 15 → 14.9, the nearest price ending in .9; 150 × 1.2 = 180 in whole yuan.
  EXPECT_EQ(record.sku_props, "14.9:1:o1:p:1;180:2:o2:p:2;:3:o3:p:3;;");
  EXPECT_EQ(record.price, "面议");
  // Prices that are not numbers stay as written and are collected here. The SKU's empty price
  // comes before the item's 面议, so the order of this list depends on the SKUs being handled before
  // the item price.
  EXPECT_EQ(not_numbers, (std::vector<std::string>{"", "面议"}));
}

TEST(ItemFieldsTest, WordRulesFollowThePairsAndSpareTheMarkup) {
  const XmlPath xml = Answer(
      "<title>最好的\"顶级\"鞋</title>"
      "<desc>&lt;img src=\"http://p.example/最好.jpg\"&gt;最好</desc>"
      "<wireless_desc>&lt;txt&gt;顶级&lt;/txt&gt;</wireless_desc>");
  SettingsStore settings;
  SettingsPage page;
  // This pair adds a listed word to the title, so the title shows the order: 鞋 becomes 最好鞋 first,
  // and the word rule then makes it 优质鞋.
  page.replace_pairs[0] = {"鞋", "最好鞋"};
  // A line without an arrow deletes its word. The quotes belong to the second word, so the quoted
  // 顶级 in the title goes while the unquoted one in the wireless text stays. In the description the
  // word inside the img tag is kept, as changing it would break the picture's address.
  page.word_list = "最好=>优质\n\"顶级\"\n";
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  ReadDescriptionTexts(xml, settings, &record);
  EXPECT_EQ(record.title, "优质的优质鞋");
  EXPECT_EQ(record.desc, "<img src=\"\"http://p.example/最好.jpg\"\">优质");
  EXPECT_EQ(record.wireless_desc, "<txt>顶级</txt>");
}

TEST(ItemFieldsTest, TitlesAreMeasuredInGbkBytesAndCutAtACharacterBoundary) {
  // A Han character takes two bytes in GBK, so this prefix is 58 bytes and leaves room for two
  // more under the limit of 60. With "a汉" added the title is 61 bytes; cutting at 60 would split
  // the last character, so the result ends after the "a" at 59.
  std::string han;
  for (int i = 0; i < 29; ++i) han += "汉";
  struct Case {
    std::string title;
    bool shorten;
    int bytes;
    std::string expected;
  };
  const Case cases[] = {
      {han + "a", true, 59, han + "a"},
      {han + "汉", true, 60, han + "汉"},
      {han + "ab", true, 60, han + "ab"},
      {han + "a汉", true, 61, han + "a"},  // the last character would not fit whole
      {han + "ab", false, 60, han + "ab"},
      {han + "汉a", false, 61, han + "汉a"},          // only named
      {han + " 汉", true, 61, han},                   // no space left at the end
      {"\"\"" + han + "汉", true, 61, "\"\"" + han},  // a doubled quote is one byte
  };
  for (const Case& c : cases) {
    std::string title = c.title;
    // The title is cut in place, but the returned byte count is the one measured before the cut,
    // which is why too_long() still holds for a title that now fits.
    const TitleLength length = FitTitleLength(&title, c.shorten);
    EXPECT_EQ(length.bytes, c.bytes) << c.title;
    EXPECT_EQ(length.too_long(), c.bytes > 60) << c.title;
    EXPECT_EQ(length.shortened, c.shorten && c.bytes > 60) << c.title;
    EXPECT_EQ(title, c.expected) << c.title;
  }
}

TEST(ItemFieldsTest, ItemPriceIsAdjustedAndRoundedWithoutSkus) {
  const XmlPath xml = Answer("<price>19.99</price>");
  SettingsStore settings;
  SettingsPage page;
  page.price_adjust = true;
  page.price_percent = "85";
  page.price_decimals = "2";
  settings.set_page(page);
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.price, "16.99");
}

TEST(ItemFieldsTest, UnifiedStockSetsEverySkuAsTypedAndTheItemToTheirSum) {
  struct Case {
    const char* name;
    bool unify;
    const char* stock;
    int skus;
    const char* num;
  };
  // The item's num is the typed number times the count of SKUs, or the number itself without SKUs.
  // When that yields no usable whole number, num falls back to the answer's 42, although the SKUs
  // still take the typed text. Twenty times 10^18 is 2 × 10^19, beyond 64 bits, so that sum must
  // be detected and not wrap.
  const Case cases[] = {
      {"off, no SKUs: the answer's num", false, "100", 0, "42"},
      {"off, with SKUs: the answer's num", false, "100", 2, "42"},
      {"on, no SKUs: the number", true, "100 ", 0, "100"},
      {"on, two SKUs: the number twice", true, "100 ", 2, "200"},
      {"on, three SKUs of zero", true, "0", 3, "0"},
      {"on, a fraction: the answer's num", true, "1.5", 2, "42"},
      {"on, no number: the answer's num", true, "很多", 2, "42"},
      {"on, nothing typed: the answer's num", true, "", 0, "42"},
      {"on, negative: the answer's num", true, "-3", 0, "42"},
      {"on, beyond 64 bits alone", true, "99999999999999999999", 0, "42"},
      {"on, a sum beyond 64 bits", true, "1000000000000000000", 20, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each SKU's quantity is the typed text itself, or the answer's with the option off.
    const std::string quantity = c.unify ? c.stock : "5";
    std::string skus;
    std::string folded;
    for (int k = 1; k <= c.skus; ++k) {
      skus += Sku("1", "5", "", "a:" + std::to_string(k));
      // The typed text is expected untrimmed in the SKU: "100 " gives "1:100 ::a:1;" even though
      // the sum reads it as 100.
      folded += "1:" + quantity + "::a:" + std::to_string(k) + ";";
    }
    const XmlPath xml = Answer("<num>42</num>" + (skus.empty() ? "" : "<skus>" + skus + "</skus>"));
    SettingsStore settings;
    SettingsPage page;
    page.stock_unify = c.unify;
    page.stock_value = c.stock;
    settings.set_page(page);
    ItemRecord record;
    ReadBasicFields(xml, settings, &record);
    EXPECT_EQ(record.num, c.num);
    EXPECT_EQ(record.sku_props, folded + ";");
  }
}

TEST(ItemFieldsTest, SkuPiecesLoseTheirLeadingSpaces) {
  SettingsPage page;
  // Leading blanks include the full-width space, and just the front is trimmed: the quantity "1 "
  // keeps its trailing one. A missing skus element and an empty one both fold to the lone closing
  // semicolon.
  EXPECT_EQ(
      FoldSkus(Answer("<skus>" + Sku(" 　 7", "1 ", "", "") + Sku("  8", "2", "", "") + "</skus>"),
               page),
      "7:1 ::;8:2::;;");
  EXPECT_EQ(FoldSkus(Answer("<price>1</price>"), page), ";");
  EXPECT_EQ(FoldSkus(Answer("<skus></skus>"), page), ";");
}

TEST(ItemFieldsTest, ManySkusKeepDocumentOrder) {
  std::string skus;
  std::string expected;
  // The price doubles as the position, so a lost, repeated or misplaced SKU changes the folded
  // text.
  for (int k = 1; k <= 2000; ++k) {
    skus += Sku(std::to_string(k), "1", "", "");
    expected += std::to_string(k) + ":1::;";
  }
  EXPECT_EQ(FoldSkus(Answer("<skus>" + skus + "</skus>"), SettingsPage()), expected + ";");
}

TEST(ItemFieldsTest, FoodSecurityTextHasAllFourteenKeys) {
  EXPECT_EQ(FoodSecurityText(Answer("")),
            "contact:;design_code:;factory:;factory_site:;food_additive:;mix:;period:;"
            "plan_storage:;prd_license_no:;product_date_end:;product_date_start:;"
            "stock_date_end:;stock_date_start:;supplier:;");
  // The keys come out in a fixed order whatever the order of the elements: supplier is first in
  // this answer and last in the text. Commas inside the values become full-width.
  EXPECT_EQ(FoodSecurityText(Answer("<food_security><supplier>甲,乙</supplier>"
                                    "<contact>1</contact><mix>糖,盐</mix></food_security>")),
            "contact:1;design_code:;factory:;factory_site:;food_additive:;mix:糖，盐;period:;"
            "plan_storage:;prd_license_no:;product_date_end:;product_date_start:;"
            "stock_date_end:;stock_date_start:;supplier:甲，乙;");
}

TEST(ItemFieldsTest, QuotesOfQuotedFieldsAreDoubledBeforeTheRewrites) {
  const XmlPath xml = Answer(
      "<title>7\" 屏</title><cid>1\"2</cid><props>a\"b</props><outer_id>\"x</outer_id>"
      "<property_alias>q\"</property_alias><skus>" +
      Sku("1\"", "2\"", "o\"", "p\"") +
      "</skus><desc>a\"b&quot;c</desc>"
      "<wireless_desc>\"&quot;</wireless_desc><food_security><mix>\"</mix></food_security>");
  SettingsStore settings;
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  ReadDescriptionTexts(xml, settings, &record);
  EXPECT_EQ(record.title, "7\"\" 屏");
  EXPECT_EQ(record.props, "a\"\"b;");
  EXPECT_EQ(record.outer_id, "\"\"x");
  EXPECT_EQ(record.property_alias, "q\"\";");
  EXPECT_EQ(record.sku_props, "1\"\":2\"\":o\"\":p\"\";;");
  // Raw quotes are doubled before the rewrite turns a quote entity into two characters. The other
  // way round, the pair made from the entity would be doubled again into four. The wireless text's
  // four quotes are one raw quote and one entity.
  EXPECT_EQ(record.desc, "a\"\"b\"\"c");
  EXPECT_EQ(record.wireless_desc, "\"\"\"\"");
  // Columns the row leaves unquoted keep the answer's text; the row quotes them when needed.
  EXPECT_EQ(record.cid, "1\"2");
  EXPECT_NE(record.food_security.find("mix:\";"), std::string::npos);
}

TEST(ItemFieldsTest, PriceAndStockOptionsAreReadWhenApplied) {
  const XmlPath xml = Answer("<price>10</price><skus>" + Sku("10", "3", "", "") + "</skus>");
  SettingsStore settings;
  ItemRecord record;
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.sku_props, "10:3::;;");
  EXPECT_EQ(record.price, "10");

  // The page changes between two items (not saved): the next item sees it.
  SettingsPage page;
  page.price_adjust = true;
  page.price_percent = "200";
  page.stock_unify = true;
  page.stock_value = "9";
  settings.set_page(page);
  // The same record is filled again, so the SKU text has to be rebuilt and not appended to: 10 at
  // 200 percent is 20, and the typed 9 replaces the quantity 3.
  ReadBasicFields(xml, settings, &record);
  EXPECT_EQ(record.sku_props, "20:9::;;");
  EXPECT_EQ(record.price, "20");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(ItemFieldsTest, CharactersGbkLacksBecomeSpacesOrReferencesAndAreCountedByColumn) {
  // "®" U+00AE and an emoji U+1F600 GBK cannot hold; "¥" and the no-break space have look-alikes.
  const std::string r = "\xC2\xAE", emoji = "\xF0\x9F\x98\x80", yen = "\xC2\xA5", nbsp = "\xC2\xA0";
  const XmlPath xml =
      Answer("<title>A" + r + "?B" + emoji + "C" + yen + nbsp + "</title><props>1:2" + r +
             "</props><outer_id>o" + emoji + "</outer_id><desc>&lt;p&gt;" + r + emoji + yen +
             "&lt;/p&gt;</desc><wireless_desc>w" + emoji + "</wireless_desc>");
  SettingsStore settings;
  ItemRecord record;
  GbkLosses losses;

  // The same losses object goes to this call and to FitRecordToGbk, so its count spans the title
  // and the columns fitted later.
  ReadBasicFields(xml, settings, &record, &losses);
  ReadDescriptionTexts(xml, settings, &record);
  FitRecordToGbk(&record, &losses);

  // The title is fitted before its rewrites: the "?" the item had becomes a space, and so does
  // each character GBK lacks, never a "?" of its own.
  EXPECT_EQ(record.title, "A  B C\xEF\xBF\xA5 ");
  EXPECT_EQ(record.props, "1:2 ;");
  EXPECT_EQ(record.outer_id, "o ");
  // HTML keeps every character as a reference.
  EXPECT_EQ(record.desc, "<p>&#174;&#128512;\xEF\xBF\xA5</p>");
  EXPECT_EQ(record.wireless_desc, "w&#128512;");
  // Two from the title and one each from props and outer_id. Look-alikes and characters kept as
  // references in the descriptions do not count, so neither description appears in the column
  // list.
  EXPECT_EQ(losses.characters, 4);
  EXPECT_EQ(losses.ColumnList(), "宝贝名称、宝贝属性、商家编码");
}

}  // namespace
}  // namespace corvane
