// corvane-cli copy against the simulated marketplace: the package's bytes, its pictures, the
// exit statuses, Ctrl-C and injected faults. The sandbox runs in this process on a free port;
// the CLI runs as a child process.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.h"
#include "base/file_lock.h"
#include "base/files.h"
#include "base/ini_file.h"
#include "base/utf8_path.h"
#include "collect/list_file.h"
#include "copyjob/job_journal.h"
#include "copyjob/unfinished_jobs.h"
#include "net/picture_type.h"
#include "sandbox/item_generator.h"
#include "sandbox/picture_maker.h"
#include "sandbox/sandbox.h"
#include "settings/price_rules.h"
#include "settings/service_config.h"
#include "settings/word_rules.h"
#include "support/child_process.h"
#include "support/package_csv.h"
#include "support/test_support.h"
#include "text/md5_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using sandbox::Sandbox;
using sandbox::SandboxOptions;

// Each test gets its own scratch folder, simulator and child processes. The usual order is
// StartSandbox, then WriteList, which needs the running simulator for its port and its items, then
// Run or a ChildProcess of the test's own, and last the checks on pack.csv, remaining.txt and the
// two output streams.
class CopyCommandTest : public ::testing::Test {
 protected:
  // The options folder is made beforehand because several tests write options.ini straight into
  // it. Starts with a home folder that does not exist are tried separately in
  // BadStartsExitWithTheirStatusAndMessage.
  void SetUp() override { fs::create_directories(dir_ / "home" / "options"); }
  void TearDown() override {
    if (sandbox_) sandbox_->Stop();
    // Two tests stop the clock through this variable. It is reset after each test, passed or
    // failed, so that children of later tests do not run at a fixed time.
    SetChildEnvironment("CORVANE_FIXED_TIME", "");
  }

  // Whatever the caller sets for port and seed is overwritten. Port 0 lets the system choose a
  // free port, so test processes can run side by side. The seed has to stay 11, because tests
  // recompute credentials and pictures with MakeCredentials(11, ...) and MakePicture(11, ...) and
  // compare them with what this simulator serves.
  void StartSandbox(SandboxOptions options = {}) {
    options.port = 0;
    options.seed = 11;
    sandbox_ = std::make_unique<Sandbox>(std::move(options));
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
  }

  // All simulated services share one port and differ by host name alone. With port 40000,
  // Host("gw") gives "gw.localhost:40000". The port is known only after StartSandbox, so this must
  // not be called earlier.
  std::string Host(const char* name) const {
    return std::string(name) + ".localhost:" + std::to_string(sandbox_->port());
  }

  // A list of `count` items with distinct numbers, written as a GBK list file. The items copy
  // whole: a description picture the simulator leaves missing on purpose is a failed picture,
  // which the tests of failures choose for themselves.
  std::vector<std::string> WriteList(int count, const std::string& name = "list.txt") {
    std::vector<ItemRow> rows;
    std::vector<std::string> ids;
    // The loop counts accepted items, not numbers tried, so a skipped number never shortens the
    // list. The counter is a long long because 5210000000 does not fit in 32 bits. The first
    // numbers are 5210000000, 5210000037 and 5210000074.
    for (long long n = 5210000000LL; static_cast<int>(ids.size()) < count; n += 37) {
      // Numbers ending in "404" are the simulator's missing items.
      const std::string id = std::to_string(n);
      // This matters for long lists only: the first candidate ending in 404 is the 93rd,
      // 5210000000 + 92 * 37 = 5210003404. The test with a thousand entries passes it.
      if (id.ends_with("404")) continue;
      if (sandbox_->Item(id).desc.find("/missing/") != std::string::npos) continue;
      const int i = static_cast<int>(ids.size());
      ids.push_back(id);
      rows.push_back(
          {"宝贝" + std::to_string(i), "", "http://" + Host("item") + "/item.htm?id=" + id, id});
    }
    EXPECT_TRUE(WriteListFile(dir_ / name, rows));
    return ids;
  }

  // Positions matter here: tests overwrite args[2] to change the list and args[4] to change the
  // package path, so new flags belong at the end. Each service address points at the simulator,
  // which keeps the run off the network.
  std::vector<std::string> BaseArgs() const {
    return {"copy",
            "--list",
            (dir_ / "list.txt").string(),
            "--out",
            (dir_ / "pack.csv").string(),
            "--home",
            (dir_ / "home").string(),
            "--gateway",
            Host("gw"),
            "--proxy",
            Host("proxy"),
            "--credentials",
            "http://" + Host("cred"),
            "--mall-host",
            Host("mall"),
            "--item-host",
            Host("item"),
            "--remaining",
            (dir_ / "remaining.txt").string()};
  }

  // Starts the CLI, waits for it to end and returns its exit status. The extra arguments come
  // after the base ones, so a test can repeat a flag such as --out and have the later value used.
  // The streams are copied out only for callers that pass a pointer.
  int Run(std::vector<std::string> extra, std::string* err = nullptr, std::string* out = nullptr) {
    std::vector<std::string> args = BaseArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess child(CORVANE_CLI_PATH, args);
    const int status = child.Wait();
    if (err) *err = child.err();
    if (out) *out = child.out();
    return status;
  }

  // Returns the item rows as UTF-8 fields, without the header lines: 3 in the 5.x layout, which is
  // also what a run without --layout writes, and 1 in the 4.x layout. A missing package fails the
  // test through EXPECT and gives no rows, since a function that returns a value cannot use
  // ASSERT.
  std::vector<std::vector<std::string>> PackageRows(int header_lines) {
    const std::optional<std::string> bytes = ReadWholeFile(dir_ / "pack.csv");
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return {};
    auto rows = testing_support::ParseCsv(GbkToUtf8(*bytes));
    EXPECT_GE(rows.size(), static_cast<size_t>(header_lines));
    // The erase is capped at the number of rows there are. The EXPECT above does not stop the
    // function, so a package shorter than its header would otherwise move the iterator past the
    // end.
    rows.erase(rows.begin(), rows.begin() + std::min<size_t>(header_lines, rows.size()));
    return rows;
  }

  // A missing file gives the same empty result as a list with no entries. A test that needs the
  // file to exist has to check that separately, as AClosedOutputOrErrorStreamLosesNoRow does.
  std::vector<std::string> RemainingIds() {
    std::vector<std::string> ids;
    for (const ItemRow& row : ParseListFile(ReadWholeFile(dir_ / "remaining.txt").value_or(""))) {
      ids.push_back(row[kIdColumn]);
    }
    return ids;
  }

