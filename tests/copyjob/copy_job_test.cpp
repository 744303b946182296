#include "copyjob/copy_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/item_detail.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/job_journal.h"
#include "copyjob/job_outcome.h"
#include "copyjob/package_lock.h"
#include "copyjob/unfinished_job_paths.h"
#include "copyjob/unfinished_jobs.h"
#include "package/package_format.h"
#include "sandbox/sandbox.h"
#include "support/test_support.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The title goes into the XML unescaped, so callers must pass text without markup characters. The
// answer names no pictures, so a job fed with it has none to download.
std::string ItemAnswer(const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>" + title +
         "</title><price>10.00</price><num>3</num></item></item_get_response>";
}

// All IDs used here have six digits. That makes string order equal number order ("100005" >
// "100004"), which the gate condition relies on, and keeps one ID from being part of another,
// which ItemsIn relies on.
std::string ItemId(int item) { return std::to_string(100000 + item); }

// An item answer with two main pictures and one description picture.
std::string ItemAnswerWithPictures(const std::string& title) {
  // The description's HTML is entity-escaped, so the XML parser hands it over as text with an IMG
  // tag in it and not as child elements.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>" + title +
         "</title><price>10.00</price><num>3</num>"
         "<desc>&lt;IMG src=&quot;http://img.localhost/d.jpg&quot;&gt;</desc>"
         "<item_imgs><item_img><url>http://img.localhost/1.jpg</url></item_img>"
         "<item_img><url>http://img.localhost/2.jpg</url></item_img></item_imgs>"
         "</item></item_get_response>";
}

using testing_support::Eventually;
using testing_support::ReasonShown;
using testing_support::WithinWatchdog;

