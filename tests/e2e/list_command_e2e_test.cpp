// corvane-cli list against the simulated marketplace's shops, categories and item pages, and
// corvane-cli copy of what it collected. The sandbox runs in this process on a free port; the CLI
// runs as a child process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "child_process.h"
#include "collect/list_file.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_flags.h"
#include "sandbox/shop_pages.h"
#include "text/text_replace.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using sandbox::ListingEntry;

constexpr uint64_t kSeed = 23;
constexpr int kShopItems = 14;  // two listing pages per shop, one per category

class ListCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvane-e2e-list-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home" / "options");
    sandbox::SandboxOptions options;
    options.port = 0;
    options.seed = kSeed;
    options.shop_items = kShopItems;
    options.picture_bytes = 2048;
    sandbox_ = std::make_unique<sandbox::Sandbox>(options);
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
    // Both commands find the sandbox through the home folder's [SERVICE] section.
    ASSERT_TRUE(ReplaceFileAtomically(
        dir_ / "home" / "options" / "options.ini",
        sandbox::ServiceSection(sandbox_->port(), sandbox_->options().credential_key)));
  }
  void TearDown() override {
    sandbox_->Stop();
    fs::remove_all(dir_);
  }

  std::string Shop(int shop) const {
    return "http://" + sandbox::ShopHostName(shop) + ":" + std::to_string(sandbox_->port());
  }
  std::string ItemPage(const std::string& host, const std::string& id) const {
    return "http://" + host + ":" + std::to_string(sandbox_->port()) + "/item.htm?id=" + id;
  }

  // Runs corvane-cli with the arguments after --home.
  int Run(const std::string& command, std::vector<std::string> args, std::string* err = nullptr,
          std::string* out = nullptr) {
    args.insert(args.begin(), {command, "--home", (dir_ / "home").string()});
    ChildProcess child(CORVANE_CLI_PATH, args);
    const int status = child.Wait();
    if (err) *err = child.err();
    if (out) *out = child.out();
    return status;
  }

  std::vector<ItemRow> ListRows(const std::string& name = "list.txt") {
    return ReadListFile(dir_ / name).value_or(std::vector<ItemRow>());
  }

  // The rows a collector should make of a shop's entries. Names are taken as the page writes
  // them: the "店铺街" layout (shop 3) has them in an attribute, with quotes as "&quot;".
  std::vector<ItemRow> Entries(int shop, int category) const {
    std::vector<ItemRow> rows;
    for (const ListingEntry& e :
         sandbox::ShopEntries(kSeed, sandbox_->port(), shop, category, kShopItems)) {
      const std::string name = shop == 3 ? ReplaceAll(e.name, "\"", "&quot;") : e.name;
      rows.push_back(
          {name, e.price, ItemPage(std::string(sandbox::kItemHost), e.number), e.number});
    }
    return rows;
  }

  // Copies the list file and checks that the package holds every entry.
  void CopyAndCheck(const std::vector<ItemRow>& rows) {
    std::string err, out;
    ASSERT_EQ(Run("copy",
                  {"--list", (dir_ / "list.txt").string(), "--out", (dir_ / "pack.csv").string(),
                   "--desc-pictures", "none"},
                  &err, &out),
              0)
        << err;
    EXPECT_NE(out.find("成功下载： " + std::to_string(rows.size())), std::string::npos) << out;
    const std::string package = *ReadWholeFile(dir_ / "pack.csv");
    for (const ItemRow& row : rows) {
      EXPECT_NE(package.find("," + row[kIdColumn] + ","), std::string::npos) << row[kIdColumn];
    }
  }

  static std::vector<ItemRow> Sorted(std::vector<ItemRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  fs::path dir_;
  std::unique_ptr<sandbox::Sandbox> sandbox_;
};

TEST_F(ListCommandTest, EveryShopLayoutIsCollectedWithoutItsRecommendationsAndCopies) {
  const std::string out = (dir_ / "list.txt").string();
  std::vector<ItemRow> all;
  for (int shop = 1; shop <= 5; ++shop) {
    SCOPED_TRACE(shop);
    std::string err;
    ASSERT_EQ(Run("list", {"--mode", "shop", "--out", out, "--append", Shop(shop) + "/"}, &err), 0)
        << err;
    const std::vector<ItemRow> expected = Entries(shop, 0);
    all.insert(all.end(), expected.begin(), expected.end());
    // Rows of the five threads interleave; the entries are the shop's, each once.
    EXPECT_EQ(Sorted(ListRows()), Sorted(all));
    EXPECT_NE(err.find("共搜索到：" + std::to_string(kShopItems) + " 个商品"), std::string::npos);
    EXPECT_NE(err.find("宝贝下载完成"), std::string::npos);
  }
  for (const ItemRow& row : ListRows()) {
    EXPECT_FALSE(row[kIdColumn].starts_with("5999")) << "a recommendation was collected";
  }
  CopyAndCheck(all);
}