  // Members are initialised in the order of their declaration, so scratch_ must stay above dir_,
  // which takes its path. For the same reason the simulator, declared last, is destroyed before
  // the folder.
  testing_support::ScratchFolder scratch_{"corvane-e2e"};
  const fs::path dir_ = scratch_.path();
  std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(CopyCommandTest, FiveXPackageHoldsEveryItemWithItsPictures) {
  StartSandbox();
  const std::vector<std::string> ids = WriteList(8);
  std::string err, out;
  // A relative --out still gives descriptions absolute references to the stored pictures. The
  // run starts in the folder above the test's own (a relative path cannot cross drives).
  const fs::path started_in = fs::current_path();
  fs::current_path(dir_.parent_path());
  // Relative to the parent folder this names the same pack.csv as the absolute path in BaseArgs,
  // so PackageRows and the checks below still find the package.
  const std::string relative_out = (dir_.filename() / "pack.csv").string();
  const int status =
      Run({"--layout", "5", "--desc-pictures", "all", "--out", relative_out}, &err, &out);
  // The working folder belongs to the whole test process. It is put back before the first ASSERT,
  // which could leave the test early and let later tests start in the wrong place.
  fs::current_path(started_in);
  ASSERT_EQ(status, 0) << err;
  EXPECT_NE(out.find("下载总数： 8"), std::string::npos) << out;
  EXPECT_NE(out.find("成功下载： 8"), std::string::npos);
  EXPECT_NE(out.find("下载失败： 0"), std::string::npos);

  const std::string bytes = *ReadWholeFile(dir_ / "pack.csv");
  EXPECT_FALSE(IsValidUtf8(bytes)) << "the package is GBK";
  // rfind with position 0 looks at the very start and nowhere else, so this is a prefix test. The
  // first header line has one filled field and 47 commas, which makes 48 columns, the width
  // checked for each row below.
  EXPECT_EQ(bytes.rfind("version 1.00" + std::string(47, ',') + "\r\ntitle,cid,", 0), 0u);

  const auto rows = PackageRows(3);
  ASSERT_EQ(rows.size(), ids.size());
  // The number of rows already equals the number of ids, so when this set equals the set of ids at
  // the end, no item can be missing, repeated or foreign.
  std::set<std::string> seen;
  const fs::path pictures = dir_ / "pack";
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 48u);
    const std::string& id = row[36];
    seen.insert(id);
    // The simulator builds the same item again from its number. That is the truth the row is
    // compared with, so no expected values have to be stored in the test.
    const sandbox::GeneratedItem item = sandbox_->Item(id);
    EXPECT_EQ(row[1], item.cid);
    // Every PictureList entry names a .tbi file holding the bytes the server sent.
    const std::string& list = row[28];
    size_t start = 0, k = 0;
    // An entry starts with a 32-character file name and ends with "|;". The walk jumps from one
    // terminator to the next, and k counts the entries. Main pictures come first and property
    // pictures after them, which is why k can index item_imgs until that vector runs out.
    while (start < list.size()) {
      const size_t end = list.find("|;", start);
      ASSERT_NE(end, std::string::npos);
      const std::string name = list.substr(start, 32);
      ASSERT_TRUE(fs::exists(pictures / (name + ".tbi"))) << name;
      if (k < item.item_imgs.size()) {
        const std::string url = item.item_imgs[k];
        const std::string path = url.substr(url.find('/', 7));
        const auto expected = sandbox::MakePicture(11, path);
        if (expected) {
          EXPECT_EQ(ReadWholeFile(pictures / (name + ".tbi")), expected->bytes);
        }
      }
      ++k;
      start = end + 2;
    }
    // This catches entries the loop cannot: it compares bytes for main pictures only, and would
    // also end quietly on a list that is too short.
    EXPECT_EQ(k, item.item_imgs.size() + item.prop_imgs.size());
    // Description pictures point at files under the item's folder: "file://" and the absolute
    // path written with the system's separators ("file:///" before a drive letter).
    const std::string& desc = row[20];
    const std::string folder = PathToUtf8(pictures);
    const std::string url_start = folder.starts_with("/") ? "file://" : "file:///";
    size_t ref = desc.find(url_start + folder + kPathSeparator);
    // A description without an image has nothing to point at, so a local reference is demanded
    // only where an image tag is present.
    if (desc.find("<img") != std::string::npos || desc.find("<IMG") != std::string::npos) {
      EXPECT_NE(ref, std::string::npos) << desc.substr(0, 300);
    }
    while (ref != std::string::npos) {
      const size_t stop = desc.find_first_of("\"' >", ref);
      const std::string file = desc.substr(ref + url_start.size(), stop - ref - url_start.size());
      EXPECT_TRUE(fs::exists(PathFromUtf8(file))) << file;
      ref = desc.find(url_start, stop);
    }
    EXPECT_EQ(desc.find("http://" + std::string(sandbox::kPictureHost)), std::string::npos);
  }
  EXPECT_EQ(seen, std::set<std::string>(ids.begin(), ids.end()));
  EXPECT_TRUE(RemainingIds().empty());
}

// The 4.x layout has a single header line and 46 columns. The last column is a link built from the
// mall host and the item number of the column before it, and the number itself stands in two
// columns side by side.
TEST_F(CopyCommandTest, FourXPackageHasItsHeaderLinkAndColumns) {
  StartSandbox();
  const std::vector<std::string> ids = WriteList(3);
  std::string err;
  ASSERT_EQ(Run({"--layout", "4", "--desc-pictures", "none"}, &err), 0) << err;
  const std::string text = GbkToUtf8(*ReadWholeFile(dir_ / "pack.csv"));
  EXPECT_EQ(text.rfind("宝贝名称,宝贝类目,店铺类目,", 0), 0u);
  // The last column's name ends with a space before the line break. The space is part of the
  // expected bytes, so an editor that tidies the string would break the test.
  EXPECT_NE(text.find(",数字ID,宝贝链接 \r\n"), std::string::npos);
  const auto rows = PackageRows(1);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 46u);
    EXPECT_EQ(row[45], "http://" + Host("mall") + "/item.htm?id=" + row[44] + "&");
    EXPECT_EQ(row[43], row[44]);
  }
  // The installation identifier made on the first run is kept in the home folder.
  const std::string install_id =
      IniFile(dir_ / "home" / "options" / "options.ini").ReadString("SERVICE", "install_id");
  EXPECT_EQ(install_id.size(), 32u);
  // The second run uses the same home folder. Were the identifier made anew on each start, the
  // comparison after this run would fail.
  ASSERT_EQ(Run({"--layout", "4", "--desc-pictures", "none"}, &err), 0) << err;
  EXPECT_EQ(IniFile(dir_ / "home" / "options" / "options.ini").ReadString("SERVICE", "install_id"),
            install_id);
}

// Prices, words and titles are shaped in one run so that the rules are also tried together. The
// expected prices come from ApplyPriceRules itself: the test shows that the rules reach each price
// in the package, not that their arithmetic is right.
TEST_F(CopyCommandTest, ListingRulesShapePricesWordsAndTitles) {
  StartSandbox();
  const std::vector<std::string> ids = WriteList(12);
  const std::vector<PriceRule> rules = {*ParsePriceRule("0-100:x1.5+2:.99-up:min=9.9"),
                                        *ParsePriceRule("100-:x1.2:9")};
  // The word list shows its three kinds of line: a comment starting with "#", a pair "old=>new",
  // and a word alone, which is removed from the title.
  ASSERT_TRUE(WriteFileWhole(dir_ / "words.txt", "# 测试\n正品=>品质保障\n包邮\n"));
  // Every title holds a space, so this pair makes every title longer than a listing holds.
  const std::string thirty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  const std::vector<std::string> options = {"--layout",
                                            "5",
                                            "--desc-pictures",
                                            "none",
                                            "--price-rule",
                                            PriceRuleText(rules[0]),
                                            "--price-rule",
                                            PriceRuleText(rules[1]),
                                            "--words",
                                            (dir_ / "words.txt").string(),
                                            "--replace",
                                            " ",
                                            thirty};

  // The first pass leaves long titles as they are and only reports them; the second shortens them.
  // Both count 12 titles, one for each item in the list, because the replacement makes each of
  // them too long.
  for (const bool shorten : {false, true}) {
    SCOPED_TRACE(shorten ? "shortened" : "named only");
    std::vector<std::string> args = options;
    if (shorten) args.push_back("--shorten-titles");
    std::string err, out;
    ASSERT_EQ(Run(args, &err, &out), 0) << err;
    const std::string line = shorten ? "标题超过60字节已缩短：12 个" : "标题超过60字节：12 个";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    const auto rows = PackageRows(3);
    ASSERT_EQ(rows.size(), ids.size());
    for (const auto& row : rows) {
      const sandbox::GeneratedItem item = sandbox_->Item(row[36]);
      EXPECT_EQ(row[7], ApplyPriceRules(rules, item.price).text) << item.price;
      // SKUs keep their order; each price went through the rules on its own.
      std::string expected_skus;
      // Each SKU is written as price, quantity, outer_id and properties, joined by colons and
      // closed by a semicolon, and the whole column ends with one more. A single SKU with price
      // 12.99, quantity 5, outer_id A and properties p gives "12.99:5:A:p;;"; an item without SKUs
      // gives ";".
      for (const sandbox::GeneratedSku& sku : item.skus) {
        expected_skus += ApplyPriceRules(rules, sku.price).text + ":" + sku.quantity + ":" +
                         sku.outer_id + ":" + sku.properties + ";";
      }
      EXPECT_EQ(row[30], expected_skus + ";");

      const std::string& title = row[0];
      EXPECT_EQ(title.find("正品"), std::string::npos) << title;
      EXPECT_EQ(title.find("包邮"), std::string::npos) << title;
      // The replacement word is looked for only in full titles. Shortening may cut it away, and
      // that is not an error.
      if (item.title.find("正品") != std::string::npos && !shorten) {
        EXPECT_NE(title.find("品质保障"), std::string::npos) << title;
      }
      const size_t bytes = Utf8ToGbk(title).size();
      // One line checks both passes: a shortened title must fit in 60 bytes of GBK, and an
      // unshortened one must be longer. The length is measured after conversion, since the title
      // was read back as UTF-8, where Chinese characters take three bytes.
      EXPECT_EQ(bytes <= 60, shorten) << title;
      // Nine bytes are the first three characters of the inserted text. They have to survive even
      // in the shortened title, which shows that shortening keeps what the replacement put in.
      EXPECT_NE(title.find(thirty.substr(0, 9)), std::string::npos) << title;
    }
  }
}