// Holds fetches until the test opens it or the job cancels their request.
class Gate {
 public:
  void Open() {
    {
      // The flag changes under the mutex, so a waiter can't check it and then miss the
      // notification. The lock is released before notifying so that woken threads needn't wait for
      // it.
      std::scoped_lock lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Closes the gate again for the next job; nothing may be waiting.
  void Close() {
    std::scoped_lock lock(mutex_);
    open_ = false;
  }
  // True when the gate opened, false when the request was cancelled first.
  bool Pass(const CancelToken* cancel) {
    std::unique_lock lock(mutex_);
    // A caller that finds the gate open raises and lowers the count under one lock, so waiting()
    // sees only callers that are really held.
    ++waiting_;
    while (!open_ && !(cancel != nullptr && cancel->cancelled())) {
      // Cancelling a token doesn't signal this condition variable, so the wait wakes every 5 ms to
      // look at the token. Without the timeout a cancelled request would sleep until Open. With a
      // null token only Open ends the wait.
      opened_.wait_for(lock, std::chrono::milliseconds(5));
    }
    --waiting_;
    // When the gate is open and the request is cancelled as well, the opening counts and the
    // caller goes on with its answer.
    return open_;
  }
  int waiting() {
    std::scoped_lock lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

class CopyJobTest : public ::testing::Test {
 protected:
  void SetUp() override { stamp_ = LogTimeStamp(clock_); }

  CopyJobEnvironment Environment() {
    CopyJobEnvironment environment(clock_);
    environment.list = &list_;
    environment.settings = &settings_;
    environment.log = &log_;
    environment.credentials = {{"k1", std::string(32, 'a')}, {"k2", std::string(32, 'b')}};
    environment.services.mall_host = "mall.localhost";
    environment.output.OutputPath = PathToUtf8(dir_ / "job.csv");
    environment.output.OutputDir = PathToUtf8(dir_) + kPathSeparator;
    environment.output.OutputBaseName = "job";
    environment.unfinished_paths = &unfinished_paths_;
    environment.fetch_item_detail = [this](const std::string& id, const CredentialPair&,
                                           const CancelToken* cancel) {
      {
        std::scoped_lock lock(mutex_);
        ++fetches_[id];
      }
      if (const auto failure = fetch_errors_.find(id); failure != fetch_errors_.end()) {
        return TransferResult::Failure(failure->second);
      }
      return TransferResult::Success(answer_ ? answer_(id, cancel) : ItemAnswer("宝贝" + id));
    };
    environment.fetch_item_picture = [this](const std::string& url) { return Picture(url); };
    environment.fetch_description_picture = [this](const std::string& url) { return Picture(url); };
    return environment;
  }
  std::unique_ptr<CopyJob> MakeJob(CopyJobEnvironment environment) {
    auto job = std::make_unique<CopyJob>(std::move(environment));
    job->set_on_end([this](const JobOutcome& outcome) {
      std::scoped_lock lock(mutex_);
      outcomes_.push_back(outcome);
    });
    return job;
  }
  std::unique_ptr<CopyJob> MakeJob() { return MakeJob(Environment()); }

  void AddItems(int count) {
    for (int i = 1; i <= count; ++i) list_.Append({"宝贝" + ItemId(i), "", "", ItemId(i)});
  }
  // The summaries of the jobs that ended with a package written or attempted (not "否").
  std::vector<CompletionSummary> Summaries() {
    std::scoped_lock lock(mutex_);
    std::vector<CompletionSummary> summaries;
    for (const JobOutcome& outcome : outcomes_) {
      if (outcome.ending != JobOutcome::Ending::kStoppedNo) summaries.push_back(outcome.Summary());
    }
    return summaries;
  }
  std::vector<JobOutcome> Outcomes() {
    std::scoped_lock lock(mutex_);
    return outcomes_;
  }
  int Fetches(const std::string& id) {
    std::scoped_lock lock(mutex_);
    return fetches_[id];
  }
  std::vector<std::string> ListIds() const {
    std::vector<std::string> ids;
    for (const ItemRow& row : list_.Rows()) ids.push_back(row[kIdColumn]);
    return ids;
  }
  // The package file's lines after the three header lines of the 5.x layout.
  std::vector<std::string> PackageDataLines() const {
    const std::optional<std::string> bytes = ReadWholeFile(dir_ / "job.csv");
    if (!bytes) return {};
    const std::string text = GbkToUtf8(*bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    if (lines.size() < 3) return {};
    return std::vector<std::string>(lines.begin() + 3, lines.end());
  }
  // The item numbers whose ID stands in one of the lines.
  static std::vector<int> ItemsIn(const std::vector<std::string>& lines, int total) {
    std::vector<int> items;
    for (int i = 1; i <= total; ++i) {
      for (const std::string& line : lines) {
        if (line.find(ItemId(i)) != std::string::npos) items.push_back(i);
      }
    }
    return items;
  }
  // A picture download: a failure for the addresses in picture_errors_, bytes for the others.
  TransferResult Picture(const std::string& url) const {
    if (const auto failure = picture_errors_.find(url); failure != picture_errors_.end()) {
      return TransferResult::Failure(failure->second);
    }
    return TransferResult::Success("\x89PNG\r\n\x1a\n" + url);
  }
  // The index of the first log line that ends with the tail; -1 when there is none.
  int LogLineEndingWith(const std::string& tail) const {
    const std::vector<std::string> lines = log_.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].ends_with(tail)) return static_cast<int>(i);
    }
    return -1;
  }
  // The end of the line that says the package at the environment's path was written.
  std::string WrittenTail() const {
    return " 文件写成功！" + PathToUtf8(dir_ / "job.csv") + "\r\n";
  }
  int CountLogLinesEndingWith(const std::string& tail) const {
    int count = 0;
    for (const std::string& line : log_.Lines()) count += line.ends_with(tail);
    return count;
  }
  static void ExpectSummary(const CompletionSummary& summary, int total, int success, int failure) {
    EXPECT_EQ(summary.total, total);
    EXPECT_EQ(summary.success, success);
    EXPECT_EQ(summary.failure, failure);
  }

  // Start options for a test that runs job after job on one package path.
  static StartOptions Replacing() {
    // Without this option, a start on a path that already holds a package is answered with
    // kPackageExists and runs nothing.
    StartOptions options;
    options.replace_existing = true;
    return options;
  }
  // Continues the job whose journal lies beside the package.
  static StartOptions Resuming() {
    StartOptions options;
    options.resume = true;
    return options;
  }

  // Items 1-4 are answered at once, every later one waits at the gate (an empty answer when the
  // request is cancelled). With five workers the job comes to rest with 4 rows and 5 waiting.
  std::unique_ptr<CopyJob> StartJobThatRestsAfterFourItems() {
    AddItems(10);
    // The workers reach this function through the fixture, so it has to be set before Start. A
    // cancelled wait returns an empty answer, which is no item.
    answer_ = [this](const std::string& id, const CancelToken* cancel) {
      if (id > ItemId(4) && !gate_.Pass(cancel)) return std::string();
      return ItemAnswer("宝贝" + id);
    };
    auto job = MakeJob();
    // A package may already lie at the path, put there by the test or by an earlier round, so the
    // start has to allow replacing. EXPECT is used because gtest's ASSERT macros need a function
    // that returns void.
    EXPECT_EQ(job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
    // Five waiting means that every worker is held on one of items 5-9, so the state can't move
    // until the gate opens or the job cancels. Item 10 has been taken by nobody.
    EXPECT_TRUE(Eventually([&] { return gate_.waiting() == 5 && job->SuccessCount() == 4; }));
    return job;
  }

  testing_support::ScratchFolder scratch_{"corvane-copyjob"};
  const fs::path dir_ = scratch_.path();
  ItemList list_;
  SettingsStore settings_;
  ActivityLog log_;
  UnfinishedJobPaths unfinished_paths_{dir_ / UnfinishedJobPaths::kFileName};
  FixedClock clock_{1700000000000, 480};
  std::string stamp_;
  Gate gate_;
  std::function<std::string(const std::string& id, const CancelToken* cancel)> answer_;
  // Set before the job starts; read by the workers.
  std::map<std::string, std::string> fetch_errors_;    // item ID -> why its fetch fails
  std::map<std::string, std::string> picture_errors_;  // address -> why its download fails
  std::mutex mutex_;
  std::map<std::string, int> fetches_;  // guarded by mutex_
  std::vector<JobOutcome> outcomes_;    // guarded by mutex_
};

TEST_F(CopyJobTest, EmptyListDoesNothingAtAll) {
  auto job = MakeJob();
  const StartOutcome outcome = job->Start();
  // A start with no entries ends before any side effect: the lines below check that it made no log
  // line, picture folder or package.
  EXPECT_EQ(outcome.kind, StartOutcome::Kind::kNothingToDo);
  EXPECT_FALSE(job->running());
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_FALSE(fs::exists(dir_ / "job"));
  EXPECT_FALSE(fs::exists(dir_ / "job.csv"));
}

TEST_F(CopyJobTest, RefusedStartShowsItsMessageAndChangesNothing) {
  struct Case {
    const char* name;
    bool empty_output_path;
    int items;
    std::string message;
  };
  const Case cases[] = {
      {"empty output path", true, 3, "请检查保存的文件名是否正确！"},
      {"1001 entries", false, 1001,
       "每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one list, so the entries of the case before must go first.
    list_.Clear();
    AddItems(c.items);
    // One entry without an ID is added to each case. If a refused start had already removed such
    // entries, the row count below would be c.items instead of c.items + 1.
    list_.Append({"无ID", "", "", ""});
    CopyJobEnvironment environment = Environment();
    if (c.empty_output_path) environment.output = OutputPaths{};
    auto job = MakeJob(environment);
    const StartOutcome outcome = job->Start();
    EXPECT_EQ(outcome.kind, StartOutcome::Kind::kRefused);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(job->running());
    // The empty-ID entry is still there: the checks come before the removal.
    EXPECT_EQ(list_.RowCount(), c.items + 1);
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_FALSE(fs::exists(dir_ / "job"));
  }
}

// A ticked "价格调整" or "库存统一为" with nothing usable beside it would give every price 0 or
// every SKU an empty quantity and still report success.
TEST_F(CopyJobTest, ATickedSettingWithoutAUsableNumberStartsNothing) {
  AddItems(2);
  const struct {
    const char* name;
    bool price;
    const char* text;
  } kCases[] = {{"price empty", true, ""},
                {"price words", true, "abc"},
                {"stock empty", false, ""},
                {"stock words", false, "十"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SettingsPage page;
    page.price_adjust = c.price;
    page.price_percent = c.price ? c.text : "100";
    page.stock_unify = !c.price;
    page.stock_value = c.price ? "100" : c.text;
    settings_.set_page(page);
    auto job = MakeJob();
    const StartOutcome outcome = job->Start();
    EXPECT_EQ(outcome.kind, StartOutcome::Kind::kUnusableSettings);
    EXPECT_EQ(outcome.unusable_numbers, UnusableNumbers(page));
    ASSERT_EQ(outcome.unusable_numbers.size(), 1u);
    EXPECT_EQ(outcome.message, UnusableNumbersMessage(outcome.unusable_numbers));
    EXPECT_FALSE(job->running());
    EXPECT_EQ(list_.RowCount(), 2);
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_FALSE(fs::exists(dir_ / "job"));
    EXPECT_FALSE(PackageLock::IsHeld((dir_ / "job.csv").string()));
  }
  // Filled in, the same job starts.
  SettingsPage page;
  page.price_adjust = true;
  page.price_percent = "120";
  settings_.set_page(page);
  answer_ = [](const std::string&, const CancelToken*) { return std::string(); };
  auto job = MakeJob();
  EXPECT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
}

TEST_F(CopyJobTest, ThousandEntriesStartAJob) {
  // 1000 is the largest accepted number; the test above has 1001 refused. Each empty answer fails
  // its item, so all entries stay in the list, yet the picture folder is made because the job did
  // start.
  AddItems(1000);
  answer_ = [](const std::string&, const CancelToken*) { return std::string(); };
  auto job = MakeJob();
  EXPECT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 1000, 0, 1000);
  EXPECT_TRUE(Summaries()[0].show_failure_help());
  EXPECT_EQ(list_.RowCount(), 1000);
  EXPECT_TRUE(fs::is_directory(dir_ / "job"));
}

TEST_F(CopyJobTest, EmptyIdEntriesAreRemovedWhereverTheyStand) {
  list_.Append({"a", "", "", ""});
  list_.Append({"b", "", "", ItemId(1)});
  list_.Append({"c", "", "", ""});
  list_.Append({"d", "", "", ""});
  list_.Append({"e", "", "", ""});
  list_.Append({"f", "", "", ItemId(2)});
  list_.Append({"g", "", "", ""});
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  EXPECT_EQ(job->TotalCount(), 2);
  job->WaitUntilIdle();

  ASSERT_FALSE(log_.Lines().empty());
  EXPECT_EQ(log_.Lines()[0], stamp_ + "  去除空ID宝贝【实际宝贝数量为2  个宝贝】\r\n");
  // Two entries, five workers: the package is written once, by whoever ends last.
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 2, 2, 0);
  EXPECT_FALSE(Summaries()[0].show_failure_help());
  EXPECT_EQ(CountLogLinesEndingWith(WrittenTail()), 1);
  EXPECT_EQ(CountLogLinesEndingWith(" 正在写文件...\r\n"), 1);
  EXPECT_EQ(ItemsIn(PackageDataLines(), 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(PackageDataLines().size(), 2u);
  EXPECT_EQ(list_.RowCount(), 0);
}

TEST_F(CopyJobTest, AJobThatCopiedNothingNeverWritesAPackage) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "a package lies at the path" : "no package yet");
    fs::remove(dir_ / "job.csv");
    if (existing) {
      ASSERT_TRUE(ReplaceFileAtomically(dir_ / "job.csv", "old rows"));
    }
    for (int i = 0; i < 3; ++i) list_.Append({"无ID", "", "", ""});
    AddItems(1);
    fetch_errors_[ItemId(1)] = "HTTP 500";
    auto job = MakeJob();
    StartOptions options;
    options.replace_existing = true;
    ASSERT_EQ(job->Start(options).kind, StartOutcome::Kind::kStarted);
    job->WaitUntilIdle();
    const std::optional<JobOutcome> outcome = job->LastOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->ending, JobOutcome::Ending::kNormal);
    EXPECT_EQ(outcome->package, JobOutcome::Package::kNothingCopied);
    EXPECT_EQ(outcome->existing_package_kept, existing);
    EXPECT_EQ(outcome->package_path, (dir_ / "job.csv").string());
    EXPECT_EQ(outcome->total, 1);
    EXPECT_EQ(outcome->failed, 1);
    // The bytes of a package from before are as they were; none is made otherwise.
    if (existing) {
      EXPECT_EQ(ReadWholeFile(dir_ / "job.csv"), "old rows");
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "job.csv"));
    }
    EXPECT_EQ(LogLineEndingWith(existing ? "没有复制到任何宝贝，已有的数据包未改动：" +
                                               (dir_ / "job.csv").string() + "\r\n"
                                         : "没有复制到任何宝贝，未写数据包：" +
                                               (dir_ / "job.csv").string() + "\r\n") != -1,
              true);
    EXPECT_EQ(CountLogLinesEndingWith(WrittenTail()), 0);
    // The failed entry stays for another try; no journal is left behind.
    EXPECT_EQ(ListIds(), (std::vector<std::string>{ItemId(1)}));
    EXPECT_FALSE(fs::exists(dir_ / "job.csv.journal"));
    list_.Clear();
  }
}

