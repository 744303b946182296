#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "settings/page_numbers.h"
#include "support/test_support.h"
#include "support/user_folders.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Stored returns this for a key the file lacks, so a check can tell a missing key from one written
// with an empty value, which reads as "".
constexpr std::string_view kAbsent = "<absent>";

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_ / "options.ini"; }

  // Writes the UTF-8 text to the settings file as GBK, the way the file is kept on disk.
  void WriteFile(std::string_view utf8) {
    const std::string bytes = Utf8ToGbk(utf8);
    // Binary mode keeps line endings as the test wrote them, and truncation drops the previous
    // content, so the cases of a loop do not leak into each other.
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Opens a new IniFile for each lookup, so the answer does not depend on anything held by the
  // IniFile a test saved through.
  std::string Stored(std::string_view section, std::string_view key) const {
    return IniFile(file_).ReadString(section, key, kAbsent);
  }

  testing_support::ScratchFolder scratch_{"corvane-settings"};
  const fs::path dir_ = scratch_.path();
  fs::path file_;
};

TEST_F(SettingsFileTest, MissingFileLoadsTheDefaults) {
  SettingsStore store;
  LoadSettings(IniFile(dir_ / "none.ini"), &store);

  const SettingsPage page = store.page();
  EXPECT_TRUE(page.download_desc_pictures);
  EXPECT_TRUE(page.taobao_only_enabled);
  EXPECT_FALSE(page.taobao_only);
  EXPECT_FALSE(page.price_adjust);
  EXPECT_FALSE(page.stock_unify);
  // A missing "fall" counts as 3, so the page text and the record's policy below must both stand
  // for the third choice.
  EXPECT_EQ(page.failure_choice, "重新下载 仍失败删除");
  // The boxes start as "100", "0", "100" on the page; a file without the keys empties them.
  EXPECT_EQ(page.price_percent, "");
  EXPECT_EQ(page.price_decimals, "");
  EXPECT_EQ(page.stock_value, "");
  EXPECT_FALSE(page.layout4_selected);
  const Settings record = store.record();
  // With download ticked and taobao_only not ticked the mode is 1; the table in the next test
  // shows the other combinations.
  EXPECT_EQ(record.DescPictureMode, 1);
  EXPECT_EQ(record.DescPictureFailurePolicy, 3);
  EXPECT_EQ(record.PackageLayout, 5);
}

// The mode is derived from two flags: taobao_only gives 2, otherwise download gives 1, otherwise
// 0. An absent download key counts as ticked, but a present key with an empty or different value
// does not. In these cases taobao_only_enabled follows download, even when taobao_only itself is
// ticked.
TEST_F(SettingsFileTest, PictureFlagsAreTickedOnlyByExactlyZhen) {
  struct Case {
    const char* what;
    const char* file;
    bool download;
    bool taobao_only;
    bool taobao_only_enabled;
    int mode;
  };
  const Case cases[] = {
      {"any other text is not ticked", "[DL_PIC]\ndownload=yes\n", false, false, false, 0},
      {"an empty value is not ticked", "[DL_PIC]\ndownload=\n", false, false, false, 0},
      {"a missing download key is ticked", "[DL_PIC]\ntaobao_only=假\n", true, false, true, 1},
      {"section and key names ignore case", "[dl_pic]\nDOWNLOAD=假\n", false, false, false, 0},
      {"taobao only gives mode 2", "[DL_PIC]\ndownload=真\ntaobao_only=真\n", true, true, true, 2},
      {"taobao only wins even without download", "[DL_PIC]\ndownload=假\ntaobao_only=真\n", false,
       true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.file);
    SettingsStore store;
    LoadSettings(IniFile(file_), &store);
    EXPECT_EQ(store.page().download_desc_pictures, c.download);
    EXPECT_EQ(store.page().taobao_only, c.taobao_only);
    EXPECT_EQ(store.page().taobao_only_enabled, c.taobao_only_enabled);
    EXPECT_EQ(store.record().DescPictureMode, c.mode);
  }
}

