/*
 * Checks how listing pages become items. CutItemArea narrows a page to the part that holds items,
 * and ExtractListedItems tries the page templates in order, reports the one it used and pairs
 * links with the prices that follow them. Small builders compose the two layouts used most here,
 * while the others are spelled out in their cases.
 */
#include "collect/page_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Takes the whole link because the cases vary where id stands in it. The line breaks and blanks
// around the name must not end up in the result.
std::string PlainItem(const std::string& link, const std::string& name) {
  return "<a target=\"_blank\" href=\"" + link + "\" class=\"permalink\" style=\"\">\n" + name +
         "\n   </a>\n";
}
std::string PlainPrice(const std::string& price) {
  return "<s>&yen;</s><strong>" + price + "</strong>\n";
}
std::string WangpuItem(const std::string& id, const std::string& name) {
  return "<a class=\"item-name\" href=\"http://item.test/item.htm?id=" + id +
         "\" target=\"_blank\">" + name + "</a>";
}
std::string CPrice(const std::string& price) {
  return "<span class=\"c-price\">" + price + "</span>";
}

// The pointer stays null when no template fits, which gives "none".
std::string TemplateName(std::string_view text) {
  const PageTemplate* used = nullptr;
  ExtractListedItems(text, &used);
  return used == nullptr ? "none" : std::string(used->name);
}