TEST_F(CopyJobTest, AnExistingPackageIsReplacedOnlyWhenTheCallerSaysSo) {
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "job.csv", "old rows"));
  AddItems(2);
  auto job = MakeJob();
  // Asked without replace_existing: nothing at all happens, and the caller can ask the user.
  const StartOutcome refused = job->Start();
  EXPECT_EQ(refused.kind, StartOutcome::Kind::kPackageExists);
  EXPECT_EQ(refused.package_path, (dir_ / "job.csv").string());
  EXPECT_FALSE(job->running());
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_FALSE(fs::exists(dir_ / "job"));
  EXPECT_FALSE(fs::exists(dir_ / "job.csv.journal"));
  EXPECT_EQ(ReadWholeFile(dir_ / "job.csv"), "old rows");
  EXPECT_EQ(list_.RowCount(), 2);

  // The same job asked again with the answer "是".
  StartOptions replace;
  replace.replace_existing = true;
  ASSERT_EQ(job->Start(replace).kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  ASSERT_TRUE(job->LastOutcome().has_value());
  EXPECT_TRUE(job->LastOutcome()->written());
  EXPECT_EQ(PackageDataLines().size(), 2u);
}

TEST_F(CopyJobTest, TheJobHoldsThePackageLockUntilItHasEnded) {
  auto job = StartJobThatRestsAfterFourItems();
  // A second job on the same package, in this process or another, is refused while it runs.
  AddItems(1);
  const StartOutcome second = MakeJob()->Start();
  EXPECT_EQ(second.kind, StartOutcome::Kind::kRefused);
  EXPECT_NE(second.message.find("另一个任务正在生成同一个数据包：" + (dir_ / "job.csv").string()),
            std::string::npos)
      << second.message;
  EXPECT_TRUE(PackageLock::IsHeld((dir_ / "job.csv").string()));
  EXPECT_TRUE(fs::exists(dir_ / "job.csv.lock"));
  gate_.Open();
  job->WaitUntilIdle();
  EXPECT_FALSE(PackageLock::IsHeld((dir_ / "job.csv").string()));
  // Nothing is left beside the package.
  EXPECT_FALSE(fs::exists(dir_ / "job.csv.lock"));

  // The job that waited for the first now gets the lock, and holds it alone until its end.
  gate_.Close();
  AddItems(2);
  auto second_job = MakeJob();
  ASSERT_EQ(second_job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
  EXPECT_TRUE(PackageLock::IsHeld((dir_ / "job.csv").string()));
  EXPECT_EQ(MakeJob()->Start(Replacing()).kind, StartOutcome::Kind::kRefused);
  gate_.Open();
  second_job->WaitUntilIdle();
  EXPECT_FALSE(fs::exists(dir_ / "job.csv.lock"));
}

TEST_F(CopyJobTest, AFailedPackageWriteIsTheOutcomeWithItsReason) {
  AddItems(2);
  CopyJobEnvironment environment = Environment();
  // The package path is a folder that appears after the start: its write fails.
  auto job = MakeJob(environment);
  // The folder is made during a fetch and not before Start, because anything already at the path
  // would be answered with kPackageExists. Two workers may make it at the same moment; the
  // error_code overload keeps a failure there from throwing on a worker thread.
  answer_ = [this](const std::string& id, const CancelToken*) {
    std::error_code ec;
    fs::create_directories(dir_ / "job.csv" / "blocked", ec);
    return ItemAnswer("宝贝" + id);
  };
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  const std::optional<JobOutcome> outcome = job->LastOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->package, JobOutcome::Package::kWriteFailed);
  EXPECT_FALSE(outcome->write_error.empty());
  // The copied count tells what was fetched, not what reached the disk: both items count although
  // the write failed.
  EXPECT_EQ(outcome->copied, 2);
  // Nothing copied is lost: the entries and the journal stay.
  EXPECT_EQ(list_.RowCount(), 2);
  EXPECT_TRUE(fs::exists(dir_ / "job.csv.journal"));
}