// Lists the names directly inside a folder, without going into subfolders. A set makes two folders
// comparable whatever order the system lists them in. The iterator throws if the folder does not
// exist, so a missing picture folder fails the test.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// With the clock held still, two runs over the same list must agree in their rows and in the names
// of their picture files.
TEST_F(CopyCommandTest, AStoppedClockWritesTheSamePackageTwice) {
  StartSandbox();
  WriteList(3);
  SetChildEnvironment("CORVANE_FIXED_TIME", "1797235200000");
  std::string err;
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  // The package and its picture folder are both moved away, so the second run has to produce
  // everything again and cannot pass by leaving the first result in place.
  fs::rename(dir_ / "pack.csv", dir_ / "first.csv");
  fs::rename(dir_ / "pack", dir_ / "first");
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  const std::optional<std::string> second = ReadWholeFile(dir_ / "pack.csv");
  const std::optional<std::string> first = ReadWholeFile(dir_ / "first.csv");
  ASSERT_TRUE(first && second);
  // Rows are compared without regard to order, because only their content has to repeat, not the
  // order in which items were finished.
  EXPECT_EQ(testing_support::RowsInAnyOrder(*second), testing_support::RowsInAnyOrder(*first));
  const std::set<std::string> pictures = FileNames(dir_ / "pack");
  EXPECT_FALSE(pictures.empty());
  EXPECT_EQ(pictures, FileNames(dir_ / "first"));

  // A value that is not a time is refused as a bad setting, with status 2 and the variable's name
  // in the message, rather than quietly falling back to the real clock.
  SetChildEnvironment("CORVANE_FIXED_TIME", "tomorrow");
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err), 2);
  EXPECT_NE(err.find("CORVANE_FIXED_TIME"), std::string::npos) << err;
}

// Compares a package made with an options file that lacks the newer sections against one made
// after those sections were added with nothing switched on. The clock is fixed so that time cannot
// cause a difference between the two.
TEST_F(CopyCommandTest, ListingRulesAtRestLeaveAnOldOptionsFilesPackageAsItWas) {
  StartSandbox();
  WriteList(6);
  SetChildEnvironment("CORVANE_FIXED_TIME", "1797235200000");
  const fs::path options = dir_ / "home" / "options" / "options.ini";
  ASSERT_TRUE(
      WriteFileWhole(options, Utf8ToGbk("[PR_INFO]\r\np_type=真\r\nprice=120\r\n"
                                        "price_num=1\r\n[REPLACE]\r\n1=韩版\r\nto1=韩式\r\n")));
  std::string err;
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  fs::rename(dir_ / "pack.csv", dir_ / "first.csv");
  fs::remove_all(dir_ / "pack");

  // The new sections present but saying nothing, and a word list of comments only.
  const std::optional<std::string> old_file = ReadWholeFile(options);
  ASSERT_TRUE(old_file);
  ASSERT_TRUE(WriteFileWhole(
      options,
      *old_file + "[PRICE_RULES]\r\ncount=0\r\n[TITLE]\r\nshorten=" + Utf8ToGbk("假") + "\r\n"));
  ASSERT_TRUE(WriteFileWhole(WordListPath(options), "# 还没有规则\n\n"));
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  const std::optional<std::string> first = ReadWholeFile(dir_ / "first.csv");
  const std::optional<std::string> second = ReadWholeFile(dir_ / "pack.csv");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(testing_support::RowsInAnyOrder(*second), testing_support::RowsInAnyOrder(*first));
  // Shows that the old file's replacement pair really took effect. Without this check the two
  // packages could be equal simply because neither run had read the options.
  EXPECT_NE(GbkToUtf8(*first).find("韩式"), std::string::npos);
}

TEST_F(CopyCommandTest, FailingKeysAreRotatedUntilOneAnswers) {
  SandboxOptions options;
  const auto credentials = sandbox::MakeCredentials(11, options.credential_count);
  // The limited keys are picked from credentials computed with seed 11, the one StartSandbox uses.
  // With another seed they would match none of the keys being served, and nothing would fail.
  options.limited_keys = {credentials[0].app_key, credentials[1].app_key};
  StartSandbox(options);
  WriteList(4);
  std::string err;
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  // The retry message proves that a limited key was in fact tried. The four rows below could also
  // come from a run that happened to start with a working key.
  EXPECT_NE(err.find("个宝贝下载失败！正在重试！"), std::string::npos);
  EXPECT_EQ(PackageRows(3).size(), 4u);
}

// With each key limited no item can be fetched. The run must then end with status 3, hand the
// whole list back through --remaining, and leave a package from an earlier run byte for byte as it
// was.
TEST_F(CopyCommandTest, WhenEveryKeyFailsNothingIsCopiedAndEveryEntryRemains) {
  SandboxOptions options;
  for (const auto& credential : sandbox::MakeCredentials(11, options.credential_count)) {
    options.limited_keys.insert(credential.app_key);
  }
  StartSandbox(options);
  WriteList(3);
  // An entry without an address must come back from --remaining as the same entry.
  std::vector<ItemRow> entries = ParseListFile(ReadWholeFile(dir_ / "list.txt").value_or(""));
  ASSERT_EQ(entries.size(), 3u);
  entries[1][kAddressColumn] = "";
  ASSERT_TRUE(WriteListFile(dir_ / "list.txt", entries));
  // A run that copies nothing leaves an existing package alone.
  ASSERT_TRUE(WriteFileWhole(dir_ / "pack.csv", "earlier package"));
  std::string err, out;
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err, &out), 3) << err;
  EXPECT_NE(err.find("####################请联系工具开始页下方的在线客服！"), std::string::npos);
  EXPECT_NE(out.find("下载失败： 3"), std::string::npos);
  EXPECT_NE(out.find("没有复制到任何宝贝，已有的数据包未改动：" + (dir_ / "pack.csv").string()),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadWholeFile(dir_ / "pack.csv"), "earlier package");
  const std::optional<std::string> remaining = ReadWholeFile(dir_ / "remaining.txt");
  ASSERT_TRUE(remaining.has_value());
  // Whole rows are compared, not just item numbers, so names, addresses and the entry with its
  // address emptied all have to return unchanged and in the same order.
  EXPECT_EQ(ParseListFile(*remaining), entries);
}

