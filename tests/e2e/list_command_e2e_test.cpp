// corvane-cli list against the simulated marketplace's shops, categories and item pages, and
// corvane-cli copy of what it collected. The sandbox runs in this process on a free port; the CLI
// runs as a child process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "collect/list_file.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_flags.h"
#include "sandbox/shop_pages.h"
#include "sandbox/tls_server.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "text/text_replace.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using sandbox::ListingEntry;

// Passed both to the sandbox's options and to ShopEntries, so the rows expected here are worked
// out from the same seed as the pages the sandbox serves. Changing it in one place only would
// break the comparisons.
constexpr uint64_t kSeed = 23;
// The test of the failing page needs more items than kShopItemsPerPage, because it expects a
// second page to exist and cuts the expected rows at the first page's end.
constexpr int kShopItems = 14;  // two listing pages per shop, one per category

class ListCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home" / "options");
    StartSandbox({});
  }
  void TearDown() override {
    sandbox_->Stop();
    SetChildEnvironment("CURL_CA_BUNDLE", "");
  }

  // (Re)starts the sandbox with the faults, serving HTTPS too with the tests' certificate where
  // the build has an HTTPS listener.
  void StartSandbox(const sandbox::FaultOptions& faults) {
    // A test may call this again to change the faults. The new sandbox takes a free port of its
    // own, so addresses built before the call may name the old port and have to be built again.
    if (sandbox_) sandbox_->Stop();
    sandbox::SandboxOptions options;
    // Port 0 lets the system choose a free port. The number is known only after Start, which is
    // why addresses ask sandbox_->port() for it.
    options.port = 0;
    options.seed = kSeed;
    options.shop_items = kShopItems;
    options.picture_bytes = 2048;
    options.faults = faults;
    if (sandbox::HasTlsServer()) {
      options.tls_cert_file = std::string(CORVANE_TEST_TLS_DIR) + "/server.pem";
      options.tls_key_file = std::string(CORVANE_TEST_TLS_DIR) + "/server.key";
    }
    sandbox_ = std::make_unique<sandbox::Sandbox>(options);
    std::string error;
    // A failed ASSERT leaves only this function. When SetUp made the call, gtest then skips the
    // test body; when a test body made it, that body carries on.
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
    // Both commands find the sandbox through the home folder's [SERVICE] section.
    ASSERT_TRUE(ReplaceFileAtomically(
        dir_ / "home" / "options" / "options.ini",
        sandbox::ServiceSection(sandbox_->port(), sandbox_->options().credential_key)));
  }
  // Like Shop, this ends without a slash, so callers add the path themselves; one HTTPS case
  // passes it bare on purpose to cover an address with no path.
  std::string SecureShop(int shop) const {
    return "https://" + sandbox::ShopHostName(shop) + ":" + std::to_string(sandbox_->tls_port());
  }

  std::string Shop(int shop) const {
    return "http://" + sandbox::ShopHostName(shop) + ":" + std::to_string(sandbox_->port());
  }
  // Serves both as the address given to the CLI and as the address expected in the collected row,
  // so the two are compared character for character.
  std::string ItemPage(const std::string& host, const std::string& id) const {
    return "http://" + host + ":" + std::to_string(sandbox_->port()) + "/item.htm?id=" + id;
  }

  // Runs corvane-cli with the arguments after --home.
  int Run(const std::string& command, std::vector<std::string> args, std::string* err = nullptr,
          std::string* out = nullptr) {
    // The command and the home folder go in front of the caller's arguments: Run("list",
    // {"--mode", "shop"}) starts "list --home <dir>/home --mode shop". The vector is taken by
    // value, so the caller's own copy stays unchanged.
    args.insert(args.begin(), {command, "--home", (dir_ / "home").string()});
    ChildProcess child(CORVANE_CLI_PATH, args);
    const int status = child.Wait();
    // Replaces the caller's text rather than adding to it, so a string reused for several runs
    // holds only the last run's messages.
    if (err) *err = child.err();
    if (out) *out = child.out();
    return status;
  }

  std::vector<ItemRow> ListRows(const std::string& name = "list.txt") {
    return ParseListFile(ReadWholeFile(dir_ / name).value_or(""));
  }

  // The rows a collector should make of a shop's entries. Names are taken as the page writes
  // them: the "店铺街" layout (shop 3) has them in an attribute, with quotes as "&quot;".
  std::vector<ItemRow> Entries(int shop, int category) const {
    // Category 0 stands for the whole shop, as the shop mode tests use it; other numbers, such as
    // 101 or 502, pick one category.
    std::vector<ItemRow> rows;
    for (const ListingEntry& e :
         sandbox::ShopEntries(kSeed, sandbox_->port(), shop, category, kShopItems)) {
      const std::string name = shop == 3 ? ReplaceAll(e.name, "\"", "&quot;") : e.name;
      // The row's order is name, price, address, number. The address is plain http on the item
      // host even when the shop itself was read over HTTPS, so the HTTPS test can use the same
      // expected rows.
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
      // The commas on both sides make the number match as a whole field, so a longer number that
      // merely contains it does not count.
      EXPECT_NE(package.find("," + row[kIdColumn] + ","), std::string::npos) << row[kIdColumn];
    }
  }

  // Removes the order in which threads delivered the rows but keeps duplicates, so a row collected
  // twice still makes a comparison fail.
  static std::vector<ItemRow> Sorted(std::vector<ItemRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  testing_support::ScratchFolder scratch_{"corvane-e2e-list"};
  const fs::path dir_ = scratch_.path();
  std::unique_ptr<sandbox::Sandbox> sandbox_;
};

