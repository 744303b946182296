#include "copyjob/item_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "net/cancel_token.h"
#include "sandbox/item_generator.h"
#include "sandbox/picture_maker.h"
#include "sandbox/sandbox.h"
#include "support/test_support.h"
#include "text/md5_text.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct PropImg {
  std::string properties;  // element text as written
  std::string url;
};

// An item answer with the given main picture addresses and property pictures.
std::string Answer(const std::vector<std::string>& main, const std::vector<PropImg>& props) {
  // Texts are pasted in unescaped, so callers must pass valid XML element text: a double quote is
  // fine there, a bare & or < is not. An empty vector leaves its whole container element out.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>T</title>";
  if (!main.empty()) {
    xml += "<item_imgs>";
    for (const std::string& url : main) xml += "<item_img><url>" + url + "</url></item_img>";
    xml += "</item_imgs>";
  }
  if (!props.empty()) {
    xml += "<prop_imgs>";
    for (const PropImg& p : props) {
      xml += "<prop_img><properties>" + p.properties + "</properties><url>" + p.url +
             "</url></prop_img>";
    }
    xml += "</prop_imgs>";
  }
  return xml + "</item></item_get_response>";
}

// One PictureList entry split into its name and the rest ("0:2:", "2:0:p:v").
// Bytes that start like a JPEG picture, followed by the text.
std::string Jpeg(const std::string& text) { return "\xFF\xD8\xFF\xE0" + text; }

// One PictureList entry split into its name and the rest ("0:2:", "2:0:p:v").
struct Entry {
  std::string name;
  std::string form;
};

// Splits a PictureList; an entry that is not a 32-digit name followed by ":" fails the test.
std::vector<Entry> Entries(const std::string& list) {
  std::vector<Entry> entries;
  // The lazy group stops at the first "|;", so a form may hold colons of its own: a name followed
  // by ":2:0:1:2|;" gives the form "2:0:1:2".
  static const std::regex kEntry("([0-9a-f]{32}):(.*?)\\|;");
  auto it = std::sregex_iterator(list.begin(), list.end(), kEntry);
  size_t covered = 0;
  for (; it != std::sregex_iterator(); ++it) {
    // Iterating a regex skips text that doesn't match, so every match must begin where the
    // previous one ended. The check after the loop catches leftovers behind the last match, and
    // also a non-empty list without any match, where covered stays 0.
    EXPECT_EQ(static_cast<size_t>(it->position()), covered) << list;
    covered = it->position() + it->length();
    entries.push_back({(*it)[1], (*it)[2]});
  }
  EXPECT_EQ(covered, list.size()) << list;
  return entries;
}

class ItemPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.worker = 4;
    context_.item = 3;
    context_.total = 7;
    context_.picture_folder = dir_.string();
    context_.log = &log_;
    context_.picture_failed = [this](PictureFailure) { ++failed_; };
    // Every address answers a picture of its own, so a file that another picture overwrote
    // shows.
    context_.fetch_item_picture = [this](const std::string& url) {
      requested_.push_back(url);
      return TransferResult::Success(Jpeg(url));
    };
    record_.title = "Title";
    record_.num_iid = "520000001";
  }

  // Runs the stage on the shared record, so a second call in one test starts with the PictureList
  // of the first. The load uses EXPECT_TRUE because the ASSERT macros return without a value and
  // don't compile in a function that returns bool.
  bool Run(const std::string& answer, int layout = 5, bool layout4_selected = false) {
    EXPECT_TRUE(xml_.Load(answer));
    return DownloadItemPictures(context_, xml_, layout, layout4_selected, &record_);
  }
  // A result without a value never equals a string, so a comparison with "" passes only when the
  // read returned a value and that value is empty.
  std::optional<std::string> Tbi(const std::string& name) const {
    return ReadWholeFile(dir_ / (name + ".tbi"));
  }
  std::string Line(const std::string& text) const { return LogTimeStamp(clock_) + text + "\r\n"; }

  testing_support::ScratchFolder scratch_{"corvane-item-pictures"};
  const fs::path dir_ = scratch_.path();
  ActivityLog log_;
  FixedClock clock_{1715000000123, 480};
  PictureStageContext context_{clock_};
  XmlPath xml_;
  ItemRecord record_;
  std::vector<std::string> requested_;
  int failed_ = 0;  // pictures the stage reported as failed
};

