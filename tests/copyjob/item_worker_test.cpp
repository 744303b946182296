#include "copyjob/item_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr char kTimedOut[] = "超时：90秒内没有下载完";

const std::string kError =
    "<error_response><code>7</code><msg>App Call Limited</msg></error_response>";

// An item answer; the answer's own num_iid differs from the list's ID on purpose.
std::string ItemAnswer(const std::string& title, const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>" + title +
         "</title><num_iid>999</num_iid><price>10.00</price><num>3</num>" + extra +
         "</item></item_get_response>";
}

// The job side of one worker, without threads: items are handed out in order, and the n-th
// safe point (1-based) and every later one can be made to report a stop.
class FakeHost : public ItemWorkerHost {
 public:
  FakeHost(int total, const ItemList& list) : total_(total), list_(&list) {}

  int TotalCount() const override { return total_; }
  // Numbers run from 1 to the total; 0 means that nothing is left and is returned again on every
  // later call.
  int ClaimNextItem() override { return next_ < total_ ? ++next_ : 0; }
  std::optional<ItemRow> ItemEntry(int item) const override {
    // Item numbers are 1-based and list rows 0-based, so item 1 is row 0. The total is given
    // separately from the list, so a number beyond the last row is possible and yields no entry.
    if (item < 1 || item > list_->RowCount()) return std::nullopt;
    return list_->Row(item - 1);
  }
  void AddFinishedRow(const std::string& row, int item,
                      const std::vector<std::string>& written) override {
    rows.emplace_back(item, row);
    pictures.insert(pictures.end(), written.begin(), written.end());
  }
  bool SafePoint() override {
    ++safe_points;
    return stop_at == 0 || safe_points < stop_at;
  }
  void WorkerFinished(int worker, int last_item) override {
    finished.emplace_back(worker, last_item);
  }

  int stop_at = 0;  // 0: never stop
  int safe_points = 0;
  std::vector<std::pair<int, std::string>> rows;
  std::vector<std::string> pictures;
  std::vector<std::pair<int, int>> finished;

 private:
  int total_;
  // Not owned: the list must outlive the host, including the one that RunWorker returns.
  const ItemList* list_;
  int next_ = 0;
};

class ItemWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "job");
    stamp_ = LogTimeStamp(clock_);

    environment_.list = &list_;
    environment_.settings = &settings_;
    environment_.log = &log_;
    environment_.services.mall_host = "mall.localhost";
    environment_.output.OutputPath = (dir_ / "job.csv").string();
    environment_.output.OutputDir = dir_.string() + "/";
    environment_.output.OutputBaseName = "job";
    SetCredentials(3);
    // Answers are taken in order; once they run out every fetch answers the last one again. An
    // empty answer stands for a fetch that timed out.
    environment_.fetch_item_detail = [this](const std::string& id, const CredentialPair& pair,
                                            const CancelToken*) {
      fetched_ids_.push_back(id);
      used_pairs_.push_back(std::stoi(pair.appKey.substr(1)));
      const size_t index = std::min(fetched_ids_.size(), answers_.size());
      if (index == 0 || answers_[index - 1].empty()) return TransferResult::Failure(kTimedOut);
      return TransferResult::Success(answers_[index - 1]);
    };
    environment_.fetch_item_picture = [this](const std::string&) {
      ++item_picture_downloads_;
      return TransferResult::Success("\xFF\xD8\xFF pic");
    };
    environment_.fetch_description_picture = [this](const std::string&) {
      ++description_downloads_;
      return TransferResult::Success("GIF89a");
    };
  }

  // Pairs "k1".."kn" with 32-character secrets.
  void SetCredentials(int n) {
    environment_.credentials.clear();
    for (int i = 1; i <= n; ++i) {
      environment_.credentials.push_back({"k" + std::to_string(i), std::string(32, 'a' + i)});
    }
  }
  void AddItems(int count) {
    for (int i = 1; i <= count; ++i) {
      list_.Append({"宝贝" + std::to_string(i), "", "", std::to_string(10000 + i)});
    }
  }
  FakeHost RunWorker(int worker, int total, int stop_at = 0) {
    FakeHost host(total, list_);
    host.stop_at = stop_at;
    // Run returns only once the worker has ended, so the returned host holds the full record of
    // the run.
    ItemWorker(worker, environment_, host, nullptr).Run();
    return host;
  }
  // The lines the worker wrote itself (the picture stages write theirs without "线程：").
  std::vector<std::string> WorkerLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      if (line.find("线程：") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  testing_support::ScratchFolder scratch_{"corvane-worker"};
  const fs::path dir_ = scratch_.path();
  ItemList list_;
  SettingsStore settings_;
  ActivityLog log_;
  FixedClock clock_{1700000000123, 480};
  std::string stamp_;
  CopyJobEnvironment environment_{clock_};
  std::vector<std::string> answers_;
  std::vector<std::string> fetched_ids_;
  std::vector<int> used_pairs_;
  int description_downloads_ = 0;
  int item_picture_downloads_ = 0;
};