// The number may follow other parameters and stops at the next one, so "?spm=2&id=102&x=1" gives
// 102. In 店铺街 the name comes from the title attribute, with &quot; left undecoded, and the price
// loses its unit. The upper-case tag in 新天猫 requires matching that ignores case.
TEST(PageTemplateTest, EachLayoutReadsNumberNameAndPriceByItsOwnRule) {
  const struct {
    const char* layout;
    std::string text;
    std::vector<ListedItem> expected;
  } kCases[] = {
      {"普通",
       PlainItem("http://item.test/item.htm?id=101&amp;spm=1", "红色 T恤") + PlainPrice("12.50") +
           PlainItem("http://item.test/item.htm?spm=2&id=102&x=1", "蓝色") + PlainPrice("8.00"),
       {{"101", "红色 T恤", "12.50"}, {"102", "蓝色", "8.00"}}},
      {"旺铺",
       WangpuItem("201", "杯子") + CPrice("3.00") + WangpuItem("202", "碗") + CPrice("4.00"),
       {{"201", "杯子", "3.00"}, {"202", "碗", "4.00"}}},
      {"店铺街",
       "<a title=\"长裙 &quot;夏\"  href=\"http://item.test/item.htm?id=301\" "
       "target=\"_blank\"><img></a><strong>99.00 元</strong>",
       {{"301", "长裙 &quot;夏", "99.00"}}},
      {"新天猫",
       "<A CLASS=\"item-name\" data-x=\"1\" href=\"//mall.test/item.htm?id=401&amp;rn=9\" "
       "target=\"_blank\">电视</a><span class=\"c-price\">1999.00</span>",
       {{"401", "电视", "1999.00"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.layout);
    const PageTemplate* used = nullptr;
    EXPECT_EQ(ExtractListedItems(c.text, &used), c.expected);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->name, c.layout);
  }
}

TEST(PageTemplateTest, ItemsWithoutANumberAreSkippedWithTheirPrice) {
  // "普通" and "新天猫" need an "&" after the number; without it the number is empty.
  EXPECT_EQ(
      ExtractListedItems(PlainItem("http://item.test/item.htm?id=7", "无") + PlainPrice("1") +
                         PlainItem("http://item.test/item.htm?id=8&a=1", "有") + PlainPrice("2")),
      (std::vector<ListedItem>{{"8", "有", "2"}}));
  EXPECT_TRUE(ExtractListedItems("<a class=\"item-name\" x=\"1\" href=\"//m/item.htm?id=9\" "
                                 "target=\"_blank\">电视</a>")
                  .empty());
}

// Pairing goes by position, not by count: in the first case b has no price, and counting would
// hand it the 3.00 of c. The first price after a link wins, so a keeps 1.00 and 1.50 is dropped.
// With markup only the number is kept, 面议 holds none and becomes empty, and " 7.5 " keeps its
// blanks.
TEST(PageTemplateTest, EachPriceGoesToTheItemWhoseLinkPrecedesIt) {
  const struct {
    const char* name;
    std::string text;
    std::vector<ListedItem> expected;
  } kCases[] = {
      {"an item without a price moves no other price",
       WangpuItem("1", "a") + CPrice("1.00") + WangpuItem("2", "b") + WangpuItem("3", "c") +
           CPrice("3.00"),
       {{"1", "a", "1.00"}, {"2", "b", ""}, {"3", "c", "3.00"}}},
      {"the last item without a price",
       WangpuItem("1", "a") + CPrice("1.00") + WangpuItem("2", "b"),
       {{"1", "a", "1.00"}, {"2", "b", ""}}},
      {"a price before every link belongs to none, a second price to nobody else",
       CPrice("9.00") + WangpuItem("1", "a") + CPrice("1.00") + CPrice("1.50") +
           WangpuItem("2", "b") + CPrice("2.00"),
       {{"1", "a", "1.00"}, {"2", "b", "2.00"}}},
      {"a price holding markup is reduced to its number",
       WangpuItem("1", "a") + CPrice("热卖</strong><strong>10.00") + WangpuItem("2", "b") +
           CPrice("<em>&yen;</em>25") + WangpuItem("3", "c") + CPrice("面议") +
           WangpuItem("4", "d") + CPrice(" 7.5 "),
       {{"1", "a", "10.00"}, {"2", "b", "25"}, {"3", "c", ""}, {"4", "d", " 7.5 "}}},
      {"a link without id= takes its price along",
       PlainItem("http://item.test/item.htm?x=1", "无") + PlainPrice("1") +
           PlainItem("http://item.test/item.htm?id=8&a=1", "有") + PlainPrice("2"),
       {{"8", "有", "2"}}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ExtractListedItems(c.text), c.expected) << c.name;
}

// The first page fits two layouts, and 普通 wins because it is tried before 旺铺.
TEST(PageTemplateTest, TemplatesAreTriedInOrder) {
  EXPECT_EQ(TemplateName(PlainItem("http://i/item.htm?id=1&a", "x") + WangpuItem("2", "y")),
            "普通");
  EXPECT_EQ(TemplateName(WangpuItem("2", "y")), "旺铺");
  EXPECT_EQ(TemplateName("<div>no listing here</div>"), "none");
}

TEST(PageTemplateTest, NameAndLazyGroupsMaySpanLines) {
  const std::vector<ListedItem> items =
      ExtractListedItems(WangpuItem("5", "两行\r\n名字") + "<span class=\"c-price\">\n5.00</span>");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "两行\r\n名字");
  EXPECT_EQ(items[0].price, "\n5.00");
}

// The area includes 排序 and stops just before 到第. Without a sort bar it starts at the top of the
// page, but without a page box it is empty. In the fourth case the first 到第 precedes the sort bar
// and is ignored.
TEST(PageTemplateTest, ItemAreaRunsFromSortBarToPageBox) {
  const struct {
    const char* page;
    const char* area;
  } kCases[] = {
      {"before 排序 items 到第 after", "排序 items "},
      {"no sort bar, items 到第 after", "no sort bar, items "},
      {"排序 items but no page box", ""},
      {"到第 before 排序 items 到第", "排序 items "},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CutItemArea(c.page), c.area) << c.page;
}

TEST(PageTemplateTest, HostilePagesAreReadInLinearTimeAndYieldNothing) {
  // A backtracking engine needs minutes for these; RE2 reads them in one pass. The test's time
  // limit catches a regression.
  constexpr size_t kMegabyte = 1 << 20;
  // Repeats the opening of a plain link that is never closed. The 到第 added at the end is needed
  // for CutItemArea to pass the text on, so that the templates have to work through it.
  std::string unclosed = "排序";
  while (unclosed.size() < kMegabyte) unclosed += "<a target=\"_blank\" href=\"";
  unclosed += "到第";
  EXPECT_TRUE(ExtractListedItems(CutItemArea(unclosed)).empty());

  // These items are well formed, and it is the missing page box alone that makes the area empty.
  std::string no_page_box = "排序";
  while (no_page_box.size() < kMegabyte) no_page_box += WangpuItem("1", "x") + CPrice("1");
  EXPECT_TRUE(CutItemArea(no_page_box).empty());
  EXPECT_TRUE(ExtractListedItems(CutItemArea(no_page_box)).empty());

  // Goes to the templates uncut: each repeat starts a possible match that no later text completes.
  std::string lazy_spans;
  while (lazy_spans.size() < kMegabyte) lazy_spans += "<a class=\"item-name\" a href=\"id=";
  EXPECT_TRUE(ExtractListedItems(lazy_spans).empty());
}

}  // namespace
}  // namespace corvane