// Appends five shops to one list, so after shop 2 the file must hold the entries of shops 1 and 2
// together. That checks both each layout and that a later run keeps the earlier rows.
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
    // The comparison in the loop would fail on such a row as well; this check names the cause.
    EXPECT_FALSE(row[kIdColumn].starts_with("5999")) << "a recommendation was collected";
  }
  CopyAndCheck(all);
}

// The category number sits in a different place in each address: in scid, catId or cat, in the
// path, or in both path and scid. Here the options are also written with "=", where the other
// tests pass the value as a separate argument.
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
    // There is no --append, so each run replaces the previous list and only this case's entries
    // may remain. The copy after the loop therefore covers the last case, category 501 of shop 5.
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
  // Compared by position without sorting: each run adds one row and ends before the next begins,
  // so the rows stand in the order of the addresses.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][kAddressColumn], addresses[i]);
    // The item numbers used here have ten digits and end the address, so its last ten characters
    // are the number.
    EXPECT_EQ(rows[i][kIdColumn], addresses[i].substr(addresses[i].size() - 10));
    // Only the beginning has to match, which leaves room for text that a page puts after the
    // item's title.
    EXPECT_TRUE(rows[i][kNameColumn].starts_with(sandbox_->Item(rows[i][kIdColumn]).title));
  }
  CopyAndCheck(rows);
}

TEST_F(ListCommandTest, ExitStatusesSayWhatTheAddressYielded) {
  const std::string out = (dir_ / "list.txt").string();
  const std::string unwritten = (dir_ / "unwritten.txt").string();
  // The statuses separate the causes: 4 for a page that was read but gave no items, 5 for an
  // address the mode does not recognise, 6 for a page that could not be fetched, 1 for a list that
  // cannot be written and 2 for a bad option value.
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
       6,
       "宝贝页面读取失败：HTTP 404"},
      {{"--mode", "shop", "--out", unwritten,
        "http://nosuch.localhost:" + std::to_string(sandbox_->port()) + "/"},
       6,
       "店铺页面读取失败：HTTP 404"},
      {{"--mode", "item", "--out", unwritten, "ftp://item.localhost/item.htm?id=1"},
       5,
       "地址输入不正确，未识别到宝贝！"},
      {{"--mode", "shop", "--out", (dir_ / "no" / "list.txt").string(), Shop(1) + "/"},
       1,
       "无法写入宝贝列表文件"},
      {{"--mode", "shops", "--out", out, Shop(1) + "/"}, 2, "bad value for --mode"},
  };
  for (const auto& c : kCases) {
    // The address is the last argument in every case, so it identifies the case in a failure
    // message.
    SCOPED_TRACE(c.args.back());
    std::string err;
    EXPECT_EQ(Run("list", c.args, &err), c.status) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // The cases that write to this path are shops 6 and 7 and the bad mode, and none of them may
  // leave a row. A missing file passes too.
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(fs::exists(unwritten)) << "an address that is not recognised writes no list";
}