TEST_F(CopyJobTest, AJournalThatCannotBeWrittenOrRemovedIsAFailureOfTheOutcome) {
  AddItems(3);
  // A folder where the journal belongs: it can be neither started, nor added to, nor removed.
  const fs::path journal = dir_ / "job.csv.journal";
  fs::create_directories(journal / "in the way");
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  const std::optional<JobOutcome> outcome = job->LastOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->written());
  EXPECT_EQ(outcome->copied, 3);
  // Its start and each of the three rows.
  EXPECT_EQ(outcome->journal_write_failures, 4);
  EXPECT_TRUE(outcome->journal_left);
  EXPECT_FALSE(outcome->journal_remove_error.empty());
  EXPECT_FALSE(outcome->journal_sound());
  // Each failure once in the log, with its reason.
  const std::vector<std::string> lines = log_.Lines();
  for (const std::string& tail :
       {"任务记录无法写入（中断后将无法继续）：" + journal.string() + "：<reason>\r\n",
        "任务记录无法删除：" + journal.string() + "：<reason>\r\n"}) {
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return ReasonShown(line) == stamp_ + "  " + tail;
                            }),
              1)
        << tail;
  }
}

TEST_F(CopyJobTest, JobDoneLineNamesTheLastWorkerAndItsOwnLastItem) {
  AddItems(1);
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();

  std::string copier;  // the worker number that copied item 1
  std::string job_done;
  const std::string start_tail = "  开始下载 第：1/1 个宝贝:宝贝" + ItemId(1) + "\r\n";
  for (const std::string& line : log_.Lines()) {
    if (line.ends_with(start_tail)) {
      const size_t from = (stamp_ + "线程：").size();
      copier = line.substr(from, line.size() - from - start_tail.size());
    }
    if (line.ends_with(" 正在写文件...\r\n")) job_done = line;
  }
  ASSERT_FALSE(copier.empty());
  const std::string prefix = stamp_ + " 线程：";
  ASSERT_TRUE(job_done.starts_with(prefix));
  const std::string ender = job_done.substr(prefix.size(), 1);
  const std::string last_item = ender == copier ? "1" : "0";
  EXPECT_EQ(job_done, prefix + ender + " 第：" + last_item +
                          "/1 个宝贝 下载完成！成功： 1 失败：0 正在写文件...\r\n");
  // The package line comes after it.
  EXPECT_EQ(log_.Lines().back(), stamp_ + WrittenTail());
}

TEST_F(CopyJobTest, FiveWorkersCopyEveryItemOnceAndSelectExactlyTheirRows) {
  constexpr int kItems = 200;
  AddItems(kItems);
  // Every seventh item fails with an empty answer and must stay in the list.
  answer_ = [](const std::string& id, const CancelToken*) {
    // Of 200 items the multiples of 7 fail, from 7 to 196. That makes 28 failures and 172 copies.
    return (std::stoi(id) - 100000) % 7 == 0 ? std::string() : ItemAnswer("宝贝" + id);
  };
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();

  std::vector<int> copied, failed;
  for (int i = 1; i <= kItems; ++i) {
    // Exactly one fetch for each item shows that no two workers took the same entry, and that a
    // failed item isn't tried again within the job.
    EXPECT_EQ(Fetches(ItemId(i)), 1) << "item " << i;
    (i % 7 == 0 ? failed : copied).push_back(i);
  }
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], kItems, static_cast<int>(copied.size()),
                static_cast<int>(failed.size()));
  EXPECT_EQ(job->SuccessCount(), static_cast<int>(copied.size()));
  EXPECT_EQ(job->FailureCount(), static_cast<int>(failed.size()));

  // Each item number was started exactly once.
  for (int i = 1; i <= kItems; ++i) {
    const std::string tail =
        "  开始下载 第：" + std::to_string(i) + "/200 个宝贝:宝贝" + ItemId(i) + "\r\n";
    EXPECT_EQ(CountLogLinesEndingWith(tail), 1) << "item " << i;
  }
  const std::vector<std::string> rows = PackageDataLines();
  // The two checks work together: the number of rows rules out extra lines, and the item list
  // rules out missing or repeated items.
  EXPECT_EQ(rows.size(), copied.size());
  EXPECT_EQ(ItemsIn(rows, kItems), copied);
  // The rows' entries were selected and removed; the failed ones stay, in their order.
  std::vector<std::string> failed_ids;
  for (int i : failed) failed_ids.push_back(ItemId(i));
  EXPECT_EQ(ListIds(), failed_ids);
}

TEST_F(CopyJobTest, StopYesWritesExactlyTheFinishedRows) {
  auto job = StartJobThatRestsAfterFourItems();
  job->Stop(StopAnswer::kYes);
  EXPECT_FALSE(job->running());

  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 10, 4, 6);
  EXPECT_TRUE(Summaries()[0].show_failure_help());
  EXPECT_EQ(job->FailureCount(), 6);
  EXPECT_EQ(ItemsIn(PackageDataLines(), 10), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PackageDataLines().size(), 4u);
  EXPECT_EQ(ListIds(), (std::vector<std::string>{ItemId(5), ItemId(6), ItemId(7), ItemId(8),
                                                 ItemId(9), ItemId(10)}));
  // The stopped workers added nothing and no worker wrote the normal end's line.
  EXPECT_EQ(CountLogLinesEndingWith(" 正在写文件...\r\n"), 0);
  EXPECT_EQ(CountLogLinesEndingWith(WrittenTail()), 1);
  EXPECT_EQ(CountLogLinesEndingWith("个宝贝 下载完成！\r\n"), 4);
}

TEST_F(CopyJobTest, StopNoLeavesFileAndListAsTheyWere) {
  // With a package already at the path, the test can tell "not written" from "written with the
  // same name": the old bytes must still be there.
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "job.csv", "old package"));
  auto job = StartJobThatRestsAfterFourItems();
  job->Stop(StopAnswer::kNo);
  EXPECT_FALSE(job->running());
  EXPECT_EQ(ReadWholeFile(dir_ / "job.csv"), "old package");
  EXPECT_EQ(list_.RowCount(), 10);
  EXPECT_TRUE(Summaries().empty());
  // The counters stay readable after the stop and are reset only by the next start.
  EXPECT_EQ(job->SuccessCount(), 4);

  // The next start begins from fresh counters and ends normally.
  gate_.Open();
  // The old package still lies at the path, so the second start has to allow replacing too. It
  // doesn't ask to resume, so all ten items are copied again, including the four from the stopped
  // run.
  ASSERT_EQ(job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 10, 10, 0);
  EXPECT_EQ(PackageDataLines().size(), 10u);
}

// "否" keeps the job for a resume (kNo) or gives it up (kAbandon): only the abandoned job loses its
// journal, its remembered path and the marks on its copied entries, and says so in the log.
TEST_F(CopyJobTest, StopNoKeepsTheJournalAndAbandonRemovesIt) {
  const std::string package = PathToUtf8(dir_ / "job.csv");
  for (StopAnswer answer : {StopAnswer::kNo, StopAnswer::kAbandon}) {
    const bool abandon = answer == StopAnswer::kAbandon;
    SCOPED_TRACE(abandon ? "abandon" : "no");
    list_.Clear();
    gate_.Close();
    auto job = StartJobThatRestsAfterFourItems();
    ASSERT_EQ(list_.SelectedEntries().size(), 4u);
    job->Stop(answer);
    ASSERT_TRUE(job->LastOutcome().has_value());
    EXPECT_EQ(job->LastOutcome()->ending,
              abandon ? JobOutcome::Ending::kAbandoned : JobOutcome::Ending::kStoppedNo);
    EXPECT_FALSE(job->LastOutcome()->written());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "job.csv"));
    EXPECT_EQ(list_.RowCount(), 10);
    EXPECT_EQ(CopyJob::HasJournal(package), !abandon);
    EXPECT_EQ(unfinished_paths_.Read().paths.empty(), abandon);
    EXPECT_EQ(list_.SelectedEntries().size(), abandon ? 0u : 4u);
    EXPECT_EQ(CountLogLinesEndingWith("  已直接中止，数据包没有生成：" + package + "\r\n"),
              abandon ? 1 : 0);
    gate_.Open();
  }
}