TEST_F(CopyCommandTest, ThousandEntriesAreCopiedAndOneMoreIsRefused) {
  SandboxOptions options;
  // Small pictures keep the transfer for a thousand items short. The size has no bearing on the
  // limit being tested.
  options.picture_bytes = 2048;
  StartSandbox(options);
  WriteList(1000);
  std::string err;
  // A failing run over a thousand items can print a great deal, so at most the last 2000
  // characters of its error stream go into the test's message.
  ASSERT_EQ(Run({"--desc-pictures", "none"}, &err), 0)
      << err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
  EXPECT_EQ(PackageRows(3).size(), 1000u);

  WriteList(1001);
  // The package from the first run has to go, or the check that the refused run wrote none would
  // find the old one.
  fs::remove(dir_ / "pack.csv");
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err), 1);
  EXPECT_NE(err.find("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
}

// Answers are broken in several ways at once. Which entries fail is not fixed, so the test does
// not predict a result; it checks that each entry ends up in exactly one place, either the package
// or the remaining list.
TEST_F(CopyCommandTest, FaultsNeverLoseOrDuplicateAnEntry) {
  SandboxOptions options;
  options.faults.reset_share = 0.08;
  options.faults.error500_share = 0.08;
  options.faults.truncate_share = 0.08;
  options.faults.malformed_share = 0.08;
  options.faults.stall_share = 0.02;
  options.faults.stall_seconds = 2;
  options.faults.spare_credentials = true;
  options.picture_bytes = 2048;
  StartSandbox(options);
  const std::vector<std::string> ids = WriteList(60);
  std::string err;
  const int status = Run({"--desc-pictures", "all"}, &err);
  // Both endings are correct here: 0 when retries overcame all the faults, 3 when some entries
  // were left over. The last check ties the status to the remaining list.
  ASSERT_TRUE(status == 0 || status == 3) << status << err;
  std::multiset<std::string> copied;
  for (const auto& row : PackageRows(3)) {
    ASSERT_EQ(row.size(), 48u);
    copied.insert(row[36]);
  }
  // A multiset keeps repeats, so an entry copied twice, or listed twice as remaining, makes this
  // collection differ from the ids. A plain set would hide it.
  std::multiset<std::string> all(copied.begin(), copied.end());
  for (const std::string& id : RemainingIds()) {
    EXPECT_EQ(copied.count(id), 0u) << id << " is both copied and remaining";
    all.insert(id);
  }
  EXPECT_EQ(all, std::multiset<std::string>(ids.begin(), ids.end()));
  EXPECT_EQ(status == 0, RemainingIds().empty());
}

// One interrupt asks for an orderly end: finished rows are written, the rest go to the remaining
// list, status 3. A second interrupt gives up the package altogether with status 1.
TEST_F(CopyCommandTest, FirstInterruptWritesTheFinishedRowsSecondWritesNothing) {
  SandboxOptions options;
  options.faults.latency_ms = 300;
  options.faults.spare_credentials = true;
  options.picture_bytes = 2048;
  StartSandbox(options);
  const std::vector<std::string> ids = WriteList(40);
  for (int interrupts : {1, 2}) {
    SCOPED_TRACE(interrupts);
    // Results of the first pass are removed, since the second pass expects that no package exists
    // at its end.
    fs::remove(dir_ / "pack.csv");
    fs::remove(dir_ / "remaining.txt");
    std::vector<std::string> args = BaseArgs();
    args.insert(args.end(), {"--desc-pictures", "none"});
    ChildProcess child(CORVANE_CLI_PATH, args);
    // Wait until a few items are done.
    for (int i = 0; i < 300; ++i) {
      const std::string so_far = child.ErrorSoFar();
      // Counts the completion lines from the start of the stream on each poll. Moving at forward
      // by one after a match is what keeps the search from finding the same line for ever.
      size_t done = 0, at = 0;
      while ((at = so_far.find("个宝贝 下载完成！", at)) != std::string::npos) ++done, ++at;
      if (done >= 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    child.Signal(InterruptSignal());
    if (interrupts == 2) {
      // Standard signals do not queue: let the first be taken before the second is sent.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      child.Signal(InterruptSignal());
    }
    const int status = child.Wait();
    if (interrupts == 1) {
      EXPECT_EQ(status, 3) << child.err();
      const auto rows = PackageRows(3);
      // Three items were seen finished before the signal, so at least three rows must be written.
      // Fewer rows than list entries shows that the signal stopped the job, and the sum in the
      // last check shows that no entry was lost on the way.
      EXPECT_GE(rows.size(), 3u);
      EXPECT_LT(rows.size(), ids.size());
      EXPECT_EQ(rows.size() + RemainingIds().size(), ids.size());
    } else {
      EXPECT_EQ(status, 1) << child.err();
      EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
    }
  }
}

// The request targets (path and query) of every picture an item refers to: main and property
// pictures and the addresses inside both descriptions.
std::set<std::string> PictureTargets(const sandbox::GeneratedItem& item) {
  std::vector<std::string> urls = item.item_imgs;
  for (const auto& prop : item.prop_imgs) urls.push_back(prop.url);
  for (const std::string* text : {&item.desc, &item.wireless_desc}) {
    for (size_t at = text->find("http://"); at != std::string::npos;
         at = text->find("http://", at + 1)) {
      // An address in the page ends at a quote, a space, "<" or "&". When none follows, end is
      // npos, and passing it on as the length takes the rest of the text.
      const size_t end = text->find_first_of("\"'<& ", at);
      std::string url = text->substr(at, end == std::string::npos ? end : end - at);
      // "&amp;" in the page is fetched as "&".
      size_t more = end;
      while (more != std::string::npos && text->compare(more, 5, "&amp;") == 0) {
        const size_t next = text->find_first_of("\"'<& ", more + 5);
        url += "&" + text->substr(more + 5, next == std::string::npos ? next : next - more - 5);
        more = next;
      }
      urls.push_back(url);
    }
  }
  // The host is dropped because requests are counted by target. A set also merges a picture that
  // is used both as a main picture and inside a description, so it is looked up once.
  std::set<std::string> targets;
  for (const std::string& url : urls) {
    const size_t path = url.find('/', 7);
    if (path != std::string::npos) targets.insert(url.substr(path));
  }
  return targets;
}

// The journal must record an item only when its pictures are done, and a resumed run must trust
// that record. The test shows it by counting picture requests: for a journaled item the counts
// must never rise again.
TEST_F(CopyCommandTest, AKilledJobResumesWithoutLosingOrRepeatingAnEntry) {
  SandboxOptions options;
  options.faults.latency_ms = 40;
  options.faults.spare_credentials = true;
  options.picture_bytes = 2048;
  StartSandbox(options);
  const std::vector<std::string> ids = WriteList(30);
  const std::string journal = (dir_ / "pack.csv.journal").string();
  // Pictures are served under two host names. Their counts are added together per target, so a
  // repeated fetch is noticed whichever host it goes to.
  const auto served = [this] {
    std::map<std::string, int> all = sandbox_->ServedTargets("img.localhost");
    for (const auto& [target, count] : sandbox_->ServedTargets("taobao-img.localhost")) {
      all[target] += count;
    }
    return all;
  };

  // Killed three times at growing points, each run continuing the last one.
  std::map<std::string, std::map<std::string, int>> fetched_when_journaled;
  for (const size_t kill_at : {2u, 9u, 17u}) {
    SCOPED_TRACE(kill_at);
    std::vector<std::string> args = BaseArgs();
    args.push_back("--resume");
    ChildProcess child(CORVANE_CLI_PATH, args);
    size_t journaled = 0;
    // Polls for up to 600 * 20 ms = 12 seconds. The journal is read while the child is still
    // writing it, and a journal that does not exist yet counts as zero records.
    for (int i = 0; i < 600 && journaled < kill_at; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto contents = JobJournal::Read(journal);
      journaled = contents ? contents->records.size() : 0;
    }
    child.Kill();
    EXPECT_EQ(child.Wait(), kKilledStatus);
    EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
    // The journal is read again after the child is dead, since records may have been added between
    // the last poll and the kill. The request counts are taken after that, when no child is left
    // to ask for more.
    const auto contents = JobJournal::Read(journal);
    ASSERT_TRUE(contents.has_value());
    ASSERT_GE(contents->records.size(), kill_at);
    const std::map<std::string, int> now = served();
    for (const JournalRecord& record : contents->records) {
      // The first count is kept. Taking it again after a later kill would add any repeated
      // requests to the baseline and hide exactly what the test looks for.
      if (fetched_when_journaled.count(record.item_id)) continue;
      for (const std::string& target : PictureTargets(sandbox_->Item(record.item_id))) {
        fetched_when_journaled[record.item_id][target] = now.count(target) ? now.at(target) : 0;
      }
    }
  }

  std::vector<std::string> args = BaseArgs();
  args.push_back("--resume");
  ChildProcess child(CORVANE_CLI_PATH, args);
  EXPECT_EQ(child.Wait(), 0) << child.err();
  EXPECT_FALSE(fs::exists(journal));

  // Every entry is in the package exactly once, and nothing remains.
  std::map<std::string, int> in_package;
  for (const auto& row : PackageRows(3)) ++in_package[row.at(36)];
  // Looking up a missing id creates it with the count 0, which fails this check. The size check
  // that follows then rules out rows for items that were never in the list.
  for (const std::string& id : ids) EXPECT_EQ(in_package[id], 1) << id;
  EXPECT_EQ(in_package.size(), ids.size());
  EXPECT_TRUE(RemainingIds().empty());
  // No picture of a journaled row was fetched again by a later run.
  const std::map<std::string, int> after = served();
  // The last kill waited for 17 journal records, so at least that many items have to be covered by
  // the comparison below.
  ASSERT_GE(fetched_when_journaled.size(), 17u);
  for (const auto& [id, targets] : fetched_when_journaled) {
    int fetched = 0;
    for (const auto& [target, count] : targets) {
      fetched += count;
      EXPECT_EQ(after.count(target) ? after.at(target) : 0, count) << id << " " << target;
    }
    // Guards against an empty proof: if the computed targets did not match how the simulator
    // counts requests, both sides would be 0 and the equality above would hold without meaning
    // anything.
    EXPECT_GE(fetched, 1) << "the pictures of " << id << " were found among the requests";
  }
}

TEST_F(CopyCommandTest, AKilledJobIsFoundWithItsRemainingEntriesAndResumedFromThem) {
  SandboxOptions options;
  options.faults.latency_ms = 40;
  options.faults.spare_credentials = true;
  StartSandbox(options);
  const std::vector<std::string> ids = WriteList(20);
  const std::string journal = (dir_ / "pack.csv.journal").string();
  {
    ChildProcess child(CORVANE_CLI_PATH, BaseArgs());
    size_t journaled = 0;
    for (int i = 0; i < 600 && journaled < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const auto contents = JobJournal::Read(journal);
      journaled = contents ? contents->records.size() : 0;
    }
    child.Kill();
    EXPECT_EQ(child.Wait(), kKilledStatus);
  }
  // The list file is gone too: everything needed comes from the journal.
  fs::remove(dir_ / "list.txt");
  // The search gets just the folder. It has to tie the journal back to its package path and
  // separate finished entries from remaining ones without the list file.
  const std::vector<UnfinishedJob> found = FindUnfinishedJobs(dir_);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].package_path, (dir_ / "pack.csv").string());
  EXPECT_TRUE(found[0].entries_recorded);
  const auto contents = JobJournal::Read(journal);
  ASSERT_TRUE(contents.has_value());
  std::multiset<std::string> expected_remaining(ids.begin(), ids.end());
  for (const JournalRecord& record : contents->records) {
    // Erasing through find removes one copy; erasing by value would remove all equal ones. It
    // relies on each journaled number being in the list and journaled once, as find must not
    // return the end.
    expected_remaining.erase(expected_remaining.find(record.item_id));
  }
  std::multiset<std::string> remaining;
  for (const ItemRow& row : found[0].remaining) remaining.insert(row[kIdColumn]);
  EXPECT_EQ(found[0].finished_count, static_cast<int>(contents->records.size()));
  EXPECT_GE(found[0].finished_count, 5);
  EXPECT_EQ(remaining, expected_remaining);

  ItemList list;
  // All 20 entries come back, the finished ones included, not just those still to do. The resumed
  // run gets the full list again and uses the journal to skip what is already done.
  EXPECT_EQ(RestoreJobEntries(found[0], &list), 20);
  ASSERT_TRUE(WriteListFile(dir_ / "list.txt", list.Rows()));
  std::vector<std::string> args = BaseArgs();
  args.push_back("--resume");
  ChildProcess child(CORVANE_CLI_PATH, args);
  EXPECT_EQ(child.Wait(), 0) << child.err();
  std::map<std::string, int> in_package;
  for (const auto& row : PackageRows(3)) ++in_package[row.at(36)];
  for (const std::string& id : ids) EXPECT_EQ(in_package[id], 1) << id;
  EXPECT_EQ(in_package.size(), ids.size());
  // A completed job has to disappear from the search, or it would be offered for resuming again.
  EXPECT_TRUE(FindUnfinishedJobs(dir_).empty());
}

// Status 2 stands for arguments or input that cannot be used, status 1 for a run that could not
// start for another reason. The first run here gets its full arguments and fails because the
// credential service has no usable answer.
TEST_F(CopyCommandTest, BadStartsExitWithTheirStatusAndMessage) {
  SandboxOptions options;
  options.credential_answer = sandbox::CredentialAnswer::kNone;
  StartSandbox(options);
  WriteList(2);
  std::string err;
  EXPECT_EQ(Run({}, &err), 1);
  EXPECT_NE(err.find("预定信息 加载失败，请重新启动--原因：凭据服务的回答"), std::string::npos)
      << err;

  // These cases do not use BaseArgs, so most faults are shown next to others, and the expected
  // message also fixes which check comes first. The cases with --list x, for instance, must
  // complain about the flag's value and not about the list file.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } kCases[] = {
      {{"copy", "--list", (dir_ / "list.txt").string()}, 2, "--out"},
      {{"copy", "--list", (dir_ / "none.txt").string(), "--out", (dir_ / "p.csv").string()},
       2,
       "none.txt"},
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / ".csv").string()},
       2,
       "请检查文件名是否正确！"},
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / "no" / "p.csv").string(),
        "--home", (dir_ / "home").string()},
       1,
       "no"},
      {{"copy", "--list", "x", "--out", "y", "--layout", "6"}, 2, "--layout"},
      {{"copy", "--list", "x", "--out", "y", "--price-percent", "abc"}, 2, "--price-percent"},
      {{"copy", "--list", "x", "--out", "y", "--stock", "abc"}, 2, "--stock"},
      // No service in the options file and none on the command line: the run says what is
      // missing instead of failing to fetch from nowhere.
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / "p.csv").string(),
        "--home", (dir_ / "home").string()},
       1,
       "尚未设置服务地址：" + (dir_ / "home" / "options" / "options.ini").string()},
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / "p.csv").string(),
        "--home", (dir_ / "nohome").string()},
       1,
       "主目录不存在"},
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / "p.csv").string(),
        "--home", (dir_ / "folderhome").string()},
       1,
       "配置文件无法使用"},
      {{"copy", "--list", (dir_ / "list.txt").string(), "--out", (dir_ / "folder.csv").string(),
        "--home", (dir_ / "home").string()},
       1,
       "保存路径是一个文件夹：" + (dir_ / "folder.csv").string()},
  };
  // This makes a folder with the name of the options file, so that reading it as a file fails.
  // Both folders are made after the table but before the first case runs.
  fs::create_directories(dir_ / "folderhome" / "options" / "options.ini");
  // This case gives no service addresses either. Expecting the message about the folder means the
  // package path is checked before the missing services are reported.
  fs::create_directories(dir_ / "folder.csv");
  for (const auto& c : kCases) {
    ChildProcess child(CORVANE_CLI_PATH, c.args);
    EXPECT_EQ(child.Wait(), c.status) << child.err();
    EXPECT_NE(child.err().find(c.message), std::string::npos) << child.err();
  }
}