// A missing or empty "fall" selects 3, and exactly "1", "2" or "3" selects that item. Anything
// else leaves the page and the record as they were. The value is matched as text: "01" would be
// policy 1 if read as a number, but here the earlier policy 2 stays.
TEST_F(SettingsFileTest, FallSelectsTheItemAndPolicyOrLeavesBothAlone) {
  struct Case {
    const char* fall_line;
    std::string choice;
    int policy;
  };
  // Before loading, the store shows item 2 with policy 2.
  const Case cases[] = {
      {"", "重新下载 仍失败删除", 3},
      {"fall=\n", "重新下载 仍失败删除", 3},
      {"fall=1\n", "保持不变", 1},
      {"fall=2\n", "删除图片", 2},
      {"fall=3\n", "重新下载 仍失败删除", 3},
      {"fall=7\n", "删除图片", 2},
      {"fall=01\n", "删除图片", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fall_line);
    WriteFile(std::string("[DL_PIC]\n") + c.fall_line);
    SettingsStore store;
    SettingsPage page;
    // Item 2 is not the fallback, so a value that is ignored (2 stays) can be told from one that
    // falls back (3).
    page.failure_choice = "删除图片";
    store.set_page(page);
    store.set_record({.DescPictureMode = 0, .DescPictureFailurePolicy = 2, .PackageLayout = 5});
    LoadSettings(IniFile(file_), &store);
    EXPECT_EQ(store.page().failure_choice, c.choice);
    EXPECT_EQ(store.record().DescPictureFailurePolicy, c.policy);
  }
}

TEST_F(SettingsFileTest, LoadFillsBoxesAndLayout) {
  WriteFile(
      "[PR_INFO]\np_type=真\nn_type=假\nprice=120\nprice_num=2\nnum=50\n"
      "[REPLACE]\n1=QQ\n2=电话\n3=微信\nto1=a\nto2=c\nto3=b\n"
      "[SAVE]\ntype=4\n");
  SettingsStore store;
  LoadSettings(IniFile(file_), &store);
  const SettingsPage page = store.page();
  EXPECT_TRUE(page.price_adjust);
  EXPECT_FALSE(page.stock_unify);
  EXPECT_EQ(page.price_percent, "120");
  EXPECT_EQ(page.price_decimals, "2");
  EXPECT_EQ(page.stock_value, "50");
  // "to3" belongs to the second row and "to2" to the third.
  EXPECT_EQ(page.replace_pairs[0], std::make_pair(std::string("QQ"), std::string("a")));
  EXPECT_EQ(page.replace_pairs[1], std::make_pair(std::string("电话"), std::string("b")));
  EXPECT_EQ(page.replace_pairs[2], std::make_pair(std::string("微信"), std::string("c")));
  EXPECT_TRUE(page.layout4_selected);
  EXPECT_EQ(store.record().PackageLayout, 4);

  // The store still has layout 4 from the load above, so the first pass shows that loading resets
  // the layout instead of keeping it. Only the plain text "4" selects layout 4; a full-width
  // digit, "44" and a missing key all give 5.
  for (const char* type : {"type=5\n", "type=４\n", "type= 44\n", ""}) {
    SCOPED_TRACE(type);
    WriteFile(std::string("[SAVE]\n") + type);
    LoadSettings(IniFile(file_), &store);
    EXPECT_FALSE(store.page().layout4_selected);
    EXPECT_EQ(store.record().PackageLayout, 5);
  }
}