TEST_F(CopyJobTest, AJobIsRememberedWhileItCanBeContinuedAndForgottenWhenItEnds) {
  auto job = StartJobThatRestsAfterFourItems();
  // A kill now would leave the journal: the next start must find the job wherever it is.
  EXPECT_EQ(unfinished_paths_.Read().paths, std::vector<std::string>{PathToUtf8(dir_ / "job.csv")});
  gate_.Open();
  job->WaitUntilIdle();
  ASSERT_TRUE(job->LastOutcome().has_value());
  EXPECT_TRUE(job->LastOutcome()->written());
  EXPECT_TRUE(unfinished_paths_.Read().paths.empty());

  // A job that copies nothing removes its journal too, and with it the remembered path.
  list_.Append({"宝贝", "", "", ItemId(1)});
  fetch_errors_[ItemId(1)] = "连接被拒绝";
  ASSERT_EQ(job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  EXPECT_EQ(job->LastOutcome()->package, JobOutcome::Package::kNothingCopied);
  EXPECT_TRUE(unfinished_paths_.Read().paths.empty());
}

TEST_F(CopyJobTest, StopCancelLetsTheJobRunToItsEnd) {
  auto job = StartJobThatRestsAfterFourItems();
  // The answer "cancel" takes the stop back: the fetches at the gate aren't aborted, and all ten
  // items can still succeed.
  job->Stop(StopAnswer::kCancel);
  EXPECT_TRUE(job->running());
  gate_.Open();
  job->WaitUntilIdle();
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 10, 10, 0);
  EXPECT_EQ(list_.RowCount(), 0);
}

// A front end whose thread must go on asks for the stop: the job's own helper thread waits for
// the workers and ends the job (the end callback runs there), and the job joins it.
TEST_F(CopyJobTest, ARequestedStopEndsTheJobOnItsOwnThreadWhileTheCallerGoesOn) {
  auto job = StartJobThatRestsAfterFourItems();
  Gate end_gate;
  std::thread::id ended_on;
  job->set_on_end([&](const JobOutcome& outcome) {
    ended_on = std::this_thread::get_id();
    {
      std::scoped_lock lock(mutex_);
      outcomes_.push_back(outcome);
    }
    end_gate.Pass(nullptr);  // the end waits for the caller, which therefore did not wait
  });
  WithinWatchdog("a requested stop", [&] {
    job->RequestStop(StopAnswer::kYes);
    EXPECT_TRUE(job->running());
    end_gate.Open();
    job->WaitUntilIdle();
  });
  EXPECT_FALSE(job->running());
  EXPECT_NE(ended_on, std::this_thread::get_id());
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 10, 4, 6);
  EXPECT_EQ(ItemsIn(PackageDataLines(), 10), (std::vector<int>{1, 2, 3, 4}));
}

// The command line's second Ctrl-C: a "否" while a requested "是" still waits for its workers
// writes nothing.
TEST_F(CopyJobTest, ANoWhileARequestedYesWaitsForItsWorkersWritesNothing) {
  AddItems(10);
  answer_ = [this](const std::string& id, const CancelToken*) {
    // Deaf to the stop: the fetch returns only when the gate opens.
    if (id > ItemId(4)) gate_.Pass(nullptr);
    return ItemAnswer("宝贝" + id);
  };
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  ASSERT_TRUE(Eventually([&] { return gate_.waiting() == 5 && job->SuccessCount() == 4; }));
  job->RequestStop(StopAnswer::kYes);
  job->RequestStop(StopAnswer::kNo);
  EXPECT_TRUE(job->running());  // the workers are still held
  gate_.Open();
  job->WaitUntilIdle();
  const std::vector<JobOutcome> outcomes = Outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].ending, JobOutcome::Ending::kStoppedNo);
  EXPECT_FALSE(fs::exists(dir_ / "job.csv"));
  EXPECT_EQ(list_.RowCount(), 10);
}

TEST_F(CopyJobTest, PauseHoldsEveryWorkerUntilResume) {
  auto job = StartJobThatRestsAfterFourItems();
  // The pause must come before the gate opens. In the other order, workers could finish items 5-9
  // before they saw it.
  job->Pause();
  EXPECT_TRUE(job->paused());
  gate_.Open();
  // Every worker's fetch returns, and each stops at its next safe point.
  ASSERT_TRUE(Eventually([&] { return job->held_workers() == 5; }));
  // The five answers have arrived but aren't counted yet: a paused worker is held before it adds
  // its row.
  EXPECT_EQ(job->SuccessCount(), 4);
  EXPECT_TRUE(job->running());

  job->Resume();
  EXPECT_FALSE(job->paused());
  job->WaitUntilIdle();
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 10, 10, 0);
}

TEST_F(CopyJobTest, StopWhilePausedEndsTheHeldWorkers) {
  auto job = StartJobThatRestsAfterFourItems();
  job->Pause();
  gate_.Open();
  ASSERT_TRUE(Eventually([&] { return job->held_workers() == 5; }));
  // Held workers aren't in a fetch, so cancelling requests alone wouldn't end them; the stop has
  // to wake them as well. Their five fetched answers are dropped, which leaves the count at 4.
  job->Stop(StopAnswer::kNo);
  EXPECT_FALSE(job->running());
  EXPECT_EQ(job->held_workers(), 0);
  EXPECT_EQ(job->SuccessCount(), 4);
  EXPECT_EQ(list_.RowCount(), 10);
  EXPECT_TRUE(Summaries().empty());
  // The pause button keeps showing "继续" after the stop.
  EXPECT_TRUE(job->paused());
}

TEST_F(CopyJobTest, StopAfterTheNormalEndBeganChangesNothing) {
  AddItems(2);
  auto job = MakeJob();
  Gate finish_gate;
  std::atomic<bool> finishing{false};
  int callbacks = 0;
  job->set_on_end([&](const JobOutcome&) {
    ++callbacks;
    // Called on the worker that ends the job: a stop or a wait from here returns at once.
    job->Stop(StopAnswer::kYes);
    job->WaitUntilIdle();
    finishing = true;
    finish_gate.Pass(nullptr);
  });
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  ASSERT_TRUE(Eventually([&] { return finishing.load(); }));
  EXPECT_TRUE(job->running());

  std::thread stopper([&] { job->Stop(StopAnswer::kYes); });
  finish_gate.Open();
  stopper.join();
  job->WaitUntilIdle();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(CountLogLinesEndingWith(WrittenTail()), 1);
  EXPECT_EQ(list_.RowCount(), 0);
}

