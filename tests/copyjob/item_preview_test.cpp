#include "copyjob/item_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "collect/item_list.h"
#include "settings/settings.h"

namespace corvane {
namespace {

class ItemPreviewTest : public ::testing::Test {
 protected:
  ItemPreviewTest() : environment_(clock_) {
    environment_.list = &list_;
    environment_.settings = &settings_;
    environment_.credentials = {{"key00001", std::string(32, 'a')},
                                {"key00002", std::string(32, 'b')}};
    environment_.fetch_item_detail = [this](const std::string& id, const CredentialPair& pair,
                                            const CancelToken*) {
      asked_.push_back(id + "/" + pair.appKey);
      return answers_.at(asked_.size() - 1);
    };
  }

  FixedClock clock_{1'700'000'000'000, 0};
  ItemList list_;
  SettingsStore settings_;
  CopyJobEnvironment environment_;
  std::vector<TransferResult> answers_;
  std::vector<std::string> asked_;
};

TEST_F(ItemPreviewTest, TheFirstEntryGoesThroughTheRulesAsACopyWould) {
  list_.Append({"甲", "", "http://item.localhost/item.htm?id=11", "11"});
  list_.Append({"乙", "", "http://item.localhost/item.htm?id=22", "22"});
  SettingsPage page;
  page.price_rules = {*ParsePriceRule("0-:x1.4:.9")};
  page.word_list = "最好=>优质\n";
  page.shorten_titles = true;
  settings_.set_page(page);
  std::string title = "最好的\"鞋\"";
  for (int i = 0; i < 30; ++i) title += "汉";
  // The first pair answers with an error; the next pair is asked, as a worker would.
  answers_ = {TransferResult::Success(
                  "<error_response><code>7</code><msg>App Call Limited</msg></error_response>"),
              TransferResult::Success("<item_get_response><item><title>" + title +
                                      "</title><price>100</price></item></item_get_response>")};

  const ItemPreview preview = PreviewFirstItem(environment_);
  ASSERT_TRUE(preview.ok()) << preview.error;
  EXPECT_EQ(asked_, (std::vector<std::string>{"11/key00001", "11/key00002"}));
  EXPECT_EQ(preview.title_before, title);
  EXPECT_EQ(preview.price_before, "100");
  EXPECT_EQ(preview.price_after, "139.9");
  EXPECT_EQ(preview.title_bytes, 10 + 60);
  EXPECT_TRUE(preview.title_shortened);
  // The seller reads one quote where the package field holds two; 10 bytes + 25 characters.
  EXPECT_EQ(preview.title_after, "优质的\"鞋\"" + title.substr(title.size() - 25 * 3));
}

TEST_F(ItemPreviewTest, WhatKeepsAPreviewFromBeingMadeIsSaid) {
  EXPECT_NE(PreviewFirstItem(environment_).error.find("列表中没有宝贝"), std::string::npos);
  list_.Append({"甲", "", "http://item.localhost/item.htm?id=11", "11"});
  answers_ = {TransferResult::Success(""), TransferResult::Success("")};
  EXPECT_NE(PreviewFirstItem(environment_).error.find("回答为空"), std::string::npos);
  environment_.credentials.clear();
  EXPECT_NE(PreviewFirstItem(environment_).error.find("凭证"), std::string::npos);
}

}  // namespace
}  // namespace corvane