// The round trip alone would also pass if saving and loading both used the keys in plain order.
// Checking "to3" for the second row and "to2" for the third on disk pins the order that existing
// files depend on.
TEST_F(SettingsFileTest, ReplacementRowsSurviveSaveAndLoadThroughTheSwappedKeys) {
  SettingsStore store;
  SettingsPage page;
  // A choice has to be set, because SaveSettings stops before the replacement rows when it is
  // empty.
  page.failure_choice = "保持不变";
  page.replace_pairs = {{{"A", "甲"}, {"QQ", "B"}, {"手机", "C"}}};
  store.set_page(page);
  IniFile ini(file_);
  ASSERT_TRUE(SaveSettings(ini, &store).saved);

  EXPECT_EQ(Stored("REPLACE", "to1"), "甲");
  EXPECT_EQ(Stored("REPLACE", "to3"), "B");
  EXPECT_EQ(Stored("REPLACE", "to2"), "C");

  // A second store starts without the rows, so what it shows can only have come from the file.
  SettingsStore reloaded;
  LoadSettings(IniFile(file_), &reloaded);
  EXPECT_EQ(reloaded.page().replace_pairs, page.replace_pairs);
}

TEST_F(SettingsFileTest, ATickedBoxWithoutAUsableNumberIsNotSaved) {
  WriteFile("[PR_INFO]\np_type=假\nprice=\nn_type=假\nnum=\n");
  SettingsStore store;
  LoadSettings(IniFile(file_), &store);
  const Settings record_before = store.record();
  for (const bool price : {true, false}) {
    SettingsPage page = store.page();
    page.failure_choice = "保持不变";
    page.layout4_selected = true;
    page.price_adjust = price;
    page.stock_unify = !price;
    store.set_page(page);
    IniFile ini(file_);
    const SaveOutcome outcome = SaveSettings(ini, &store);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, UnusableNumbersMessage(UnusableNumbers(page)));
    EXPECT_NE(outcome.message.find(price ? "价格调整" : "库存统一为"), std::string::npos);
    // Nothing written, not even the ticks, and the record unchanged.
    EXPECT_EQ(Stored("PR_INFO", "p_type"), "假");
    EXPECT_EQ(Stored("PR_INFO", "n_type"), "假");
    EXPECT_EQ(Stored("SAVE", "type"), kAbsent);
    EXPECT_EQ(store.record().PackageLayout, record_before.PackageLayout);
  }
}

TEST_F(SettingsFileTest, ListingRulesSurviveSaveAndLoadBesideTheOldKeys) {
  // A file from before the listing rules has none: prices and titles are copied as they were.
  WriteFile("[PR_INFO]\np_type=真\nprice=120\n[SAVE]\ntype=5\n");
  SettingsStore store;
  std::vector<std::string> problems;
  LoadSettings(IniFile(file_), &store, &problems);
  EXPECT_TRUE(store.page().price_rules.empty());
  EXPECT_FALSE(store.page().shorten_titles);
  EXPECT_TRUE(problems.empty());

  SettingsPage page = store.page();
  page.failure_choice = "保持不变";
  page.price_rules = {*ParsePriceRule("0-100:x1.5+2:.99-up:min=9.9"), *ParsePriceRule("100-:x1.2")};
  page.shorten_titles = true;
  store.set_page(page);
  IniFile ini(file_);
  ASSERT_TRUE(SaveSettings(ini, &store).saved);
  EXPECT_EQ(Stored("PRICE_RULES", "count"), "2");
  EXPECT_EQ(Stored("PRICE_RULES", "1"), "0-100:x1.5+2:.99-up:min=9.9");
  EXPECT_EQ(Stored("PR_INFO", "price"), "120");

  SettingsStore reloaded;
  LoadSettings(IniFile(file_), &reloaded);
  EXPECT_EQ(reloaded.page().price_rules, page.price_rules);
  EXPECT_TRUE(reloaded.page().shorten_titles);

  // Fewer rules later: the count decides, so the stale second key is not read.
  page.price_rules.pop_back();
  store.set_page(page);
  ASSERT_TRUE(SaveSettings(ini, &store).saved);
  LoadSettings(IniFile(file_), &reloaded);
  EXPECT_EQ(reloaded.page().price_rules.size(), 1u);
}