TEST_F(CopyJobTest, StopAbortsARequestThatTheServerStalls) {
  sandbox::SandboxOptions options;
  options.port = 0;
  // Every request stalls for 600 seconds, so the job can only end soon if the stop aborts requests
  // that are already on their way.
  options.faults.stall_share = 1.0;
  options.faults.stall_seconds = 600;
  options.faults.spare_credentials = true;
  sandbox::Sandbox server(options);
  std::string error;
  // Port 0 lets the system choose a free port. The real number is known only after Start, so the
  // host names are built below this line.
  ASSERT_TRUE(server.Start(&error)) << error;

  AddItems(3);
  CopyJobEnvironment environment = Environment();
  // With no function set, the job makes its own requests to the hosts in services. They and the
  // credentials must therefore be the sandbox's.
  environment.fetch_item_detail = nullptr;  // the real request
  const std::string port = std::to_string(server.port());
  environment.services.gateway_host = "gw.localhost:" + port;
  environment.services.proxy_host = "proxy.localhost:" + port;
  environment.credentials.clear();
  for (const sandbox::SandboxCredential& c : server.Credentials()) {
    environment.credentials.push_back({c.app_key, c.app_secret});
  }
  auto job = MakeJob(environment);
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  // Waits until the server has counted three requests, one for each item. A stop before that could
  // find nothing under way and would prove little.
  ASSERT_TRUE(Eventually([&] {
    return server.ServedCount("gw.localhost") + server.ServedCount("proxy.localhost") >= 3;
  }));
  job->Stop(StopAnswer::kNo);
  EXPECT_FALSE(job->running());
  EXPECT_TRUE(Summaries().empty());
  EXPECT_EQ(list_.RowCount(), 3);
  // A fetch the stop aborted is no failure: no line gives a reason for it.
  EXPECT_EQ(LogLineEndingWith("获取失败：已取消\r\n"), -1);
  server.Stop();
}

TEST_F(CopyJobTest, ASelectionSubscriberMayReadTheJobWhileRowsAreAdded) {
  AddItems(20);
  auto job = MakeJob();
  std::atomic<int> reads{0};
  // The subscriber runs while the job adds a row and calls back into the job. If the job held its
  // own lock while it changed the selection, both reads would deadlock.
  list_.Subscribe([&](ItemList::Change change, int) {
    if (change != ItemList::Change::kSelection) return;
    // A window's list model reads the job's state when a row turns selected.
    (void)job->PackageRows();
    (void)job->SuccessCount();
    ++reads;
  });
  // A deadlock would otherwise hang the whole test run. An ASSERT in here leaves only the lambda,
  // so the checks after it still run.
  WithinWatchdog("a job whose list subscriber reads PackageRows", [&] {
    ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
    job->WaitUntilIdle();
  });
  // Each copied item selects its row once, so 20 items give 20 selection changes.
  EXPECT_EQ(reads.load(), 20);
  EXPECT_EQ(PackageDataLines().size(), 20u);
}

TEST_F(CopyJobTest, TheFinishCallbackMayWaitForAndStopItsOwnJob) {
  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "after Stop with yes" : "at the normal end");
    // The helper adds ten entries each round, and after the round with yes six uncopied ones are
    // still in the list.
    list_.Clear();
    auto job = StartJobThatRestsAfterFourItems();
    std::atomic<int> finished{0};
    // Set while all workers wait at the gate, so it's in place before the job can reach its end.
    // Each call in it must return at once, since the job can't end before its callback does.
    job->set_on_end([&](const JobOutcome&) {
      job->WaitUntilIdle();
      job->Stop(StopAnswer::kYes);
      job->Stop(StopAnswer::kNo);
      // After a stop with yes the list still has six entries, so this answer doesn't come from an
      // empty list: a job that is still ending doesn't start again.
      EXPECT_EQ(job->Start().kind, StartOutcome::Kind::kNothingToDo);
      ++finished;
    });
    WithinWatchdog("a finish callback that waits for its job", [&] {
      if (stopped) {
        job->Stop(StopAnswer::kYes);
      } else {
        gate_.Open();
      }
      job->WaitUntilIdle();
    });
    EXPECT_EQ(finished.load(), 1);
    EXPECT_FALSE(job->running());
    // The second round needs a closed gate to come to rest again. No worker is waiting at this
    // point, as Close requires.
    gate_.Close();
  }
}

TEST_F(CopyJobTest, AStopAskedForByALogSubscriberOnAWorkerThreadEndsTheJob) {
  AddItems(10);
  answer_ = [this](const std::string& id, const CancelToken* cancel) {
    if (id > ItemId(4) && !gate_.Pass(cancel)) return std::string();
    return ItemAnswer("宝贝" + id);
  };
  auto job = MakeJob();
  log_.Subscribe([&](std::string_view line) {
    // A front end that stops the job when it sees a line, on whatever thread delivers it.
    if (line.find("开始下载 第：7/10") != std::string_view::npos) job->Stop(StopAnswer::kYes);
  });
  WithinWatchdog("a stop asked for on a worker thread", [&] {
    ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
    ASSERT_TRUE(Eventually([&] { return !job->running(); }));
    job->WaitUntilIdle();
  });
  ASSERT_EQ(Summaries().size(), 1u);
  const CompletionSummary summary = Summaries()[0];
  EXPECT_EQ(summary.total, 10);
  // How many of items 1-4 were finished when item 7 started depends on timing. The test therefore
  // checks that the package, the summary and the list agree, not a fixed number.
  EXPECT_EQ(static_cast<int>(PackageDataLines().size()), summary.success);
  EXPECT_EQ(list_.RowCount(), 10 - summary.success);
}