// An options file with "价格调整" or "库存统一为" ticked and no usable number beside it is bad
// settings: exit 2 naming the box, nothing fetched or written. A flag that gives the number
// makes the same file usable.
TEST_F(CopyCommandTest, AnOptionsFileWithATickedBoxAndNoNumberIsRefused) {
  StartSandbox();
  WriteList(1);
  const struct {
    const char* options;
    const char* line;
    std::vector<std::string> mending_flags;
  } kCases[] = {
      {"[PR_INFO]\np_type=真\nprice=\n",
       "“价格调整”已勾选，但百分比没有填写",
       {"--price-percent", "120"}},
      {"[PR_INFO]\np_type=真\nprice=abc\n",
       "“价格调整”已勾选，但百分比“abc”不是大于0、不超过10000的数字",
       {"--price-percent", "120"}},
      {"[PR_INFO]\nn_type=真\nnum=\n", "“库存统一为”已勾选，但库存数量没有填写", {"--stock", "5"}},
  };
  const fs::path options = dir_ / "home" / "options" / "options.ini";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    // The file is replaced whole for each case, so nothing stored by the runs of the case before
    // it carries over.
    ASSERT_TRUE(ReplaceFileAtomically(options, Utf8ToGbk(c.options)));
    std::string err;
    EXPECT_EQ(Run({}, &err), 2);
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_NE(err.find(options.string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
    // Not even the lock file may exist, which shows that the settings are refused before the run
    // claims the package.
    EXPECT_FALSE(fs::exists(dir_ / "pack.csv.lock"));
    EXPECT_EQ(Run(c.mending_flags, &err), 0) << err;
    // The next case checks that a refused run leaves no package, so the one just made has to be
    // removed.
    fs::remove(dir_ / "pack.csv");
  }
}

// Bad lines do not stop the run: the good ones are copied, each bad one is reported by its line
// number, and the status becomes 3 although no copy failed.
TEST_F(CopyCommandTest, UnusableListLinesAreReportedAndMakeTheStatusThree) {
  StartSandbox();
  const std::vector<std::string> ids = WriteList(2);
  std::string list = *ReadWholeFile(dir_ / "list.txt");
  // Line 3: three fields; 4: no item number; 5: bytes that are no text; 6: a UTF-8 name whose
  // last character would swallow a "|" if it were read as GBK.
  list += "\r\nthree||fields||only\r\nname||||1||http://x.localhost/\r\n\xFF\xFF\xFF\r\n";
  // Adding a 7 to an existing number gives a new one that is not in the list: 5210000000 becomes
  // 52100000007. The line is usable and brings the expected rows to three.
  list += "连衣裙||" + ids[0] + "7||1||http://" + Host("item") + "/item.htm?id=" + ids[0] + "7";
  ASSERT_TRUE(WriteFileWhole(dir_ / "list.txt", list));
  std::string err, out;
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err, &out), 3) << err;
  for (const char* line : {"第 3 行无法使用", "第 4 行无法使用：宝贝ID为空", "第 5 行无法使用"}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  }
  EXPECT_EQ(err.find("第 6 行"), std::string::npos) << err;
  EXPECT_NE(out.find("列表无法使用的行： 3"), std::string::npos) << out;
  const auto rows = PackageRows(3);
  ASSERT_EQ(rows.size(), 3u);
  // Unusable lines are not entries, so they are reported but not handed back in the remaining
  // list.
  EXPECT_TRUE(RemainingIds().empty());

  // Nothing usable at all: no package, no credential request needed, status 3.
  std::string noise;
  // Fills 100 KiB with scattered bytes. The unsigned multiplication wraps around by definition, so
  // the same noise is made on each run and a failure can be repeated.
  for (int i = 0; i < 100 * 1024; ++i) noise += static_cast<char>((i * 2654435761u) >> 13);
  ASSERT_TRUE(WriteFileWhole(dir_ / "list.txt", noise));
  fs::remove(dir_ / "pack.csv");
  EXPECT_EQ(Run({}, &err), 3);
  EXPECT_NE(err.find("行无法使用"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
}

TEST_F(CopyCommandTest, AnEndlessListIsRefusedWithoutExhaustingMemory) {
  StartSandbox();
  std::vector<std::string> args = BaseArgs();
  // The device delivers zero bytes without end, so reading until the end of the file would never
  // finish. The list has to be refused once a limit on its size is passed.
  args[2] = "/dev/zero";
  ChildProcess child(CORVANE_CLI_PATH, args);
  EXPECT_EQ(child.Wait(), 2) << child.err();
  EXPECT_NE(child.err().find("宝贝列表文件太大"), std::string::npos) << child.err();
  EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
}

// A failed side write must not cost any row. In both cases the package holds its two items and no
// download counts as failed, but the blocked path is named and the status is 3.
TEST_F(CopyCommandTest, FailedPictureOrJournalWritesMakeTheStatusThree) {
  StartSandbox();
  WriteList(2);
  const fs::path journal = dir_ / "pack.csv.journal";
  struct Case {
    fs::path blocked;  // where the run must write
    bool folder;       // a folder stands there, else a file
    std::vector<std::string> summary;
  } cases[] = {
      // A file where the picture folder belongs: every picture write fails.
      {dir_ / "pack", false, {"图片写入失败： "}},
      // A folder where the journal belongs: it can be neither started (one failure), nor added
      // to (two rows), nor removed.
      {journal, true, {"任务记录写入失败： 3\n", "任务记录无法删除：" + journal.string() + "："}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked.string());
    if (c.folder) {
      // The folder is given something inside because an empty folder could be removed like a file.
      // Being filled, it also blocks the journal's removal at the end, which the second case
      // expects to see reported.
      fs::create_directories(c.blocked / "in the way");
    } else {
      ASSERT_TRUE(WriteFileWhole(c.blocked, "in the way"));
    }
    std::string err, out;
    EXPECT_EQ(Run({"--desc-pictures", "none"}, &err, &out), 3) << err;
    EXPECT_NE(err.find(c.blocked.string()), std::string::npos) << err;
    for (const std::string& line : c.summary) {
      EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    EXPECT_NE(out.find("下载失败： 0"), std::string::npos) << out;
    EXPECT_EQ(PackageRows(3).size(), 2u);
    // The obstacle goes first, then the pictures and the package, so that the next case meets its
    // own obstacle only.
    fs::remove_all(c.blocked);
    fs::remove_all(dir_ / "pack");
    fs::remove(dir_ / "pack.csv");
  }
}

TEST_F(CopyCommandTest, AnUnwrittenPackageIsNamedInTheSummary) {
  SandboxOptions options;
  options.faults.latency_ms = 300;
  options.faults.spare_credentials = true;
  StartSandbox(options);
  WriteList(3);
  std::vector<std::string> args = BaseArgs();
  args.insert(args.end(), {"--desc-pictures", "none"});
  ChildProcess child(CORVANE_CLI_PATH, args);
  // Waits up to 300 * 20 ms = 6 seconds for a line that shows the job has begun. The folder must
  // not be there earlier: a folder at the package path is refused at the start, with a different
  // message.
  for (int i = 0; i < 300 && child.ErrorSoFar().find("去除空ID宝贝") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A folder takes the package's place while the job runs.
  fs::create_directories(dir_ / "pack.csv" / "x");
  EXPECT_EQ(child.Wait(), 1) << child.err();
  EXPECT_NE(child.out().find("数据包未写入：" + (dir_ / "pack.csv").string()), std::string::npos)
      << child.out();
}

// Before copying begins there is nothing worth saving, so one signal ends the run at once. No
// journal or remaining list may appear, and the earlier package has to stay as it was.
TEST_F(CopyCommandTest, SignalsBeforeTheJobEndTheRunAtOnceWritingNothing) {
  SandboxOptions options;
  // The credential request takes a minute, unless the run is ended.
  options.faults.latency_ms = 60000;
  StartSandbox(options);
  WriteList(2);
  ASSERT_TRUE(WriteFileWhole(dir_ / "pack.csv", "earlier package"));
  for (int signal_number : StopSignals()) {
    SCOPED_TRACE(signal_number);
    // The simulator's count keeps growing over the passes of this loop, so each pass notes the
    // value before its own child starts and waits for it to change.
    const int asked = sandbox_->ServedCount("cred.localhost");
    ChildProcess child(CORVANE_CLI_PATH, BaseArgs());
    // Until the child waits for its credentials.
    for (int i = 0; i < 500 && sandbox_->ServedCount("cred.localhost") == asked; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child.Signal(signal_number);
    // This follows the shell convention for a process ended by a signal: an interrupt, number 2,
    // gives 130.
    EXPECT_EQ(child.Wait(), 128 + signal_number);
    EXPECT_NE(child.err().find("已中止：复制开始之前收到信号"), std::string::npos) << child.err();
    EXPECT_EQ(ReadWholeFile(dir_ / "pack.csv"), "earlier package");
    EXPECT_FALSE(fs::exists(JobJournal::PathFor((dir_ / "pack.csv").string())));
    EXPECT_FALSE(fs::exists(dir_ / "remaining.txt"));
  }
}

TEST_F(CopyCommandTest, InterruptWhileReadingTheListFromStandardInputEndsTheRun) {
  StartSandbox();
  WriteList(4);
  const std::string list = *ReadWholeFile(dir_ / "list.txt");
  std::vector<std::string> args = BaseArgs();
  args[2] = "-";
  ChildOptions child_options;
  // The input stays open after the first half of the list. If it were closed, the child would see
  // the end of its input and go on with a cut list instead of waiting.
  child_options.keep_input_open = true;
  ChildProcess child(CORVANE_CLI_PATH, args, list.substr(0, list.size() / 2), child_options);
  // Until the child waits in read(0, ...) for the rest of its list.
  const fs::path syscall = "/proc/" + std::to_string(child.pid()) + "/syscall";
  for (int i = 0; i < 500; ++i) {
    // Linux shows the system call a process is blocked in as its number followed by its arguments
    // in hex. On x86-64, "0 0x0 " is read on descriptor 0, standard input. If this never shows,
    // the signal is sent after 500 * 20 ms = 10 seconds.
    if (ReadWholeFile(syscall).value_or("").starts_with("0 0x0 ")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  child.Signal(InterruptSignal());
  EXPECT_EQ(child.Wait(), 128 + InterruptSignal()) << child.err();
  EXPECT_NE(child.err().find("已中止"), std::string::npos) << child.err();
  EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "remaining.txt"));
}

TEST_F(CopyCommandTest, AClosedOutputOrErrorStreamLosesNoRow) {
  StartSandbox();
  WriteList(3);
  for (const bool close_output : {true, false}) {
    SCOPED_TRACE(close_output);
    fs::remove(dir_ / "pack.csv");
    std::vector<std::string> args = BaseArgs();
    args.insert(args.end(), {"--desc-pictures", "none"});
    ChildOptions child_options;
    // Exactly one of the two streams is closed in each pass. Messages that cannot be printed must
    // not change the status or stop the files from being written.
    child_options.close_output = close_output;
    child_options.close_error = !close_output;
    ChildProcess child(CORVANE_CLI_PATH, args, "", child_options);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(PackageRows(3).size(), 3u);
    EXPECT_TRUE(fs::exists(dir_ / "remaining.txt"));
  }
}

TEST_F(CopyCommandTest, CollidingPathsAreRefused) {
  StartSandbox();
  WriteList(2);
  const std::string list = *ReadWholeFile(dir_ / "list.txt");
  const std::string out = (dir_ / "pack.csv").string();
  for (const char* flag : {"--list", "--remaining"}) {
    SCOPED_TRACE(flag);
    // The package path holds a valid list, so the refusal cannot come from an unreadable list. It
    // also means that a run which went ahead would destroy its own input, which the last check of
    // this loop would reveal.
    ASSERT_TRUE(WriteFileWhole(dir_ / "pack.csv", list));
    std::vector<std::string> args = BaseArgs();
    // The added "." makes the path differ as text while naming the same file, so comparing the
    // strings alone would not find the collision. The flag is appended and replaces the value
    // given in BaseArgs.
    args.insert(args.end(), {flag, (dir_ / "." / "pack.csv").string()});
    ChildProcess child(CORVANE_CLI_PATH, args);
    EXPECT_EQ(child.Wait(), 2) << child.err();
    EXPECT_NE(child.err().find(flag), std::string::npos) << child.err();
    EXPECT_EQ(ReadWholeFile(dir_ / "pack.csv"), list);
  }
  fs::remove(dir_ / "pack.csv");

  // Another run holds the package's lock.
  const std::string lock_path = out + ".lock";
  FileLock::Failure failure{};
  std::string reason;
  // This process holds the lock while the child runs, just as a second copy job would. Once it is
  // released, the same command has to succeed, which shows that the lock alone was the reason for
  // the refusal.
  std::optional<FileLock> lock = FileLock::TryLock(lock_path, &failure, &reason);
  ASSERT_TRUE(lock.has_value()) << reason;
  std::string err;
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err), 1);
  EXPECT_NE(err.find("另一个任务正在生成同一个数据包：" + out), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "pack.csv"));
  lock.reset();
  EXPECT_EQ(Run({"--desc-pictures", "none"}, &err), 0) << err;
  EXPECT_EQ(PackageRows(3).size(), 2u);
}

TEST_F(CopyCommandTest, ListFromStandardInput) {
  StartSandbox();
  const std::vector<std::string> ids = WriteList(2);
  std::vector<std::string> args = BaseArgs();
  // A "-" in place of the list path makes the CLI read its standard input, which the child gets as
  // the third argument of ChildProcess.
  args[2] = "-";
  args.insert(args.end(), {"--desc-pictures", "none"});
  ChildProcess child(CORVANE_CLI_PATH, args, *ReadWholeFile(dir_ / "list.txt"));
  EXPECT_EQ(child.Wait(), 0) << child.err();
  EXPECT_EQ(PackageRows(3).size(), 2u);
}

// HTML text as a browser reads it: numeric character references, "&quot;" and "&amp;".
std::string UnescapeHtml(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size();) {
    if (html.compare(i, 2, "&#") == 0) {
      const size_t end = html.find(';', i);
      const uint32_t cp = static_cast<uint32_t>(std::stoul(html.substr(i + 2, end - i - 2)));
      // Writes the code point as UTF-8 in one to four bytes. For 174, the first byte is 0xC0 | 2 =
      // 0xC2 and the second 0x80 | 0x2E = 0xAE. For 128512 the last branch gives F0 9F 98 80, one
      // of the sequences the next test looks for.
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
      i = end + 1;
    } else if (html.compare(i, 6, "&quot;") == 0) {
      out += '"';
      i += 6;
    } else if (html.compare(i, 5, "&amp;") == 0) {
      out += '&';
      i += 5;
    } else {
      out += html[i++];
    }
  }
  return out;
}