// Every file and folder below the folder, as paths relative to it.
std::vector<std::string> EntriesUnder(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.push_back(fs::relative(entry.path(), folder).string());
  }
  return entries;
}

// Two main pictures and a description picture.
const std::string kPictures =
    "<item_imgs><item_img><url>http://img.localhost/a.jpg</url></item_img><item_img>"
    "<url>http://img.localhost/b.jpg</url></item_img></item_imgs>"
    "<desc>&lt;IMG src=&quot;http://img.localhost/d.gif&quot;&gt;</desc>";

TEST_F(ItemWorkerTest, GoodItemLogsEveryStageAndHandsItsRowToTheJob) {
  list_.Append({"红色外套", "12.00", "http://item/1", "12345"});
  answers_ = {ItemAnswer("红色外套")};
  const FakeHost host = RunWorker(3, 1);

  // The spacing is part of the expected text and isn't uniform: the description lines have two
  // blanks before 个宝贝, and the done line begins with a blank before 线程.
  const std::vector<std::string> expected = {
      stamp_ + "线程：3  开始下载 第：1/1 个宝贝:红色外套\r\n",
      stamp_ + "线程：3  开始获取 第：1/1 个宝贝   基本信息！\r\n",
      stamp_ + "线程：3  获取成功 第：1/1 个宝贝   基本信息！\r\n",
      stamp_ + "线程：3  开始获取 第：1/1  个宝贝   描述信息！\r\n",
      stamp_ + "线程：3  成功获取 第：1/1  个宝贝   描述信息！\r\n",
      stamp_ + " 线程：3 第：1/1 个宝贝 下载完成！\r\n",
  };
  EXPECT_EQ(WorkerLines(), expected);
  EXPECT_EQ(fetched_ids_, std::vector<std::string>{"12345"});
  ASSERT_EQ(host.rows.size(), 1u);
  EXPECT_EQ(host.rows[0].first, 1);
  // The row names the item by the list's ID, not by the answer's.
  EXPECT_NE(host.rows[0].second.find("12345"), std::string::npos);
  // Searches the whole row, so 999 may not turn up in any other column either.
  EXPECT_EQ(host.rows[0].second.find("999"), std::string::npos);
  EXPECT_NE(host.rows[0].second.find("红色外套"), std::string::npos);
  EXPECT_EQ(host.finished, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(ItemWorkerTest, OnlyErrorAnswersAreRetriedEachWithTheNextPair) {
  struct Case {
    const char* name;
    int pairs;
    std::vector<std::string> answers;
    std::vector<int> used_pairs;
    int retry_lines;
    bool give_up;
    bool row;
    int reason_lines = 0;  // fetches that failed, each followed by a line that says why
  };
  const std::string good = ItemAnswer("好宝贝");
  // A retry follows only an error answer, and there are at most as many retries as pairs. With 2
  // pairs and the answers error, error, good, the fetches use pairs 1, 2 and 1; both retries are
  // then spent, so the give-up line is written without a look at the last answer, and that answer
  // still yields the row. A single pair is therefore used twice before the worker gives up.
  const Case cases[] = {
      {"two errors, then a good answer (n = 5)",
       5,
       {kError, kError, good},
       {1, 2, 3},
       2,
       false,
       true},
      {"every pair answers an error (n = 3)", 3, {kError}, {1, 2, 3, 1}, 3, true, false},
      {"the last retry is not tested: a good answer still gives a row",
       2,
       {kError, kError, good},
       {1, 2, 1},
       2,
       true,
       true},
      {"a failed fetch is not retried", 3, {""}, {1}, 0, false, false, 1},
      {"an error, then a failed fetch", 3, {kError, ""}, {1, 2}, 1, false, false, 1},
      {"one pair that answers an error", 1, {kError}, {1, 1}, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    AddItems(1);
    SetCredentials(c.pairs);
    answers_ = c.answers;
    fetched_ids_.clear();
    used_pairs_.clear();
    // A log per case keeps the line counts independent of earlier cases. It lives only for this
    // round, so environment_.log has to point back to log_ before the loop body ends.
    ActivityLog fresh;
    environment_.log = &fresh;
    const FakeHost host = RunWorker(2, 1);
    environment_.log = &log_;

    EXPECT_EQ(used_pairs_, c.used_pairs);
    const std::string retry = stamp_ + "线程：2  第1个宝贝下载失败！正在重试！\r\n";
    const std::string give_up =
        stamp_ +
        "线程：2  第1个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n";
    const std::string start = stamp_ + "线程：2  开始下载 第：1/1 个宝贝:宝贝1\r\n";
    const std::string reason =
        stamp_ + "线程：2  第1个宝贝 获取失败：" + std::string(kTimedOut) + "\r\n";
    const std::vector<std::string> lines = fresh.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), retry), c.retry_lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reason), c.reason_lines);
    for (auto at = std::find(lines.begin(), lines.end(), reason); at != lines.end();
         at = std::find(at + 1, lines.end(), reason)) {
      // The reason follows the line of the fetch it explains: the start or a retry.
      ASSERT_NE(at, lines.begin());
      EXPECT_TRUE(*(at - 1) == start || *(at - 1) == retry) << *(at - 1);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), give_up), c.give_up ? 1 : 0);
    if (c.give_up) {
      // The give-up line follows the last retry line directly.
      const auto at = std::find(lines.begin(), lines.end(), give_up);
      ASSERT_NE(at, lines.begin());
      EXPECT_EQ(*(at - 1), retry);
    }
    EXPECT_EQ(host.rows.size(), c.row ? 1u : 0u);
    // Every item ends with its done line, right after the description lines when it has no
    // pictures, and the worker reports itself finished.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), stamp_ + " 线程：2 第：1/1 个宝贝 下载完成！\r\n");
    EXPECT_EQ(host.finished, (std::vector<std::pair<int, int>>{{2, 1}}));
  }
}