TEST_F(ListCommandTest, AFailingPageLosesOnlyItsOwnItemsAndIsNamed) {
  std::string err;
  // Status 3 means a partial result: the list is written, but a page is missing from it.
  ASSERT_EQ(Run("list",
                {"--mode", "shop", "--out", (dir_ / "list.txt").string(), "--xlsx",
                 (dir_ / "list.xlsx").string(), Shop(8) + "/"},
                &err),
            3)
      << err;
  std::vector<ItemRow> expected = Entries(8, 0);
  // Page 2 of shop 8 answers HTTP 500, so only the first kShopItemsPerPage entries can have been
  // collected.
  expected.erase(expected.begin() + sandbox::kShopItemsPerPage, expected.end());
  EXPECT_EQ(Sorted(ListRows()), Sorted(expected));
  EXPECT_NE(err.find("第 2 页读取失败：HTTP 500"), std::string::npos) << err;
  EXPECT_NE(err.find("第 2 页读取失败，其余宝贝已写入列表"), std::string::npos) << err;
  // The workbook is written as well, although the run ends with status 3.
  EXPECT_TRUE(fs::file_size(dir_ / "list.xlsx") > 0);
}

TEST_F(ListCommandTest, ADashWritesTheListToStandardOutput) {
  std::string err, out;
  ASSERT_EQ(
      Run("list", {"--mode", "category", "--out", "-", Shop(2) + "/category-201.htm"}, &err, &out),
      0)
      << err;
  // Standard output has to parse as exactly the list, so progress messages must stay on standard
  // error.
  EXPECT_EQ(Sorted(ParseListFile(out)), Sorted(Entries(2, 201)));
}

TEST_F(ListCommandTest, ShopsCategoriesAndItemsAreCollectedOverHttpsAndWithoutAScheme) {
  // The test needs the HTTPS listener; a port of 0 ends it here.
  ASSERT_NE(sandbox_->tls_port(), 0);
  const std::string tls_port = std::to_string(sandbox_->tls_port());
  const std::string secure_item =
      "https://" + std::string(sandbox::kItemHost) + ":" + tls_port + "/item.htm?id=5210000001";
  // Without the test authority the sandbox's certificate is not trusted: the failure says so.
  std::string err;
  // Has to run before the variable below is set, because it shows what happens while the authority
  // is unknown.
  EXPECT_EQ(Run("list", {"--mode", "item", "--out", "-", secure_item}, &err), 6);
  EXPECT_NE(err.find("证书"), std::string::npos) << err;

  SetChildEnvironment("CURL_CA_BUNDLE", std::string(CORVANE_TEST_TLS_DIR) + "/ca.pem");
  const struct {
    const char* mode;
    std::string address;
    // Left empty for the item case, which the loop then checks by its single row's address and
    // number instead.
    std::vector<ItemRow> rows;
  } kCases[] = {
      {"shop", SecureShop(1) + "/", Entries(1, 0)},
      {"shop", SecureShop(4), Entries(4, 0)},
      {"category", SecureShop(2) + "/category-201.htm", Entries(2, 201)},
      {"category", SecureShop(5) + "/search.htm?search=y&scid=502&viewType=grid", Entries(5, 502)},
      {"item", secure_item, {}},
      {"shop", sandbox::ShopHostName(3) + ":" + std::to_string(sandbox_->port()), Entries(3, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    std::string out;
    ASSERT_EQ(Run("list", {"--mode", c.mode, "--out", "-", c.address}, &err, &out), 0) << err;
    const std::vector<ItemRow> rows = ParseListFile(out);
    // An item row keeps the address it was given, here with https, so it is compared with
    // secure_item and not with a row from Entries.
    if (c.rows.empty()) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][kAddressColumn], secure_item);
      EXPECT_EQ(rows[0][kIdColumn], "5210000001");
    } else {
      EXPECT_EQ(Sorted(rows), Sorted(c.rows));
    }
  }
}