TEST_F(ItemPicturesTest, EntryFormsFollowTheSavedLayoutAndTheRadioButtonApart) {
  struct Case {
    int layout;
    bool layout4_selected;
    const char* main;      // the form between name and position
    const char* property;  // the form between name and properties
  };
  // The saved layout alone decides the main form and the radio button alone the property form; the
  // two mixed rows would fail if either choice read the other's input. With layout 4 and the
  // button off, the third main picture has the form "0:2:" and the property picture
  // "2:0:1627207:28320".
  const Case cases[] = {
      {4, true, "0:", "1:0:"},
      {5, false, "1:", "2:0:"},
      {4, false, "0:", "2:0:"},  // the 5.X radio chosen but not saved
      {5, true, "1:", "1:0:"},
  };
  const std::string answer = Answer({"http://x/1.jpg", "http://x/2.jpg", "http://x/3.jpg"},
                                    {{"1627207:28320", "http://x/p.jpg"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << " " << c.layout4_selected);
    ASSERT_TRUE(Run(answer, c.layout, c.layout4_selected));

    const std::vector<Entry> entries = Entries(record_.PictureList);
    // Still four in every round, although all rounds share one record: the stage replaces the list
    // and doesn't append to it.
    ASSERT_EQ(entries.size(), 4u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(entries[k].form, c.main + std::to_string(k) + ":");
    }
    EXPECT_EQ(entries[3].form, std::string(c.property) + "1627207:28320");
  }
}

TEST_F(ItemPicturesTest, NameIsTheDigestOfTimeStampTitleAndItemNumber) {
  ASSERT_TRUE(Run(Answer({"http://x/1.jpg"}, {})));

  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, Md5Text(UnixTimeText(false, clock_) + "Title" + "520000001"));
}

TEST_F(ItemPicturesTest, PicturesInOneMillisecondGetDistinctNamesAndKeepTheirOwnFiles) {
  const std::vector<std::string> main = {"http://x/1.jpg", "http://x/2.jpg", "http://x/3.jpg"};
  const std::vector<PropImg> props = {{"1:1", "http://x/p1.jpg"}, {"1:2", "http://x/p2.jpg"}};

  ASSERT_TRUE(Run(Answer(main, props)));  // the fixed clock never moves

  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), 5u);
  std::set<std::string> names;
  for (const Entry& e : entries) names.insert(e.name);
  EXPECT_EQ(names.size(), 5u);
  const std::vector<std::string> urls = {main[0], main[1], main[2], props[0].url, props[1].url};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Tbi(entries[i].name), Jpeg(urls[i]));
  }
  EXPECT_EQ(requested_, urls);
}

TEST_F(ItemPicturesTest, PropertiesAreCopiedWithTheirQuotesDoubled) {
  ASSERT_TRUE(Run(Answer({}, {{"20509:28315\"x", "http://x/p.jpg"}})));

  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].form, "2:0:20509:28315\"\"x");
}