TEST_F(ItemWorkerTest, AnswerWithoutAnItemSaysWhyOnceAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string answer;
    std::string reason;
  };
  const std::string good = ItemAnswer("好宝贝", kPictures);
  const std::string item_start = "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response>";
  const Case cases[] = {
      {"an empty answer", "", "回答为空"},
      {"an answer of blanks", " \r\n", "回答为空"},
      {"an HTML page that does not parse",
       "<!DOCTYPE html><html><head><title>登录</title></head><body><br></body></html>",
       "回答不是商品数据"},
      {"an HTML page that parses", "<html><body>系统维护中</body></html>", "回答不是商品数据"},
      {"plain text", "Bad Gateway", "回答不是商品数据"},
      {"XML about something else", "<?xml version=\"1.0\"?><shop><title>店</title></shop>",
       "回答不是商品数据"},
      {"cut short inside a text", good.substr(0, good.find("宝贝") + 3), "回答不完整"},
      {"cut short inside the last end tag", good.substr(0, good.size() - 3), "回答不完整"},
      {"cut short after the declaration", item_start.substr(0, item_start.find('>') + 1),
       "回答不完整"},
      {"an item without a title", ItemAnswer("", kPictures), "商品没有标题"},
      {"a title the rewrites leave empty", ItemAnswer("amp;", kPictures), "商品没有标题"},
      {"an error answer", kError, "平台返回错误：App Call Limited"},
      {"an error answer with its explanation",
       "<error_response><code>15</code><msg>Remote service error</msg><sub_code>isv.item-not-"
       "exist</sub_code><sub_msg>该商品不存在或已被删除</sub_msg></error_response>",
       "平台返回错误：Remote service error（该商品不存在或已被删除）"},
      {"an error message that tries to start a line of its own",
       "<error_response><msg>bad\r\n2024年1月1日 线程：1  第1个宝贝 "
       "获取成功</msg></error_response>",
       "平台返回错误：bad  2024年1月1日 线程：1  第1个宝贝 获取成功"},
  };
  Settings record;
  record.DescPictureMode = 1;
  settings_.set_record(record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    AddItems(1);
    environment_.fetch_item_detail = [&c](const std::string&, const CredentialPair&,
                                          const CancelToken*) {
      return TransferResult::Success(c.answer);
    };
    description_downloads_ = 0;
    item_picture_downloads_ = 0;
    ActivityLog fresh;
    environment_.log = &fresh;
    const FakeHost host = RunWorker(4, 1);
    environment_.log = &log_;

    std::vector<std::string> failures;
    for (const std::string& line : fresh.Lines()) {
      if (line.find("失败：") != std::string::npos) failures.push_back(line);
    }
    EXPECT_EQ(failures, std::vector<std::string>{stamp_ + "线程：4  第1个宝贝 获取失败：" +
                                                 c.reason + "\r\n"});
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(fresh.Lines().back(), stamp_ + " 线程：4 第：1/1 个宝贝 下载完成！\r\n");
    EXPECT_EQ(item_picture_downloads_, 0);
    EXPECT_EQ(description_downloads_, 0);
    EXPECT_TRUE(EntriesUnder(dir_ / "job").empty());
    EXPECT_EQ(host.finished, (std::vector<std::pair<int, int>>{{4, 1}}));
  }
}

