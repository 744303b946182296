#include "settings/word_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(WordRulesTest, EachLineIsARuleACommentOrAProblem) {
  std::vector<WordRuleProblem> problems;
  const std::vector<WordRule> rules = ParseWordRules(
      "\xEF\xBB\xBF# 说明\n"
      "最好=>优质\r\n"
      "  顶级  \n"
      "\n"
      "正品 => 好货 # 行尾说明\n"
      "=>空\n"
      "包邮=>\n"
      "a=>b=>c\n"
      "\xFF\xFE\n"
      "第一",
      &problems);
  const std::vector<WordRule> expected = {
      {"最好", "优质"}, {"顶级", ""}, {"正品", "好货"}, {"包邮", ""}, {"第一", ""}};
  EXPECT_EQ(rules, expected);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].line, 6);
  EXPECT_EQ(problems[1].line, 8);
  EXPECT_EQ(problems[2].line, 9);
  EXPECT_EQ(WordRuleProblemText(problems).substr(0, 10), "第6行：");
}

TEST(WordRulesTest, TheStarterListIsRulesOnly) {
  std::vector<WordRuleProblem> problems;
  const std::vector<WordRule> rules = ParseWordRules(StarterWordList(), &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_GE(rules.size(), 7u);
  for (const WordRule& rule : rules) EXPECT_TRUE(rule.to.empty()) << rule.from;
}

TEST(WordRulesTest, RulesApplyInOrderToTextOnly) {
  const std::vector<WordRule> rules = {{"最好", "优质"}, {"优质", "上等"}, {"img", "图"},
                                       {"顶级", ""},     {"174", "x"},     {"jpg", "png"}};
  struct Case {
    std::string html;
    std::string expected;
  };
  const Case cases[] = {
      // in file order: the first rule's result is the second rule's input
      {"最好的顶级货", "上等的货"},
      // tags and their attributes stay, the text between them changes
      {"<p class=\"最好\">最好</p>", "<p class=\"最好\">上等</p>"},
      {"<img src=\"http://img.example/最好.jpg\">img",
       "<img src=\"http://img.example/最好.jpg\">图"},
      // character references and addresses in the text stay whole
      {"&#174;174", "&#174;x"},
      {"看 https://p.example/img/a.jpg 顶级", "看 https://p.example/img/a.jpg "},
      {"<wapDesc><img>//p.example/img.jpg</img></wapDesc>",
       "<wapDesc><img>//p.example/img.jpg</img></wapDesc>"},
      // a lone "<" is text
      {"价格 < 最好", "价格 < 上等"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyWordRulesToHtml(c.html, rules), c.expected) << c.html;
  EXPECT_EQ(ApplyWordRules("<b>最好</b>", rules), "<b>上等</b>");
}

}  // namespace
}  // namespace corvane