TEST_F(ItemPicturesTest, AnswerThatIsNoPictureLeavesNoFileAndNoEntry) {
  // Hosts that fail often answer with something else than an error; only the picture is kept.
  context_.fetch_item_picture = [this](const std::string& url) {
    requested_.push_back(url);
    if (url.ends_with("empty.jpg")) return TransferResult::Success("");
    if (url.ends_with("page.jpg")) return TransferResult::Success("<!DOCTYPE html><html></html>");
    if (url.ends_with("gone.jpg")) return TransferResult::Failure("HTTP 404", 404);
    return TransferResult::Success(Jpeg(url));
  };
  ASSERT_TRUE(Run(Answer({"", "http://x/2.jpg", "http://x/empty.jpg", "http://x/page.jpg",
                          "http://x/gone.jpg", "http://x/6.jpg"},
                         {{"1:1", ""}, {"1:2", "http://x/page.jpg"}, {"1:3", "http://x/p.jpg"}})));

  // The stored pictures only, the main ones numbered among themselves: the first stored picture
  // is the item's main picture.
  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].form, "1:0:");
  EXPECT_EQ(entries[1].form, "1:1:");
  EXPECT_EQ(entries[2].form, "2:0:1:3");
  EXPECT_EQ(Tbi(entries[0].name), Jpeg("http://x/2.jpg"));
  EXPECT_EQ(Tbi(entries[1].name), Jpeg("http://x/6.jpg"));
  EXPECT_EQ(Tbi(entries[2].name), Jpeg("http://x/p.jpg"));
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 3u);
  // Every picture that brought no picture is counted, its reason after its own line.
  EXPECT_EQ(failed_, 6);
  const std::vector<std::string> lines = log_.Lines();
  for (const char* reason : {" 线程：4  第3个宝贝 第1张 宝贝主图数据 下载失败：没有图片地址",
                             " 线程：4  第3个宝贝 第3张 宝贝主图数据 下载失败：没有收到数据",
                             " 线程：4  第3个宝贝 第4张 宝贝主图数据 下载失败：回答不是图片",
                             " 线程：4  第3个宝贝 第5张 宝贝主图数据 下载失败：HTTP 404",
                             " 线程：4  第3个宝贝 第1张 销售属性图片数据 下载失败：没有图片地址",
                             " 线程：4  第3个宝贝 第2张 销售属性图片数据 下载失败：回答不是图片"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line(reason)), lines.end()) << reason;
  }
  EXPECT_EQ(lines[2], Line(" 线程：4  第3个宝贝 第1张 宝贝主图数据 下载失败：没有图片地址"));
  EXPECT_EQ(lines.back(), Line("  下载完毕 第：3/7  个宝贝   销售属性图片数据！"));
}

TEST_F(ItemPicturesTest, LogShowsEachKindWithItsPictures) {
  ASSERT_TRUE(Run(Answer({"http://x/1.jpg", "http://x/2.jpg"}, {{"1:1", "http://x/p.jpg"}})));

  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              Line("  开始下载 第：3/7  个宝贝   宝贝主图数据！"),
                              Line("  正在下载 第：1/2  张 宝贝主图数据... "),
                              Line("  正在下载 第：2/2  张 宝贝主图数据... "),
                              Line("  下载完毕 第：3/7  个宝贝   宝贝主图数据！"),
                              Line("  开始下载 第：3/7  个宝贝   销售属性图片数据！"),
                              Line("  正在下载 第：1/1  张 销售属性图片数据... "),
                              Line("  下载完毕 第：3/7  个宝贝   销售属性图片数据！"),
                          }));
}

TEST_F(ItemPicturesTest, ItemWithoutPicturesGetsAnEmptyListAndOnlyTheFourFrameLines) {
  record_.PictureList = "left over from another item|;";

  ASSERT_TRUE(Run(Answer({}, {})));

  EXPECT_EQ(record_.PictureList, "");
  // A start and an end line for each of the two kinds, written even when the kind has no pictures.
  EXPECT_EQ(log_.Lines().size(), 4u);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ItemPicturesTest, MissingPictureFolderLeavesNoEntryAndLogsAndCountsEachWrite) {
  context_.picture_folder = (dir_ / "gone").string();

  ASSERT_TRUE(Run(Answer({"http://x/1.jpg"}, {})));

  EXPECT_EQ(record_.PictureList, "");
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  EXPECT_EQ(failed_, 1);
  const std::string name = Md5Text(UnixTimeText(false, clock_) + "Title" + "520000001");
  const std::string path = PathToUtf8(dir_ / "gone" / (name + ".tbi"));
  ASSERT_EQ(log_.Lines().size(), 6u);
  EXPECT_EQ(testing_support::ReasonShown(log_.Lines()[2]),
            testing_support::ReasonShown(Line(" 线程：4  第3个宝贝 第1张 宝贝主图数据 写入失败：" +
                                              path + "：文件夹不存在")));
  // In the seller's words on both platforms ("文件或文件夹不存在" where the system cannot tell).
  EXPECT_NE(log_.Lines()[2].find("文件夹不存在\r\n"), std::string::npos) << log_.Lines()[2];
}

TEST_F(ItemPicturesTest, StopAtASafePointEndsTheStageBeforeTheNextPicture) {
  int calls = 0;
  // True at the first call and false at the second: picture 1 is fetched, and the stop comes
  // before picture 2. The count of 2 below shows that no further safe point is asked once one has
  // said stop.
  context_.safe_point = [&calls] { return ++calls < 2; };

  EXPECT_FALSE(Run(Answer({"http://x/1.jpg", "http://x/2.jpg"}, {{"1:1", "http://x/p.jpg"}})));

  EXPECT_EQ(calls, 2);
  EXPECT_EQ(failed_, 0);
  EXPECT_EQ(requested_, std::vector<std::string>{"http://x/1.jpg"});
  EXPECT_EQ(log_.Lines().back(), Line("  正在下载 第：1/2  张 宝贝主图数据... "));
}