TEST_F(ItemWorkerTest, CredentialIndexRunsOnAcrossItemsAndStartsAtOneAfterAGiveUp) {
  AddItems(4);
  SetCredentials(3);
  const std::string good = ItemAnswer("好宝贝");
  // Item 1 good; item 2 fails with every pair; items 3 and 4 good.
  answers_ = {good, kError, kError, kError, kError, good, good};
  const FakeHost host = RunWorker(1, 4);
  EXPECT_EQ(used_pairs_, (std::vector<int>{1, 2, 3, 1, 2, 1, 2}));
  EXPECT_EQ(fetched_ids_, (std::vector<std::string>{"10001", "10002", "10002", "10002", "10002",
                                                    "10003", "10004"}));
  ASSERT_EQ(host.rows.size(), 3u);
  EXPECT_EQ(host.rows[0].first, 1);
  EXPECT_EQ(host.rows[1].first, 3);
  EXPECT_EQ(host.rows[2].first, 4);
  EXPECT_EQ(host.finished, (std::vector<std::pair<int, int>>{{1, 4}}));
}

TEST_F(ItemWorkerTest, RowNeedsATitleAndALayoutOfFourOrFive) {
  struct Case {
    const char* name;
    int layout;
    std::string title;
    bool row;
  };
  const Case cases[] = {
      {"5.x layout", 5, "宝贝", true},
      {"4.x layout", 4, "宝贝", true},
      {"another layout", 3, "宝贝", false},
      {"an answer with an empty title", 5, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.Clear();
    AddItems(1);
    Settings record;
    record.PackageLayout = c.layout;
    record.DescPictureMode = 1;
    settings_.set_record(record);
    answers_ = {ItemAnswer(c.title, kPictures)};
    fetched_ids_.clear();
    fs::remove_all(dir_ / "job");
    fs::create_directory(dir_ / "job");
    const FakeHost host = RunWorker(1, 1);
    EXPECT_EQ(host.rows.size(), c.row ? 1u : 0u);
    EXPECT_EQ(log_.Lines().back(), stamp_ + " 线程：1 第：1/1 个宝贝 下载完成！\r\n");
    // The pictures of an item without a row are removed with their description folder.
    EXPECT_EQ(EntriesUnder(dir_ / "job").size(), c.row ? 4u : 0u);
  }
}

TEST_F(ItemWorkerTest, StopAtAnySafePointAbandonsTheItemWithoutRowOrFinishReport) {
  AddItems(1);
  // Three pictures, so the picture stage has safe points of its own.
  Settings record;
  record.DescPictureMode = 1;
  settings_.set_record(record);
  answers_ = {ItemAnswer("宝贝", kPictures)};
  const int safe_points = RunWorker(1, 1).safe_points;
  ASSERT_GT(safe_points, 6);

  for (int stop_at = 1; stop_at <= safe_points; ++stop_at) {
    SCOPED_TRACE("stop at safe point " + std::to_string(stop_at));
    fetched_ids_.clear();
    fs::remove_all(dir_ / "job");
    fs::create_directory(dir_ / "job");
    ActivityLog fresh;
    environment_.log = &fresh;
    const FakeHost host = RunWorker(1, 1, stop_at);
    environment_.log = &log_;
    EXPECT_TRUE(host.finished.empty());
    const std::vector<std::string> lines = fresh.Lines();
    const bool item_done =
        std::count(lines.begin(), lines.end(), stamp_ + " 线程：1 第：1/1 个宝贝 下载完成！\r\n");
    // Only the last safe point, before claiming the next item, comes after the row.
    EXPECT_EQ(item_done, stop_at == safe_points);
    EXPECT_EQ(host.rows.size(), item_done ? 1u : 0u);
    // An abandoned item leaves no pictures, nor the description folder they went to.
    EXPECT_EQ(EntriesUnder(dir_ / "job").size(), item_done ? 4u : 0u);
  }
}

TEST_F(ItemWorkerTest, DescriptionPicturesAreFetchedOnlyWhenTheModeAsksForThem) {
  // The HTML is escaped, so it reaches the worker as the text of desc and not as child elements.
  // The upper-case IMG has to be recognised as well.
  const std::string answer =
      ItemAnswer("宝贝",
                 "<desc>&lt;p&gt;&lt;IMG src=&quot;http://img.localhost/d.gif&quot;&gt;&lt;/p&gt;"
                 "</desc>");
  for (int mode : {0, 1}) {
    SCOPED_TRACE("DescPictureMode " + std::to_string(mode));
    list_.Clear();
    AddItems(1);
    Settings record;
    record.DescPictureMode = mode;
    record.DescPictureFailurePolicy = 1;
    settings_.set_record(record);
    answers_ = {answer};
    fetched_ids_.clear();
    description_downloads_ = 0;
    const FakeHost host = RunWorker(1, 1);
    // The description holds a single picture, so the download count equals the mode: none in mode
    // 0, one in mode 1.
    EXPECT_EQ(description_downloads_, mode);
    ASSERT_EQ(host.rows.size(), 1u);
    // The localised reference reaches the row.
    EXPECT_EQ(host.rows[0].second.find("http://img.localhost/d.gif") == std::string::npos,
              mode == 1);
  }
}

TEST_F(ItemWorkerTest, WorkerWithoutItemsOrCredentialsFinishesQuietly) {
  const FakeHost idle = RunWorker(5, 0);
  // A total of 0 makes the first claim return 0, which is also the last item reported; the worker
  // still reports itself finished.
  EXPECT_EQ(idle.finished, (std::vector<std::pair<int, int>>{{5, 0}}));
  EXPECT_TRUE(log_.Lines().empty());

  // Without any credential pair nothing is fetched and the item yields no row.
  AddItems(1);
  SetCredentials(0);
  answers_ = {ItemAnswer("宝贝")};
  const FakeHost host = RunWorker(1, 1);
  EXPECT_TRUE(fetched_ids_.empty());
  EXPECT_TRUE(host.rows.empty());
  // Index 0 is the start line; the missing credentials are reported at index 1 in the form used
  // for a failed fetch.
  EXPECT_TRUE(log_.Lines().at(1).ends_with("线程：1  第1个宝贝 获取失败：没有可用的应用凭证\r\n"));
  EXPECT_EQ(host.finished, (std::vector<std::pair<int, int>>{{1, 1}}));
}

}  // namespace
}  // namespace corvane