TEST_F(CopyJobTest, DeletingRowsDuringTheJobNeitherLosesNorRepeatsAnEntry) {
  auto job = StartJobThatRestsAfterFourItems();
  // Items 1-4 are copied (still in the list, selected), 5-9 are being fetched, 10 waits.
  const auto entries = list_.EntryRows();
  const auto entry_of = [&entries](int item) {
    for (const auto& [entry, row] : entries) {
      if (row[kIdColumn] == ItemId(item)) return entry;
    }
    return EntryId{0};
  };
  list_.DeleteEntries({entry_of(1)});   // item 1: copied already
  list_.DeleteEntries({entry_of(10)});  // item 10: taken by no worker yet
  ASSERT_NE(entry_of(6), 0u);
  list_.DeleteEntries({entry_of(6)});  // item 6: in flight
  gate_.Open();
  job->WaitUntilIdle();

  // No fetch without a number, none twice; the deleted entry that nobody took is not copied.
  EXPECT_EQ(Fetches(""), 0);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(Fetches(ItemId(i)), 1) << i;
  EXPECT_EQ(Fetches(ItemId(10)), 0);
  EXPECT_EQ(CountLogLinesEndingWith("  第：10/10 个宝贝已从列表中删除，不再复制\r\n"), 1);
  // Items taken before their rows were deleted still reach the package.
  EXPECT_EQ(ItemsIn(PackageDataLines(), 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(list_.Rows().empty());
}

TEST_F(CopyJobTest, AUserSelectionIsNotDeletedWithTheCopiedEntries) {
  AddItems(3);
  // The user selected item 2's row; only the copied items leave the list.
  answer_ = [](const std::string& id, const CancelToken*) {
    return id == ItemId(2) ? std::string() : ItemAnswer("宝贝" + id);
  };
  list_.SelectEntry(list_.EntryRows()[1].first);
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();
  EXPECT_EQ(ListIds(), (std::vector<std::string>{ItemId(2)}));
}

// Against the simulated marketplace: the list is cleared or replaced while the workers fetch.
TEST_F(CopyJobTest, ClearingOrImportingDuringAJobLosesNothing) {
  sandbox::SandboxOptions options;
  options.port = 0;
  // Five workers need at least six rounds for 30 items, so with 20 ms for each answer the job
  // takes 120 ms or more. That leaves time to clear the list while it runs.
  options.faults.latency_ms = 20;
  options.faults.spare_credentials = true;
  sandbox::Sandbox server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const std::string gateway = "gw.localhost:" + std::to_string(server.port());
  const std::string proxy = "proxy.localhost:" + std::to_string(server.port());

  for (const bool import : {false, true}) {
    SCOPED_TRACE(import ? "import" : "clear");
    list_.Clear();
    AddItems(30);
    const std::vector<std::string> ids = ListIds();
    CopyJobEnvironment environment = Environment();
    environment.credentials.clear();
    for (const sandbox::SandboxCredential& c : server.Credentials()) {
      environment.credentials.push_back({c.app_key, c.app_secret});
    }
    environment.fetch_item_detail = [&](const std::string& id, const CredentialPair& pair,
                                        const CancelToken* cancel) {
      {
        std::scoped_lock lock(mutex_);
        ++fetches_[id];
      }
      return FetchItemDetailResult(id, pair.appKey, pair.appSecret, gateway, proxy, clock_, cancel);
    };
    {
      std::scoped_lock lock(mutex_);
      // Both rounds use the same 30 IDs, so the counts of the first would spoil the comparison in
      // the second.
      fetches_.clear();
    }
    auto job = MakeJob(environment);
    ASSERT_EQ(job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
    // Asks for at least three, because the workers don't stop here and the count may pass 3
    // between two looks.
    ASSERT_TRUE(Eventually([&] { return job->SuccessCount() >= 3; }));
    list_.Clear();
    if (import) {
      // The new IDs run from 100101 to 100103 and don't meet the job's 100001 to 100030, so an
      // imported entry can't be mistaken for one of the job's.
      for (int i = 101; i <= 103; ++i) list_.Append({"新" + ItemId(i), "", "", ItemId(i)});
    }
    job->WaitUntilIdle();

    // Every entry the job took went to the package once; the rest were removed by the user.
    const std::vector<std::string> rows = PackageDataLines();
    std::map<std::string, int> in_package;
    for (const std::string& id : ids) {
      for (const std::string& row : rows) in_package[id] += row.find(id) != std::string::npos;
      EXPECT_LE(in_package[id], 1) << id;
      // An item that was taken has one fetch and one row, one that was cleared first has neither.
      // A fetch without a row would be a lost item.
      EXPECT_EQ(in_package[id], Fetches(id)) << id;
    }
    EXPECT_EQ(Fetches(""), 0);
    EXPECT_GE(rows.size(), 3u);
    // Imported entries were not part of the job and stay for the next one.
    EXPECT_EQ(list_.RowCount(), import ? 3 : 0);
  }
  server.Stop();
}

TEST_F(CopyJobTest, AResumedJobKeepsTheJournalsRowsAndCopiesOnlyTheRest) {
  auto job = StartJobThatRestsAfterFourItems();
  // Stopped without a package, as a killed job would be: the journal holds items 1-4.
  job->Stop(StopAnswer::kNo);
  const std::string journal = (dir_ / "job.csv.journal").string();
  ASSERT_TRUE(CopyJob::HasJournal((dir_ / "job.csv").string()));
  EXPECT_EQ(JobJournal::Read(journal)->records.size(), 4u);

  gate_.Open();
  auto resumed = MakeJob();
  // The stopped run wrote no package, so the path is free and the start needs only the resume
  // option.
  ASSERT_EQ(resumed->Start(Resuming()).kind, StartOutcome::Kind::kStarted);
  resumed->WaitUntilIdle();
  // Items 1-4 are not fetched again; 5-9 were in flight when the first run stopped.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Fetches(ItemId(i)), i >= 5 && i <= 9 ? 2 : 1) << i;
  EXPECT_EQ(ItemsIn(PackageDataLines(), 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(PackageDataLines().size(), 10u);
  ASSERT_EQ(Summaries().size(), 1u);
  // Rows taken over from the journal count as successes, so the summary covers the whole job: 4
  // resumed and 6 newly copied. The stopped run isn't in Summaries.
  ExpectSummary(Summaries()[0], 10, 10, 0);
  EXPECT_EQ(resumed->ResumedCount(), 4);
  EXPECT_TRUE(list_.Rows().empty());
  // A written package ends the journal.
  EXPECT_FALSE(fs::exists(journal));
}

TEST_F(CopyJobTest, AnUnfinishedJobIsFoundAndResumedEvenWhenTheListWasLost) {
  auto job = StartJobThatRestsAfterFourItems();
  // Stopped without a package, as a killed job would be; then the list is lost as well.
  job->Stop(StopAnswer::kNo);
  // Destroying the job leaves the journal file as the only trace of the run, so what is found next
  // can come only from disk.
  job.reset();
  list_.Clear();

  const std::vector<UnfinishedJob> found = FindUnfinishedJobs(dir_);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].package_path, (dir_ / "job.csv").string());
  EXPECT_EQ(found[0].finished_count, 4);
  std::vector<std::string> remaining;
  for (const ItemRow& row : found[0].remaining) remaining.push_back(row[kIdColumn]);
  EXPECT_EQ(remaining, (std::vector<std::string>{ItemId(5), ItemId(6), ItemId(7), ItemId(8),
                                                 ItemId(9), ItemId(10)}));
  // All ten entries go back into the list, not just the six remaining ones. The resumed job then
  // matches the first four with their journal rows and doesn't fetch them again.
  EXPECT_EQ(RestoreJobEntries(found[0], &list_), 10);

  gate_.Open();
  auto resumed = MakeJob();
  ASSERT_EQ(resumed->Start(Resuming()).kind, StartOutcome::Kind::kStarted);
  resumed->WaitUntilIdle();
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Fetches(ItemId(i)), 1) << i;
  EXPECT_EQ(ItemsIn(PackageDataLines(), 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(PackageDataLines().size(), 10u);
  ASSERT_TRUE(resumed->LastOutcome().has_value());
  EXPECT_EQ(resumed->LastOutcome()->resumed, 4);
  EXPECT_TRUE(list_.Rows().empty());
  EXPECT_TRUE(FindUnfinishedJobs(dir_).empty());
}

TEST_F(CopyJobTest, AResumedJobRecordsEveryEntryAgainForTheNextCrash) {
  auto job = StartJobThatRestsAfterFourItems();
  job->Stop(StopAnswer::kNo);
  job.reset();
  // The resumed run is stopped too: its journal still knows all ten entries and four rows.
  auto resumed = MakeJob();
  ASSERT_EQ(resumed->Start(Resuming()).kind, StartOutcome::Kind::kStarted);
  // The gate is still closed, so the second run is stopped before it can finish the rest. If it
  // had written only its own work to the journal, the four earlier rows would be lost here.
  resumed->Stop(StopAnswer::kNo);
  const std::optional<UnfinishedJob> found = ReadUnfinishedJob((dir_ / "job.csv").string());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->entries.size(), 10u);
  EXPECT_GE(found->finished_count, 4);
  // Each entry is either finished or remaining. The sum must be ten wherever the stop caught the
  // workers.
  EXPECT_EQ(found->remaining.size() + static_cast<size_t>(found->finished_count), 10u);
}

TEST_F(CopyJobTest, AJournalOfAnotherLayoutIsNotContinued) {
  auto job = StartJobThatRestsAfterFourItems();
  job->Stop(StopAnswer::kNo);
  Settings record = settings_.record();
  // The journal was written under the 5.x layout, and rows of two layouts can't share one package.
  // The refusal names the layout the journal needs and leaves the list alone.
  record.PackageLayout = 4;
  settings_.set_record(record);
  const StartOutcome outcome = MakeJob()->Start(Resuming());
  EXPECT_EQ(outcome.kind, StartOutcome::Kind::kRefused);
  EXPECT_NE(outcome.message.find("5.X"), std::string::npos) << outcome.message;
  EXPECT_EQ(list_.RowCount(), 10);
}

TEST_F(CopyJobTest, AFailedItemFetchIsFollowedByItsReasonAndTheEntryStaysInTheList) {
  AddItems(1);
  fetch_errors_[ItemId(1)] = "HTTP 500";
  auto job = MakeJob();
  ASSERT_EQ(job->Start().kind, StartOutcome::Kind::kStarted);
  job->WaitUntilIdle();

  const int start = LogLineEndingWith("  开始下载 第：1/1 个宝贝:宝贝" + ItemId(1) + "\r\n");
  const int reason = LogLineEndingWith("  第1个宝贝 获取失败：HTTP 500\r\n");
  ASSERT_NE(start, -1);
  // With a single entry only one worker logs item lines, so the reason stands directly between the
  // start line and the "基本信息" line, with no line of another worker in between.
  EXPECT_EQ(reason, start + 1);
  EXPECT_TRUE(log_.Lines()[reason].starts_with(stamp_ + "线程："));
  EXPECT_EQ(LogLineEndingWith("  开始获取 第：1/1 个宝贝   基本信息！\r\n"), reason + 1);
  ASSERT_EQ(Summaries().size(), 1u);
  ExpectSummary(Summaries()[0], 1, 0, 1);
  EXPECT_EQ(ListIds(), std::vector<std::string>{ItemId(1)});
}

TEST_F(CopyJobTest, FailedPicturesAreLoggedWithTheirReasonAndCounted) {
  const fs::path folder = dir_ / "job";
  // The description folder is named after the item's title, so the answer set below must use this
  // same title.
  const fs::path desc_folder = folder / PathFromUtf8("宝贝");
  const std::string folder_text = PathToUtf8(folder);
  const std::string desc_text = PathToUtf8(desc_folder);
  struct Case {
    const char* name;
    std::map<std::string, std::string> picture_errors;
    fs::path blocked;                  // a file stands where this folder belongs
    std::vector<std::string> reasons;  // tails of the lines that say why, in log order
    // Counts pictures, not log lines. In the last case five lines give a reason but only three
    // pictures failed; the other two lines are about folders.
    int failed;
  } cases[] = {
      {"a main picture that times out",
       {{"http://img.localhost/1.jpg", "连接超时"}},
       {},
       {"  第1个宝贝 第1张 宝贝主图数据 下载失败：连接超时"},
       1},
      {"a description picture the host does not have",
       {{"http://img.localhost/d.jpg", "HTTP 404"}},
       {},
       {"  第:1/1 个宝贝 描述图片 1/1 下载失败：HTTP 404"},
       1},
      {"a description folder that cannot be made",
       {},
       desc_folder,
       {"  第:1/1 个宝贝 描述图片 文件夹创建失败：" + desc_text + "：File exists",
        "  第:1/1 个宝贝 描述图片 1/1 写入失败：" + desc_text + kPathSeparator},
       1},
      {"a picture folder that cannot be made",
       {},
       folder,
       {"  图片文件夹创建失败：" + folder_text + "：File exists",
        "  第:1/1 个宝贝 描述图片 文件夹创建失败：" + desc_text + "：Not a directory",
        "  第:1/1 个宝贝 描述图片 1/1 写入失败：" + desc_text + kPathSeparator,
        "  第1个宝贝 第1张 宝贝主图数据 写入失败：" + folder_text + kPathSeparator,
        "  第1个宝贝 第2张 宝贝主图数据 写入失败：" + folder_text + kPathSeparator},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case leaves a file at this path and the others a folder; remove_all clears either.
    // It must run before the blocking file is made.
    fs::remove_all(folder);
    list_.Clear();
    AddItems(1);
    Settings record;
    record.DescPictureMode = 1;
    record.DescPictureFailurePolicy = 1;
    settings_.set_record(record);
    answer_ = [](const std::string&, const CancelToken*) { return ItemAnswerWithPictures("宝贝"); };
    picture_errors_ = c.picture_errors;
    if (!c.blocked.empty()) {
      // A file where a folder belongs makes creating the folder fail. Its parent has to exist
      // first: the description folder's parent is the picture folder removed above.
      fs::create_directories(c.blocked.parent_path());
      ASSERT_TRUE(WriteFileWhole(c.blocked, "in the way"));
    }
    // Each case gets its own log, because reasons are collected from the whole log and log_ would
    // keep those of earlier cases.
    ActivityLog log;
    CopyJobEnvironment environment = Environment();
    environment.log = &log;
    auto job = MakeJob(environment);
    ASSERT_EQ(job->Start(Replacing()).kind, StartOutcome::Kind::kStarted);
    job->WaitUntilIdle();

    EXPECT_EQ(job->FailedPictureCount(), c.failed);
    // Failed pictures do not fail the item.
    EXPECT_EQ(job->SuccessCount(), 1);
    std::vector<std::string> reasons;
    for (const std::string& line : log.Lines()) {
      // The job-done line also contains "失败：", followed by the count of failed items, so it has to
      // be left out or every case would show one reason too many.
      const bool job_done = line.find("正在写文件") != std::string::npos;
      if (!job_done && line.find("失败：") != std::string::npos) reasons.push_back(line);
    }
    // Must hold before the loop, which uses the same index for both vectors.
    ASSERT_EQ(reasons.size(), c.reasons.size());
    for (size_t i = 0; i < reasons.size(); ++i) {
      EXPECT_TRUE(reasons[i].starts_with(stamp_)) << reasons[i];
      // A folder's reason is the system's own wording.
      const bool system_reason = c.reasons[i].find("创建失败：") != std::string::npos;
      // Both sides go through ReasonShown for folder lines, so the comparison doesn't hang on one
      // system's error text. The other reasons are set by the test and must match exactly.
      EXPECT_NE(system_reason ? ReasonShown(reasons[i]).find(ReasonShown(c.reasons[i]))
                              : reasons[i].find(c.reasons[i]),
                std::string::npos)
          << reasons[i];
      EXPECT_TRUE(reasons[i].ends_with("\r\n")) << reasons[i];
    }
  }
}

TEST(CompletionSummaryTest, LinesCarryTheCountsAfterTheirCaptions) {
  // The values are total, success and failure in that order. Three different numbers make a
  // swapped caption show up.
  const CompletionSummary summary{10, 3, 7};
  EXPECT_EQ(summary.Lines(),
            (std::array<std::string, 3>{"下载总数： 10", "成功下载： 3", "下载失败： 7"}));
  EXPECT_TRUE(summary.show_failure_help());
  EXPECT_FALSE((CompletionSummary{4, 4, 0}).show_failure_help());
}

}  // namespace
}  // namespace corvane