TEST_F(ListCommandTest, EveryCategoryAddressFormListsItsCategory) {
  const std::string port = std::to_string(sandbox_->port());
  const struct {
    std::string address;
    int shop;
    int category;
  } kCases[] = {
      {Shop(1) + "/search.htm?search=y&scid=101&viewType=grid", 1, 101},
      {Shop(2) + "/search.htm?search=y&catId=202&orderType=hotsell_desc", 2, 202},
      {Shop(3) + "/category-301.htm?search=y", 3, 301},
      {Shop(4) + "/search.htm?searcy_type=item&s_from=newHeader&cat=402&tsearch=y", 4, 402},
      {Shop(5) + "/category-501.htm?search=y&scid=501&viewType=grid", 5, 501},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    std::string err;
    ASSERT_EQ(
        Run("list", {"--mode=category", "--out=" + (dir_ / "list.txt").string(), c.address}, &err),
        0)
        << err;
    EXPECT_EQ(Sorted(ListRows()), Sorted(Entries(c.shop, c.category)));
  }
  CopyAndCheck(ListRows());
}

TEST_F(ListCommandTest, ItemPagesOfEveryFormAreCollectedAndCopied) {
  const std::string out = (dir_ / "list.txt").string();
  const std::vector<std::string> addresses = {
      ItemPage(std::string(sandbox::kItemHost), "5210000001"),  // itemId:"N", <title>
      ItemPage(std::string(sandbox::kItemHost), "5210000003"),  // itemId:'N', <title >
      ItemPage(std::string(sandbox::kMallHost), "5210000005"),  // the hidden field
  };
  for (const std::string& address : addresses) {
    std::string err;
    ASSERT_EQ(Run("list", {"--mode", "item", "--out", out, "--append", address}, &err), 0) << err;
  }
  const std::vector<ItemRow> rows = ListRows();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][kAddressColumn], addresses[i]);
    EXPECT_EQ(rows[i][kIdColumn], addresses[i].substr(addresses[i].size() - 10));
    EXPECT_TRUE(rows[i][kNameColumn].starts_with(sandbox_->Item(rows[i][kIdColumn]).title));
  }
  CopyAndCheck(rows);
}

TEST_F(ListCommandTest, ExitStatusesSayWhatTheAddressYielded) {
  const std::string out = (dir_ / "list.txt").string();
  const std::string unwritten = (dir_ / "unwritten.txt").string();
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } kCases[] = {
      {{"--mode", "shop", "--out", out, Shop(6) + "/"}, 4, "该店铺未识别到宝贝！"},
      {{"--mode", "shop", "--out", out, Shop(7) + "/"}, 4, "页未识别到宝贝列表"},
      {{"--mode", "shop", "--out", unwritten,
        ItemPage(std::string(sandbox::kItemHost), "5210000001")},
       5,
       "店铺地址输入不正确，未识别到宝贝！"},
      {{"--mode", "category", "--out", unwritten, Shop(1) + "/search.htm?scid=101"},
       5,
       "分类地址输入不正确，未识别到宝贝！"},
      {{"--mode", "item", "--out", unwritten,
        ItemPage(std::string(sandbox::kItemHost), "5210000404")},
       5,
       "地址输入不正确，未识别到宝贝！"},
      {{"--mode", "shop", "--out", (dir_ / "no" / "list.txt").string(), Shop(1) + "/"},
       1,
       "无法写入宝贝列表文件"},
      {{"--mode", "shops", "--out", out, Shop(1) + "/"}, 2, "bad value for --mode"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    std::string err;
    EXPECT_EQ(Run("list", c.args, &err), c.status) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(fs::exists(unwritten)) << "an address that is not recognised writes no list";
}

TEST_F(ListCommandTest, AFailingPageLosesOnlyItsOwnItems) {
  std::string err;
  ASSERT_EQ(Run("list",
                {"--mode", "shop", "--out", (dir_ / "list.txt").string(), "--xlsx",
                 (dir_ / "list.xlsx").string(), Shop(8) + "/"},
                &err),
            0)
      << err;
  std::vector<ItemRow> expected = Entries(8, 0);
  expected.erase(expected.begin() + sandbox::kShopItemsPerPage, expected.end());
  EXPECT_EQ(Sorted(ListRows()), Sorted(expected));
  EXPECT_NE(err.find("第 2 页读取失败"), std::string::npos) << err;
  EXPECT_TRUE(fs::file_size(dir_ / "list.xlsx") > 0);
}

TEST_F(ListCommandTest, ADashWritesTheListToStandardOutput) {
  std::string err, out;
  ASSERT_EQ(
      Run("list", {"--mode", "category", "--out", "-", Shop(2) + "/category-201.htm"}, &err, &out),
      0)
      << err;
  EXPECT_EQ(Sorted(ParseListFile(out)), Sorted(Entries(2, 201)));
}

}  // namespace
}  // namespace corvane