// Eleven items, each awkward in its own way, go through one run. Five have answers that hold no
// item and must be reported; the other six must be in the package with their text and pictures
// intact, or with a log line for what was lost.
TEST_F(CopyCommandTest, ThePackageHoldsWhatTheSellerSawOrSaysWhatItLost) {
  SandboxOptions options;
  options.hostile_items = true;
  StartSandbox(options);
  // One item of each kind today's marketplace sends (the number's last two digits).
  const std::map<std::string, sandbox::HostileTrait> traits = {
      {"5210000101", sandbox::HostileTrait::kNonGbkTexts},
      {"5210000102", sandbox::HostileTrait::kSchemePictures},
      {"5210000103", sandbox::HostileTrait::kSharedPrefixPictures},
      {"5210000104", sandbox::HostileTrait::kMissingPictures},
      {"5210000105", sandbox::HostileTrait::kHtmlPictures},
      {"5210000106", sandbox::HostileTrait::kErrorAnswer},
      {"5210000107", sandbox::HostileTrait::kEmptyAnswer},
      {"5210000108", sandbox::HostileTrait::kCutAnswer},
      {"5210000109", sandbox::HostileTrait::kSingleQuotedDeclaration},
      {"5210000110", sandbox::HostileTrait::kHtmlAnswer},
      {"5210000111", sandbox::HostileTrait::kNoTitle},
  };
  std::vector<ItemRow> entries;
  // The map is walked in order of its keys, so an item's place in the list follows its number.
  // 5210000106 is the sixth entry, which is why the log is expected to name the sixth item, and
  // the first one is the item with texts outside GBK.
  for (const auto& [id, trait] : traits) {
    // Checks that the simulator still gives these numbers the same traits. If its numbering
    // changed, the later checks would be looking at the wrong items.
    ASSERT_EQ(sandbox::HostileTraitOf(id), trait) << id;
    entries.push_back({"宝贝" + id, "", "http://" + Host("item") + "/item.htm?id=" + id, id});
  }
  ASSERT_TRUE(WriteListFile(dir_ / "list.txt", entries));
  // The package folder's name holds characters GBK lacks, a no-break space and, where the
  // system allows one in a name, a double quote.
  std::string folder = "out\xC2\xAE\xC2\xA5\xC2\xA0x";
  if (kPathSeparator == '/') folder += "\"q";
  fs::create_directories(dir_ / PathFromUtf8(folder));
  const std::string package = PathToUtf8(dir_ / PathFromUtf8(folder) / "pack.csv");
  std::vector<std::string> args = BaseArgs();
  args[4] = package;  // --out
  for (const char* extra : {"--layout", "5", "--desc-pictures", "all", "--picture-failure", "keep",
                            "--log", "activity.log"}) {
    args.push_back(extra);
  }
  // The last argument pushed is the log's name, and it is replaced here by its full path. --log
  // therefore has to stay the last pair in the list above.
  args.back() = PathToUtf8(dir_ / "activity.log");
  ChildProcess child(CORVANE_CLI_PATH, args);
  const int status = child.Wait();
  const std::string out = child.out();
  const std::string log = ReadWholeFile(dir_ / "activity.log").value_or("");

  // Five answers hold no item; each says why in one line, and the summary and status agree.
  EXPECT_EQ(status, 3) << child.err();
  EXPECT_NE(out.find("成功下载： 6"), std::string::npos) << out;
  EXPECT_NE(out.find("下载失败： 5"), std::string::npos) << out;
  for (const char* reason : {"第6个宝贝 获取失败：", "该商品不存在或已被删除", "回答为空",
                             "回答不完整", "回答不是商品数据", "商品没有标题"}) {
    EXPECT_NE(log.find(reason), std::string::npos) << reason;
  }
  // Every picture that brought no picture is named with its reason and counted: the https
  // pictures (no HTTPS listener here), the two that answer 404 and the three HTML pages.
  const size_t shown = out.find("图片下载失败： ");
  ASSERT_NE(shown, std::string::npos) << out;
  // The number stands right after the label; stoi skips leading blanks and stops at the first
  // character that is not a digit.
  const int failed_pictures = std::stoi(out.substr(shown + std::string("图片下载失败： ").size()));
  EXPECT_GE(failed_pictures, 7);
  const std::regex picture_failure("(描述图片 [0-9]+/[0-9]+|张 [^ ]+) 下载失败：");
  // Counts the failure lines in the log and compares them with the summary. A picture that failed
  // without a line, or was logged twice, would make the two differ.
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), picture_failure),
                          std::sregex_iterator()),
            failed_pictures);
  EXPECT_NE(log.find("宝贝主图数据 下载失败：HTTP 404"), std::string::npos);
  EXPECT_NE(log.find("宝贝主图数据 下载失败：回答不是图片"), std::string::npos);
  EXPECT_NE(log.find("销售属性图片数据 下载失败：回答不是图片"), std::string::npos);
  EXPECT_NE(log.find("第1个宝贝 有"), std::string::npos);
  EXPECT_NE(log.find("个字符无法写入数据包（宝贝名称、"), std::string::npos) << log;

  const std::optional<std::string> bytes = ReadWholeFile(PathFromUtf8(package));
  ASSERT_TRUE(bytes.has_value());
  const auto rows = testing_support::ParseCsv(GbkToUtf8(*bytes));
  ASSERT_EQ(rows.size(), 3u + 6u);
  const std::vector<std::string>& names = rows[1];
  // Columns are found by the names in the second header line, so this test does not depend on
  // their positions. A name that is absent gives an index one past the last column, so each name
  // used here has to exist in the header.
  const auto column = [&](const char* name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::string picture_folder = PathToUtf8(dir_ / PathFromUtf8(folder) / "pack");
  const std::regex file_reference("file://(/?)([^\"]*)");
  const std::regex wireless_reference("<img>([^<]*)</img>");
  for (size_t r = 3; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    ASSERT_EQ(row.size(), names.size());
    const std::string& id = row[column("num_id")];
    SCOPED_TRACE(id);
    // A "?" is the usual mark of a character lost in the conversion to GBK. The two descriptions
    // are left out because their addresses can hold a real one.
    const sandbox::GeneratedItem item = sandbox_->Item(id);
    // No "?" the item did not have, in any column but the two descriptions' addresses.
    for (size_t c = 0; c < row.size(); ++c) {
      if (c == column("description") || c == column("wireless_desc")) continue;
      EXPECT_EQ(row[c].find('?'), std::string::npos) << names[c] << ": " << row[c];
    }
    const std::string& raw_desc = row[column("description")];
    const std::string& raw_wireless = row[column("wireless_desc")];
    const std::string desc = UnescapeHtml(raw_desc);
    // Every local reference names a file that holds a picture: the path is read from the HTML
    // the package holds, then decoded as a browser decodes it.
    std::vector<std::string> references;
    // The search runs over the escaped text on purpose. A quote inside the path is still an entity
    // there, so the first plain quote is the end of the attribute; after decoding, the path would
    // be cut at its own quote.
    for (auto m = std::sregex_iterator(raw_desc.begin(), raw_desc.end(), file_reference);
         m != std::sregex_iterator(); ++m) {
      const std::string path = (*m)[2].str();
      // "file://" + "/tmp/..." here, "file:///" + "C:\..." on Windows.
      const bool drive = path.size() > 1 && path[1] == ':';
      references.push_back(UnescapeHtml(drive ? path : (*m)[1].str() + path));
    }
    for (auto m =
             std::sregex_iterator(raw_wireless.begin(), raw_wireless.end(), wireless_reference);
         m != std::sregex_iterator(); ++m) {
      const std::string path = UnescapeHtml((*m)[1].str());
      // Pictures that failed keep their web address under --picture-failure keep, so an address
      // outside the picture folder is not an error here and is passed over.
      if (path.starts_with(picture_folder)) references.push_back(path);
    }
    for (const std::string& reference : references) {
      ASSERT_TRUE(reference.starts_with(picture_folder)) << reference;
      const std::optional<std::string> picture = ReadWholeFile(PathFromUtf8(reference));
      ASSERT_TRUE(picture.has_value()) << reference;
      EXPECT_TRUE(IsPicture(*picture)) << reference;
    }
    // Every picture of 新图片 is there and is a picture.
    const std::string& list = row[column("picture")];
    for (size_t at = 0; at < list.size();) {
      const size_t end = list.find("|;", at);
      // Here the name is read up to the first colon of the entry, not as a fixed number of
      // characters.
      const std::string name = list.substr(at, list.find(':', at) - at);
      const std::optional<std::string> tbi =
          ReadWholeFile(PathFromUtf8(picture_folder) / (name + ".tbi"));
      ASSERT_TRUE(tbi.has_value()) << name;
      EXPECT_TRUE(IsPicture(*tbi)) << name;
      at = end + 2;
    }
    switch (traits.at(id)) {
      case sandbox::HostileTrait::kNonGbkTexts:
        // The descriptions keep every character; the title lost them to spaces only.
        for (const char* kept :
             {"\xC2\xAE", "\xF0\x9F\x98\x80", "\xE2\x80\xA2", "\xC2\xBD", "\xEF\xBB\xBF"}) {
          EXPECT_NE(desc.find(kept), std::string::npos) << kept;
        }
        // The joined emoji keeps its joiners.
        EXPECT_NE(UnescapeHtml(raw_wireless)
                      .find("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                            "\xF0\x9F\x91\xA7"),
                  std::string::npos)
            << raw_wireless;
        break;
      case sandbox::HostileTrait::kSharedPrefixPictures: {
        // ".../pa.jpg_430x430q90.jpg", ".../pa.jpg", the longer again: each occurrence points at
        // its own picture, and no piece of either address is left behind.
        EXPECT_EQ(desc.find("pa.jpg"), std::string::npos) << desc;
        const std::string base = "/imgextra/i1/" + id + "/pa.jpg";
        const std::string shorter = sandbox::MakePicture(sandbox_->options().seed, base)->bytes;
        const std::string longer =
            sandbox::MakePicture(sandbox_->options().seed, base + "_430x430q90.jpg")->bytes;
        int shorter_refs = 0, longer_refs = 0;
        // Each comparison adds 1 when it is true. The three occurrences are longer, shorter,
        // longer, hence the expected 2 and 1. If the shorter address were replaced first, inside
        // the longer ones as well, all three would lead to the shorter picture.
        for (const std::string& reference : references) {
          const std::string held = ReadWholeFile(PathFromUtf8(reference)).value_or("");
          shorter_refs += held == shorter;
          longer_refs += held == longer;
        }
        EXPECT_EQ(shorter_refs, 1);
        EXPECT_EQ(longer_refs, 2);
        break;
      }
      case sandbox::HostileTrait::kMissingPictures:
      case sandbox::HostileTrait::kHtmlPictures: {
        // The failed main picture is not listed; the others are.
        size_t listed = 0;
        for (size_t at = list.find("|;"); at != std::string::npos; at = list.find("|;", at + 2)) {
          ++listed;
        }
        // One listed picture fails for the item with missing pictures and two for the one with
        // HTML pages, for which the log checks above expect both a main and a property picture.
        // Failures inside a description do not change this column.
        const size_t failed = traits.at(id) == sandbox::HostileTrait::kMissingPictures ? 1 : 2;
        EXPECT_EQ(listed, item.item_imgs.size() + item.prop_imgs.size() - failed) << list;
        break;
      }
      case sandbox::HostileTrait::kSingleQuotedDeclaration:
        // Read as UTF-8: the Chinese title arrives whole.
        EXPECT_EQ(row[column("title")].find("\xEF\xBF\xBD"), std::string::npos);
        EXPECT_NE(row[column("title")].find(item.title.substr(0, 6)), std::string::npos)
            << row[column("title")];
        break;
      // The remaining kinds that reach the package need nothing of their own; the checks made for
      // each row above already cover them.
      default:
        break;
    }
  }
}

}  // namespace
}  // namespace corvane