TEST_F(ListCommandTest, AppendKeepsEveryEntryOfGbkAndUtf8ListsAndRefusesUnusableLines) {
  const fs::path list = dir_ / "list.txt";
  const std::string item = ItemPage(std::string(sandbox::kItemHost), "5210000001");
  const std::string old_line = "旧宝贝||42||9.90||http://item.localhost/item.htm?id=42";
  // The same entry in three encodings and with three endings. The GBK bytes have no line break at
  // the end, so the appended entry must not run into the old line.
  const struct {
    const char* name;
    std::string bytes;
  } kFiles[] = {
      {"GBK", Utf8ToGbk(old_line)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + old_line + "\r\n"},
      {"UTF-8", old_line + "\n"},
  };
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(ReplaceFileAtomically(list, f.bytes));
    std::string err;
    ASSERT_EQ(Run("list", {"--mode", "item", "--out", list.string(), "--append", item}, &err), 0)
        << err;
    const std::vector<ItemRow> rows = ListRows();
    ASSERT_EQ(rows.size(), 2u);
    // The file's line is name, number, price, address, while the row is name, price, address,
    // number. So "42" moves from second place in the text to last in the row.
    EXPECT_EQ(rows[0], (ItemRow{"旧宝贝", "9.90", "http://item.localhost/item.htm?id=42", "42"}));
    EXPECT_EQ(rows[1][kIdColumn], "5210000001");
    // The same item again is not listed twice.
    ASSERT_EQ(Run("list", {"--mode", "item", "--out", list.string(), "--append", item}, &err), 0);
    EXPECT_NE(err.find("已在列表中的宝贝：1 个，未重复添加"), std::string::npos) << err;
    EXPECT_EQ(ListRows().size(), 2u);
  }

  const std::string with_note = Utf8ToGbk(old_line + "\r\n备注：夏季上新\r\n" + old_line);
  ASSERT_TRUE(ReplaceFileAtomically(list, with_note));
  std::string err;
  EXPECT_EQ(Run("list", {"--mode", "item", "--out", list.string(), "--append", item}, &err), 2);
  EXPECT_NE(err.find("第 2 行无法使用"), std::string::npos) << err;
  // Compared byte for byte: a refused list must be neither shortened nor written again in another
  // encoding.
  EXPECT_EQ(*ReadWholeFile(list), with_note);
}

TEST_F(ListCommandTest, ARunThatFindsNothingLeavesTheListFileAsItWas) {
  const fs::path list = dir_ / "list.txt";
  const std::string before = Utf8ToGbk("旧||42||1||u");
  // Without --append a successful run replaces the list, so that round shows that the old file is
  // not emptied before items have been found.
  for (const bool append : {false, true}) {
    ASSERT_TRUE(ReplaceFileAtomically(list, before));
    std::vector<std::string> args = {"--mode", "shop", "--out", list.string(), Shop(6) + "/"};
    // Put in front of the other options, where the other tests have it after --out.
    if (append) args.insert(args.begin(), "--append");
    std::string err;
    EXPECT_EQ(Run("list", args, &err), 4) << err;
    EXPECT_EQ(*ReadWholeFile(list), before);
  }
}

TEST_F(ListCommandTest, ServerFailuresOfTheAddressPageExitSixWithTheirReason) {
  sandbox::FaultOptions faults;
  // A share of 1.0 applies the fault to every answer, so the result does not depend on chance.
  faults.error500_share = 1.0;
  StartSandbox(faults);
  const std::string unwritten = (dir_ / "unwritten.txt").string();
  std::string err;
  EXPECT_EQ(Run("list", {"--mode", "shop", "--out", unwritten, Shop(1) + "/"}, &err), 6);
  EXPECT_NE(err.find("店铺页面读取失败：HTTP 500"), std::string::npos) << err;
  // Clears the HTTP 500 share first, so that the second sandbox injects only connection resets.
  faults = {};
  faults.reset_share = 1.0;
  StartSandbox(faults);
  EXPECT_EQ(Run("list",
                {"--mode", "item", "--out", unwritten,
                 ItemPage(std::string(sandbox::kItemHost), "5210000001")},
                &err),
            6);
  // Checks only the fixed beginning of the message; the reason that follows for a reset connection
  // is left open.
  EXPECT_NE(err.find("宝贝页面读取失败："), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(unwritten));
}

}  // namespace
}  // namespace corvane