TEST_F(SettingsFileTest, AStoredRuleThatCannotBeReadIsNamedAndLeftOut) {
  WriteFile("[PRICE_RULES]\ncount=3\n1=0-10:x2\n2=10-:y3\n");
  SettingsStore store;
  std::vector<std::string> problems;
  LoadSettings(IniFile(file_), &store, &problems);
  ASSERT_EQ(store.page().price_rules.size(), 1u);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("10-:y3"), std::string::npos) << problems[0];
}

TEST_F(SettingsFileTest, TheWordListIsItsOwnFileBesideTheOptions) {
  SettingsStore store;
  // No file: no list, and saving an empty list makes none.
  EXPECT_TRUE(LoadWordList(file_, &store).empty());
  EXPECT_TRUE(store.page().word_list.empty());
  ASSERT_TRUE(SaveWordList(file_, ""));
  EXPECT_FALSE(fs::exists(WordListPath(file_)));

  ASSERT_TRUE(SaveWordList(file_, "最好=>优质\n=>坏\n"));
  const std::vector<WordRuleProblem> problems = LoadWordList(file_, &store);
  EXPECT_EQ(store.page().word_list, "最好=>优质\n=>坏\n");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 2);
  // Emptied by the seller: the file is emptied too, not left with the old rules.
  ASSERT_TRUE(SaveWordList(file_, ""));
  LoadWordList(file_, &store);
  EXPECT_TRUE(store.page().word_list.empty());
}

TEST_F(SettingsFileTest, SaveWritesEveryKeyAsGbkAndUpdatesTheRecord) {
  // These two keys have no counterpart on the page; one sits in a section of its own, the other
  // inside a section the save writes to.
  WriteFile("[SERVICE]\ngateway_host=gw.localhost:9\n[DL_PIC]\nextra=1\n");
  SettingsStore store;
  SettingsPage page;
  page.download_desc_pictures = false;
  // Taobao only is ticked while download is not, so the mode after saving must be 2, not 0.
  page.taobao_only = true;
  page.failure_choice = "删除图片";
  page.price_adjust = true;
  page.price_percent = "95";
  page.price_decimals = "1";
  page.stock_value = "8";
  page.replace_pairs[0] = {"联系", "店铺"};
  page.layout4_selected = true;
  store.set_page(page);
  IniFile ini(file_);

  const SaveOutcome outcome = SaveSettings(ini, &store);

  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(outcome.message, "已经保存！");
  EXPECT_EQ(store.record().DescPictureMode, 2);
  EXPECT_EQ(store.record().DescPictureFailurePolicy, 2);
  EXPECT_EQ(store.record().PackageLayout, 4);
  // Stored yields UTF-8 text and so cannot show the encoding on disk. The raw bytes are searched
  // for the GBK forms, and the UTF-8 form must not occur.
  const std::string bytes = ReadWholeFile(file_).value_or("");
  EXPECT_NE(bytes.find("download=\xBC\xD9"), std::string::npos);     // 假
  EXPECT_NE(bytes.find("taobao_only=\xD5\xE6"), std::string::npos);  // 真
  EXPECT_NE(bytes.find("1=\xC1\xAA\xCF\xB5"), std::string::npos);    // 联系
  EXPECT_NE(bytes.find("to1=\xB5\xEA\xC6\xCC"), std::string::npos);  // 店铺
  EXPECT_EQ(bytes.find("联系"), std::string::npos);
  EXPECT_EQ(Stored("DL_PIC", "fall"), "2");
  EXPECT_EQ(Stored("PR_INFO", "p_type"), "真");
  EXPECT_EQ(Stored("PR_INFO", "n_type"), "假");
  EXPECT_EQ(Stored("PR_INFO", "price"), "95");
  EXPECT_EQ(Stored("PR_INFO", "price_num"), "1");
  EXPECT_EQ(Stored("PR_INFO", "num"), "8");
  // An empty row is still written: the key exists with an empty value, otherwise this would be the
  // absent marker.
  EXPECT_EQ(Stored("REPLACE", "2"), "");
  EXPECT_EQ(Stored("SAVE", "type"), "4");
  // Keys the page does not own are kept.
  EXPECT_EQ(Stored("SERVICE", "gateway_host"), "gw.localhost:9");
  EXPECT_EQ(Stored("DL_PIC", "extra"), "1");
  // The replacement keys are written sources first, then "to1", "to3", "to2".
  const std::string replace = bytes.substr(bytes.find("[REPLACE]"));
  // Position 0 is the section header, and each key must lie beyond the one before it. The newline
  // in front of each name stops "1=" from matching inside "to1=".
  size_t last = 0;
  for (const char* key : {"\n1=", "\n2=", "\n3=", "\nto1=", "\nto3=", "\nto2="}) {
    const size_t at = replace.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
}

TEST_F(SettingsFileTest, UnloadableFallThenSaveWritesOnlyTheFlags) {
  WriteFile("[DL_PIC]\nfall=7\n");
  SettingsStore store;
  LoadSettings(IniFile(file_), &store);
  ASSERT_EQ(store.page().failure_choice, "");
  SettingsPage page = store.page();
  page.download_desc_pictures = false;
  page.stock_unify = true;
  page.stock_value = "5";
  page.price_percent = "80";
  page.layout4_selected = true;
  store.set_page(page);
  IniFile ini(file_);

  const SaveOutcome outcome = SaveSettings(ini, &store);

  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.message, "请设置图片下载失败处理方式");
  EXPECT_EQ(Stored("DL_PIC", "download"), "假");
  EXPECT_EQ(Stored("DL_PIC", "taobao_only"), "假");
  EXPECT_EQ(Stored("PR_INFO", "p_type"), "假");
  EXPECT_EQ(Stored("PR_INFO", "n_type"), "真");
  EXPECT_EQ(Stored("DL_PIC", "fall"), "7");
  EXPECT_EQ(Stored("PR_INFO", "price"), kAbsent);
  EXPECT_EQ(Stored("REPLACE", "1"), kAbsent);
  EXPECT_EQ(Stored("SAVE", "type"), kAbsent);
  // The picture mode follows the saved flags; the layout waits for a complete save.
  EXPECT_EQ(store.record().DescPictureMode, 0);
  EXPECT_EQ(store.record().PackageLayout, 5);
}

