// corvane-cli check against the simulated marketplace after it changed items: a package copied
// with corvane-cli copy, the simulator started again with chosen changes, then the check's lines,
// summary, report and updated package compared with what a fresh copy writes. The sandbox runs
// in this process on a free port; the CLI runs as a child process.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/file_lock.h"
#include "base/files.h"
#include "collect/list_file.h"
#include "sandbox/item_drift.h"
#include "sandbox/sandbox.h"
#include "support/child_process.h"
#include "support/package_csv.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using sandbox::ItemDrift;
using sandbox::Sandbox;
using sandbox::SandboxOptions;
using Rows = std::map<std::string, std::vector<std::string>>;

// Where the fields the check looks at stand in each layout's row.
struct Layout {
  int number;
  size_t header_lines, columns, price, num, warehouse, skus, id, pictures;
};
constexpr Layout kLayout4{4, 1, 46, 7, 9, 20, 37, 44, 35};
constexpr Layout kLayout5{5, 3, 48, 7, 9, 17, 30, 36, 28};

// One change the simulator makes, and what the check must make of it.
struct ChangeCase {
  const char* name;
  ItemDrift drift;
  const char* line_part;  // in the item's line; "" = the item has no line
  const char* kind;       // the report's 变动 column
  bool new_price, new_stock, new_skus, warehoused;
};

const std::vector<ChangeCase>& Cases() {
  static const std::vector<ChangeCase> cases = {
      {"price up", ItemDrift::kPriceUp, "：价格 ", "价格变动、SKU变动", true, false, true, false},
      {"price down", ItemDrift::kPriceDown, "：价格 ", "价格变动、SKU变动", true, false, true,
       false},
      {"stock to zero", ItemDrift::kStockToZero, " → 0", "库存变动、SKU变动", false, true, true,
       false},
      {"SKU added", ItemDrift::kSkuAdded, "新增SKU 1627207:3232479（库存 50）", "库存变动、SKU变动",
       false, true, true, false},
      {"SKU removed", ItemDrift::kSkuRemoved, "SKU已删除 ", "库存变动、SKU变动", false, true, true,
       false},
      {"SKUs reordered", ItemDrift::kSkusReordered, "", "无变化", false, false, false, false},
      {"title", ItemDrift::kTitle, "标题 ", "标题变动", false, false, false, false},
      {"taken down", ItemDrift::kTakenDown, "：已下架", "已下架", false, false, false, true},
      {"deleted: an error answer", ItemDrift::kDeleted, "：已下架", "已下架", false, false, false,
       true},
      {"nothing", ItemDrift::kNone, "", "无变化", false, false, false, false},
  };
  return cases;
}