// Real downloads from the simulated picture hosts.
class ItemPicturesSandboxTest : public ItemPicturesTest {
 protected:
  void SetUp() override {
    ItemPicturesTest::SetUp();
    context_.fetch_item_picture = nullptr;
    sandbox::SandboxOptions options;
    options.port = 0;
    sandbox_ = std::make_unique<sandbox::Sandbox>(options);
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
  }
  void TearDown() override { sandbox_->Stop(); }
  // The bytes the picture host sends for an address on it.
  std::string Served(const std::string& url) const {
    const size_t path = url.find('/', url.find("//") + 2);
    return sandbox::MakePicture(sandbox_->options().seed, url.substr(path),
                                sandbox_->options().picture_bytes)
        ->bytes;
  }

  std::unique_ptr<sandbox::Sandbox> sandbox_;
};

TEST_F(ItemPicturesSandboxTest, TbiFilesHoldExactlyTheBytesTheServerSent) {
  // The first generated item with main and property pictures.
  sandbox::GeneratedItem item;
  // The item starts out empty, so at least one number is tried. The assertion ends the search
  // after 99 numbers instead of letting it run on.
  for (int n = 520000001; item.item_imgs.empty() || item.prop_imgs.empty(); ++n) {
    ASSERT_LT(n, 520000100);
    item = sandbox_->Item(std::to_string(n));
  }

  ASSERT_TRUE(Run(sandbox::RenderItemAnswer(item)));

  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), item.item_imgs.size() + item.prop_imgs.size());
  for (size_t i = 0; i < item.item_imgs.size(); ++i) {
    EXPECT_EQ(Tbi(entries[i].name), Served(item.item_imgs[i])) << item.item_imgs[i];
  }
  for (size_t i = 0; i < item.prop_imgs.size(); ++i) {
    const Entry& entry = entries[item.item_imgs.size() + i];
    EXPECT_EQ(entry.form, "2:0:" + item.prop_imgs[i].properties);
    EXPECT_EQ(Tbi(entry.name), Served(item.prop_imgs[i].url)) << item.prop_imgs[i].url;
  }
}

TEST_F(ItemPicturesSandboxTest, FailedDownloadLeavesNoFileAndNoEntry) {
  const std::string base =
      "http://" + std::string(sandbox::kPictureHost) + ":" + std::to_string(sandbox_->port());
  ASSERT_TRUE(Run(Answer({base + "/missing/a.jpg", base + "/b.png"}, {})));

  const std::vector<Entry> entries = Entries(record_.PictureList);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].form, "1:0:");
  EXPECT_EQ(Tbi(entries[0].name), Served(base + "/b.png"));
  // The reason follows the failed picture's own line.
  EXPECT_EQ(failed_, 1);
  const std::vector<std::string> lines = log_.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], Line("  正在下载 第：1/2  张 宝贝主图数据... "));
  EXPECT_EQ(lines[2], Line(" 线程：4  第3个宝贝 第1张 宝贝主图数据 下载失败：HTTP 404"));
}

TEST_F(ItemPicturesSandboxTest, StoppedJobAbandonsThePictureWithoutWritingAFile) {
  CancelToken cancel;
  cancel.Cancel();
  context_.cancel = &cancel;
  const std::string url = "http://" + std::string(sandbox::kPictureHost) + ":" +
                          std::to_string(sandbox_->port()) + "/a.jpg";

  // The aborted download is no failed picture: the stage reports the stop and leaves no file.
  EXPECT_FALSE(Run(Answer({url}, {})));

  EXPECT_EQ(record_.PictureList, "");
  EXPECT_TRUE(fs::is_empty(context_.picture_folder));
  EXPECT_EQ(failed_, 0);
  EXPECT_EQ(log_.Lines().back(), Line("  正在下载 第：1/1  张 宝贝主图数据... "));
}

}  // namespace
}  // namespace corvane