// Text that matches none of the three choices is treated differently from an empty choice: the
// save completes, but "fall" in the file and the policy in the record keep their old values.
TEST_F(SettingsFileTest, UnknownFailureChoiceWritesNoFallButSavesTheRest) {
  WriteFile("[DL_PIC]\nfall=1\n");
  SettingsStore store;
  SettingsPage page;
  page.failure_choice = "其他";
  page.price_percent = "70";
  store.set_page(page);
  store.set_record({.DescPictureMode = 0, .DescPictureFailurePolicy = 1, .PackageLayout = 5});
  IniFile ini(file_);

  const SaveOutcome outcome = SaveSettings(ini, &store);

  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(Stored("DL_PIC", "fall"), "1");
  EXPECT_EQ(Stored("PR_INFO", "price"), "70");
  EXPECT_EQ(store.record().DescPictureFailurePolicy, 1);
}

TEST_F(SettingsFileTest, FailedWriteIsReportedAndChangesNothing) {
  fs::create_directories(dir_ / "folder.ini");
  // Two ways for a write to fail: the parent folder does not exist, or the path is itself a
  // folder.
  const fs::path unwritable[] = {dir_ / "missing" / "options.ini", dir_ / "folder.ini"};
  for (const fs::path& path : unwritable) {
    SCOPED_TRACE(path.string());
    SettingsStore store;
    SettingsPage page;
    page.taobao_only = true;
    page.failure_choice = "保持不变";
    page.layout4_selected = true;
    store.set_page(page);
    // The record differs from what the page would produce (mode 2, policy 1, layout 4), so an
    // update made before the write had succeeded would show in each field.
    const Settings before{.DescPictureMode = 1, .DescPictureFailurePolicy = 3, .PackageLayout = 5};
    store.set_record(before);
    IniFile ini(path);

    const SaveOutcome outcome = SaveSettings(ini, &store);

    EXPECT_FALSE(outcome.saved);
    const std::string prefix = "配置保存失败：";
    EXPECT_EQ(outcome.message.substr(0, prefix.size()), prefix);
    EXPECT_GT(outcome.message.size(), prefix.size()) << "the reason is missing";
    EXPECT_EQ(store.record().DescPictureMode, before.DescPictureMode);
    EXPECT_EQ(store.record().DescPictureFailurePolicy, before.DescPictureFailurePolicy);
    EXPECT_EQ(store.record().PackageLayout, before.PackageLayout);
  }
  // A failed save must not create the parent folder as a side effect.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// A key that is present wins even when empty, so "link_url=" gives an empty string, while keys
// missing from the file keep the values of a default ServiceConfig.
TEST_F(SettingsFileTest, ServiceValuesAreReadAndAbsentKeysKeepTheirDefaults) {
  WriteFile(
      "[SERVICE]\ngateway_host=gw.localhost:8765\nproxy_host=proxy.localhost:8765\n"
      "credential_base=http://cred.localhost:8765\ninstall_id=0123456789abcdef0123456789abcdef\n"
      "credential_key=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n"
      "help_url=file:///opt/corvane/help.html\nlink_url=\n");
  IniFile ini(file_);
  // Counts the calls to the id maker. The file already has an install_id, so the count must stay
  // 0.
  int made = 0;

  const ServiceConfig config = LoadServiceConfig(ini, [&] {
    ++made;
    return std::string("unused");
  });

  const ServiceConfig defaults;
  EXPECT_EQ(config.gateway_host, "gw.localhost:8765");
  EXPECT_EQ(config.proxy_host, "proxy.localhost:8765");
  EXPECT_EQ(config.credential_base, "http://cred.localhost:8765");
  EXPECT_EQ(config.install_id, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(config.credential_key,
            "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  EXPECT_EQ(config.help_url, "file:///opt/corvane/help.html");
  EXPECT_EQ(config.link_url, "");
  EXPECT_EQ(config.item_host, defaults.item_host);
  EXPECT_EQ(config.mall_host, defaults.mall_host);
  EXPECT_EQ(config.news_url, defaults.news_url);
  EXPECT_EQ(made, 0);
}

// An empty install_id counts as missing. The first load makes an id and writes it to the file, and
// the second load finds it there.
TEST_F(SettingsFileTest, InstallIdIsMadeOnceAndKeptInTheFile) {
  WriteFile("[DL_PIC]\ndownload=真\n[SERVICE]\ninstall_id=\n");
  IniFile ini(file_);
  int made = 0;
  // Numbered ids make a repeated call visible: a second one would return "id-2".
  auto maker = [&] { return "id-" + std::to_string(++made); };

  EXPECT_EQ(LoadServiceConfig(ini, maker).install_id, "id-1");
  EXPECT_EQ(LoadServiceConfig(ini, maker).install_id, "id-1");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Stored("SERVICE", "install_id"), "id-1");
  EXPECT_EQ(Stored("DL_PIC", "download"), "真");
}

TEST_F(SettingsFileTest, InstallIdServesTheRunWhenItCannotBeStored) {
  // The parent folder is missing, so the id cannot be stored. The load still returns one, but the
  // next load makes another, so a caller must hold on to the first result to keep the same id.
  IniFile ini(dir_ / "missing" / "options.ini");
  int made = 0;
  auto maker = [&] { return "id-" + std::to_string(++made); };

  EXPECT_EQ(LoadServiceConfig(ini, maker).install_id, "id-1");
  EXPECT_EQ(LoadServiceConfig(ini, maker).install_id, "id-2");
}

// An empty string from the maker means failure. It is passed on as it is, and no file is created
// for it.
TEST_F(SettingsFileTest, FailedRandomSourceLeavesTheInstallIdEmptyAndUnstored) {
  IniFile ini(file_);
  EXPECT_EQ(LoadServiceConfig(ini, [] { return std::string(); }).install_id, "");
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsFileTest, HomeIsTheProgramFolderWhenWritableElseTheUserConfigFolder) {
  EXPECT_EQ(OptionsFilePath(dir_), dir_ / "options" / "options.ini");
  EXPECT_EQ(DefaultHome(dir_), dir_);

  // A folder that does not exist counts as not writable, which sends DefaultHome to the user's
  // configuration folder.
  const fs::path missing = dir_ / "not-there";
  const fs::path config = dir_ / PathFromUtf8("配置");
  // The override must be a named object: it has to stay alive for the DefaultHome calls below, and
  // a temporary would end with this statement.
  const testing_support::ScopedUserFolders user({dir_ / "seller", config, std::nullopt});
  const fs::path settings = testing_support::InstalledSettingsFolder(config);
  EXPECT_EQ(DefaultHome(missing), settings);
  // An installed copy's folder is never the home, even for an administrator, who may write there.
  for (const fs::path& installed : testing_support::InstalledProgramFolders()) {
    SCOPED_TRACE(PathToUtf8(installed));
    EXPECT_EQ(DefaultHome(installed), settings);
  }
}

TEST_F(SettingsFileTest, TheRunningProgramFolderHoldsThisProgram) {
  const fs::path folder = RunningProgramFolder();
  ASSERT_TRUE(folder.is_absolute()) << folder;
  bool found = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    found = found || entry.path().stem() == "settings_tests";
  }
  EXPECT_TRUE(found) << folder;
}

// Picture concurrency is held between 1 and 16, so 0 becomes 1 and 40 becomes 16; 9999 host
// connections become 64. Text that is no number and an empty value give the same results as a
// missing key, 4 and 16.
TEST_F(SettingsFileTest, TransferValuesAreReadFromTheirOwnSectionWithinTheirRanges) {
  struct Case {
    const char* file;
    int picture_concurrency;
    int host_connections;
  };
  const Case cases[] = {
      {"", 4, 16},
      {"[TRANSFER]\r\npicture_concurrency=1\r\nhost_connections=8\r\n", 1, 8},
      {"[TRANSFER]\r\npicture_concurrency=0\r\nhost_connections=9999\r\n", 1, 64},
      {"[TRANSFER]\r\npicture_concurrency=40\r\nhost_connections=-3\r\n", 16, 16},
      {"[TRANSFER]\r\npicture_concurrency=two\r\nhost_connections=\r\n", 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(c.file);
    SettingsStore store;
    LoadTransferSettings(IniFile(file_), &store);
    EXPECT_EQ(store.transfer().picture_concurrency, c.picture_concurrency);
    EXPECT_EQ(store.transfer().host_connections, c.host_connections);
  }
}

TEST_F(SettingsFileTest, SavingTheTransferValuesLeavesThePageKeysAsTheyWere) {
  const std::string page = "[DL_PIC]\r\ndownload=真\r\nfall=3\r\n[SAVE]\r\ntype=4\r\n";
  WriteFile(page);
  SettingsStore store;
  // Both numbers differ from the defaults 4 and 16, so the keys found afterwards come from this
  // store.
  store.set_transfer({2, 32});
  IniFile ini(file_);
  ASSERT_TRUE(SaveTransferSettings(ini, store));

  EXPECT_EQ(Stored("TRANSFER", "picture_concurrency"), "2");
  EXPECT_EQ(Stored("TRANSFER", "host_connections"), "32");
  // The file is decoded first because the expected text is UTF-8. It must still begin with the old
  // content, CRLF line endings included, so the new section can only follow it.
  const std::string text = GbkToUtf8(*ReadWholeFile(file_));
  EXPECT_TRUE(text.starts_with(page)) << text;
}

}  // namespace
}  // namespace corvane