class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "home" / "options"); }
  void TearDown() override {
    if (sandbox_) sandbox_->Stop();
  }

  void StartSandbox(SandboxOptions options = {}) {
    if (sandbox_) sandbox_->Stop();
    options.port = 0;
    options.seed = 11;
    sandbox_ = std::make_unique<Sandbox>(std::move(options));
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
  }

  std::string Host(const char* name) const {
    return std::string(name) + ".localhost:" + std::to_string(sandbox_->port());
  }

  std::vector<std::string> ServiceArgs() const {
    return {"--home",        (dir_ / "home").string(),
            "--gateway",     Host("gw"),
            "--proxy",       Host("proxy"),
            "--credentials", "http://" + Host("cred"),
            "--mall-host",   Host("mall"),
            "--item-host",   Host("item")};
  }

  // Items on sale with two SKUs or more, none ending in 01 to 13 (the simulator's hostile
  // numbers), one per change case and one more that the check finds an empty answer for.
  std::vector<std::string> PickItems(size_t count) {
    std::vector<std::string> ids;
    for (long long n = 5210000000LL; ids.size() < count; n += 37) {
      const std::string id = std::to_string(n);
      const int last_two = std::stoi(id.substr(id.size() - 2));
      if (id.ends_with("404") || (last_two >= 1 && last_two <= 13)) continue;
      const sandbox::GeneratedItem item = sandbox_->Item(id);
      if (item.skus.size() < 2 || item.approve_status != "onsale") continue;
      ids.push_back(id);
    }
    // An item whose answer, once hostile items are on, is empty.
    ids.push_back("5210000107");
    return ids;
  }

  // Copies the items into the package `name`; the exit status is expected to be `expected`.
  int Copy(const std::vector<std::string>& ids, int layout, const std::string& name,
           int expected = 0) {
    std::vector<ItemRow> rows;
    for (const std::string& id : ids) rows.push_back({"宝贝" + id, "", "", id});
    EXPECT_TRUE(WriteListFile(dir_ / "list.txt", rows));
    std::vector<std::string> args = {"copy",
                                     "--list",
                                     (dir_ / "list.txt").string(),
                                     "--out",
                                     (dir_ / name).string(),
                                     "--layout",
                                     std::to_string(layout),
                                     "--desc-pictures",
                                     "none"};
    const std::vector<std::string> service = ServiceArgs();
    args.insert(args.end(), service.begin(), service.end());
    ChildProcess child(CORVANE_CLI_PATH, args);
    const int status = child.Wait();
    EXPECT_EQ(status, expected) << child.err();
    return status;
  }

  int Check(std::vector<std::string> extra, std::string* out, std::string* err) {
    std::vector<std::string> args = {"check"};
    const std::vector<std::string> service = ServiceArgs();
    args.insert(args.end(), service.begin(), service.end());
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess child(CORVANE_CLI_PATH, args);
    const int status = child.Wait();
    *out = child.out();
    *err = child.err();
    return status;
  }

  // The package's rows by 数字ID, field texts in UTF-8.
  Rows ReadRows(const std::string& name, const Layout& layout) {
    Rows rows;
    const std::optional<std::string> bytes = ReadWholeFile(dir_ / name);
    EXPECT_TRUE(bytes) << name;
    if (!bytes) return rows;
    auto parsed = testing_support::ParseCsv(GbkToUtf8(*bytes));
    for (size_t i = layout.header_lines; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].size(), layout.columns);
      if (parsed[i].size() == layout.columns) rows[parsed[i][layout.id]] = parsed[i];
    }
    return rows;
  }

  // Copies the table's items, lets the simulator change them, checks, and compares the lines,
  // the summary, the report and the updated package with a fresh copy of the changed shop.
  void CheckTheTable(const Layout& layout) {
    StartSandbox();
    const std::vector<std::string> ids = PickItems(Cases().size());
    ASSERT_EQ(Copy(ids, layout.number, "pack.csv"), 0);
    const std::string old_bytes = *ReadWholeFile(dir_ / "pack.csv");

    SandboxOptions changed;
    changed.hostile_items = true;  // the last item's answer is empty now
    for (size_t i = 0; i < Cases().size(); ++i) changed.drift.forced[ids[i]] = Cases()[i].drift;
    StartSandbox(changed);
    std::string out, err;
    const int status =
        Check({"--package", (dir_ / "pack.csv").string(), "--report",
               (dir_ / "report.csv").string(), "--out", (dir_ / "updated.csv").string()},
              &out, &err);
    EXPECT_EQ(status, 3) << err;  // one item could not be checked
    EXPECT_NE(out.find("已检查 11 个宝贝：价格变动 2，库存变动 3，已下架 2，无变化 2，无法检查 1，"
                       "标题变动 1\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(*ReadWholeFile(dir_ / "pack.csv"), old_bytes) << "the package checked is untouched";
    // The locks of the package checked and of the one written are gone with their files.
    for (const char* lock : {"pack.csv.lock", "updated.csv.lock"}) {
      EXPECT_FALSE(fs::exists(dir_ / lock)) << lock;
    }

    // A fresh copy of the changed shop, with hostile items off again, is what the updated
    // package's new columns must hold.
    SandboxOptions fresh_shop;
    fresh_shop.drift = changed.drift;
    StartSandbox(fresh_shop);
    // The deleted item gives no row.
    Copy(std::vector<std::string>(ids.begin(), ids.end() - 1), layout.number, "fresh.csv", 3);

    const Rows old_rows = ReadRows("pack.csv", layout);
    // Rows stand in the order the copy finished them; the check numbers them so.
    std::map<std::string, size_t> position;
    const auto parsed = testing_support::ParseCsv(GbkToUtf8(old_bytes));
    for (size_t row = layout.header_lines; row < parsed.size(); ++row) {
      position[parsed[row][layout.id]] = row - layout.header_lines + 1;
    }
    const Rows fresh = ReadRows("fresh.csv", layout);
    const Rows updated = ReadRows("updated.csv", layout);
    ASSERT_EQ(updated.size(), ids.size());
    const auto report = testing_support::ParseCsv(GbkToUtf8(*ReadWholeFile(dir_ / "report.csv")));
    ASSERT_EQ(report.size(), ids.size() + 1);

    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string& id = ids[i];
      const bool failing = i == Cases().size();
      const ChangeCase c = failing ? ChangeCase{"empty answer",
                                                ItemDrift::kNone,
                                                "：无法检查：回答为空",
                                                "无法检查",
                                                false,
                                                false,
                                                false,
                                                false}
                                   : Cases()[i];
      SCOPED_TRACE(c.name);
      const std::vector<std::string>& before = old_rows.at(id);
      const std::vector<std::string>& after = updated.at(id);
      const size_t index = position.at(id);
      const std::string head = "第" + std::to_string(index) + "个宝贝 ";
      const size_t line = out.find(head);
      if (std::string(c.line_part).empty()) {
        EXPECT_EQ(line, std::string::npos) << out;
      } else {
        ASSERT_NE(line, std::string::npos) << out;
        EXPECT_NE(out.substr(line, out.find('\n', line) - line).find(c.line_part),
                  std::string::npos)
            << out.substr(line, out.find('\n', line) - line);
      }
      // The report's row: the kind, and the changed cells marked.
      const std::vector<std::string>& cells = report[index];
      ASSERT_EQ(cells.size(), 11u);
      EXPECT_EQ(cells[1], id);
      EXPECT_EQ(cells[3], (c.kind == std::string("无变化") ? "" : "*") + std::string(c.kind));
      EXPECT_EQ(cells[4], before[layout.price]);
      if (c.new_price) {
        EXPECT_EQ(cells[5], "*" + fresh.at(id)[layout.price]);
      }
      if (c.new_stock) {
        EXPECT_EQ(cells[7], "*" + fresh.at(id)[layout.num]);
      }

      // The updated package: today's columns where they changed, the old ones elsewhere.
      for (size_t column = 0; column < layout.columns; ++column) {
        const bool from_fresh = (column == layout.price && c.new_price) ||
                                (column == layout.num && c.new_stock) ||
                                (column == layout.skus && c.new_skus);
        if (from_fresh) {
          EXPECT_EQ(after[column], fresh.at(id)[column]) << column;
          EXPECT_NE(after[column], before[column]) << column;
        } else if (column == layout.warehouse && c.warehoused) {
          EXPECT_EQ(after[column], "1");
        } else {
          EXPECT_EQ(after[column], before[column]) << column;
        }
      }
    }
    // The updated package's own picture folder holds every picture its rows name.
    for (const auto& [id, row] : updated) {
      const std::string& list = row[layout.pictures];
      for (size_t start = 0; start < list.size(); start = list.find("|;", start) + 2) {
        const std::string name = list.substr(start, list.find(':', start) - start);
        EXPECT_TRUE(fs::exists(dir_ / "updated" / (name + ".tbi"))) << name;
        EXPECT_EQ(ReadWholeFile(dir_ / "updated" / (name + ".tbi")),
                  ReadWholeFile(dir_ / "pack" / (name + ".tbi")));
      }
    }
  }

  testing_support::ScratchFolder scratch_{"corvane-check-e2e"};
  const fs::path dir_ = scratch_.path();
  std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(CheckCommandTest, EveryChangeOfAFiveXPackageReachesTheSummaryReportAndUpdatedPackage) {
  CheckTheTable(kLayout5);
}

TEST_F(CheckCommandTest, EveryChangeOfAFourXPackageReachesTheSummaryReportAndUpdatedPackage) {
  CheckTheTable(kLayout4);
}

TEST_F(CheckCommandTest, AnUnchangedShopChecksCleanAndTheUpdateIsTheSameBytes) {
  StartSandbox();
  const std::vector<std::string> ids = PickItems(3);
  ASSERT_EQ(Copy(std::vector<std::string>(ids.begin(), ids.end() - 1), 5, "pack.csv"), 0);
  std::string out, err;
  // The same base name shares the picture folder.
  EXPECT_EQ(Check({"--package", (dir_ / "pack.csv").string(), "--out",
                   (dir_ / "pack.new.csv").string(), "--report", (dir_ / "r.xlsx").string()},
                  &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("已检查 3 个宝贝：价格变动 0，库存变动 0，已下架 0，无变化 3，无法检查 0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("图片文件夹与原数据包相同"), std::string::npos) << out;
  EXPECT_EQ(ReadWholeFile(dir_ / "pack.new.csv"), ReadWholeFile(dir_ / "pack.csv"));
  EXPECT_EQ(ReadWholeFile(dir_ / "r.xlsx").value_or("").substr(0, 2), "PK");
}

TEST_F(CheckCommandTest, TheUpdatedPackageNeverReplacesAFileUnlessAsked) {
  StartSandbox();
  const std::vector<std::string> ids = PickItems(2);
  ASSERT_EQ(Copy(std::vector<std::string>(ids.begin(), ids.end() - 1), 5, "pack.csv"), 0);
  SandboxOptions changed;
  changed.drift.forced[ids[0]] = ItemDrift::kPriceUp;
  StartSandbox(changed);
  const std::string package = (dir_ / "pack.csv").string();
  const std::string old_bytes = *ReadWholeFile(dir_ / "pack.csv");
  std::string out, err;
  EXPECT_EQ(Check({"--package", package, "--out", package}, &out, &err), 2);
  EXPECT_NE(err.find("--replace"), std::string::npos) << err;
  ASSERT_TRUE(WriteFileWhole(dir_ / "other.csv", "keep"));
  EXPECT_EQ(Check({"--package", package, "--out", (dir_ / "other.csv").string()}, &out, &err), 1);
  EXPECT_EQ(ReadWholeFile(dir_ / "other.csv"), "keep");
  EXPECT_EQ(ReadWholeFile(dir_ / "pack.csv"), old_bytes);

  EXPECT_EQ(
      Check({"--package", package, "--out", package, "--replace", "--only-changed"}, &out, &err), 0)
      << err;
  const std::string text = GbkToUtf8(*ReadWholeFile(dir_ / "pack.csv"));
  const auto rows = testing_support::ParseCsv(text);
  ASSERT_EQ(rows.size(), 4u) << "three header lines and the one changed row";
  EXPECT_EQ(rows[3][36], ids[0]);
  EXPECT_NE(text, GbkToUtf8(old_bytes));
  // The package now holds today's prices: a second check finds nothing.
  EXPECT_EQ(Check({"--package", package}, &out, &err), 0) << err;
  EXPECT_NE(out.find("无变化 1，"), std::string::npos) << out;
}

TEST_F(CheckCommandTest, ALockedPackageAndUnreadableRowsAreRefused) {
  StartSandbox();
  const std::vector<std::string> ids = PickItems(2);
  ASSERT_EQ(Copy(std::vector<std::string>(ids.begin(), ids.end() - 1), 4, "pack.csv"), 0);
  const std::string package = (dir_ / "pack.csv").string();
  std::string out, err;
  {
    FileLock::Failure failure{};
    std::string reason;
    std::optional<FileLock> lock = FileLock::TryLock(package + ".lock", &failure, &reason);
    ASSERT_TRUE(lock) << reason;
    EXPECT_EQ(Check({"--package", package, "--out", (dir_ / "new.csv").string()}, &out, &err), 1);
    EXPECT_NE(err.find("另一个任务正在生成同一个数据包"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "new.csv"));
  }
  std::string bytes = *ReadWholeFile(dir_ / "pack.csv");
  ASSERT_TRUE(WriteFileWhole(dir_ / "pack.csv", bytes + Utf8ToGbk("\"半行\",1\r\n")));
  EXPECT_EQ(Check({"--package", package}, &out, &err), 1);
  // The header line and two rows come before it.
  EXPECT_NE(err.find("第 4 行无法读取：有 2 列，4.x 数据包应为 46 列"), std::string::npos) << err;
  ASSERT_TRUE(WriteFileWhole(dir_ / "pack.csv", Utf8ToGbk("宝贝名称,价格\r\n")));
  EXPECT_EQ(Check({"--package", package}, &out, &err), 1);
  EXPECT_NE(err.find("不是 Corvane 生成的数据包"), std::string::npos) << err;
  EXPECT_EQ(Check({"--package", (dir_ / "none.csv").string()}, &out, &err), 1);
  EXPECT_EQ(Check({"--out", (dir_ / "x.csv").string()}, &out, &err), 2);
  EXPECT_EQ(Check({"--package", package, "--report", (dir_ / "r.txt").string()}, &out, &err), 2);
}

}  // namespace
}  // namespace corvane
