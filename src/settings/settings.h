#pragma once

// The settings that shape every copied item: the values of the settings page's controls
// (`SettingsPage`), the three record fields that change only when the settings are loaded or
// saved (`Settings`), and `SettingsStore`, which holds both for the running program. The window
// writes the page values as the user edits them; copy workers read them at the moment a rule
// needs them. SettingsStore is safe from any thread.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "settings/price_rules.h"

namespace corvane {

// The three captions of the failure drop-down, in item order (items 1, 2, 3).
inline constexpr const char* kFailureChoices[3] = {"保持不变", "删除图片", "重新下载 仍失败删除"};

// The settings page's controls as plain values (initial texts as the page shows them before the
// settings are loaded).
struct SettingsPage {
  bool download_desc_pictures = false;  // "下载描述图片"
  bool taobao_only = false;             // "只下载淘宝空间图片"
  bool taobao_only_enabled = true;      // that box is enabled
  std::string failure_choice;           // the drop-down's text; empty = no selection
  bool price_adjust = false;            // `PriceAdjust`, "价格调整"
  std::string price_percent = "100";    // `PricePercent`
  std::string price_decimals = "0";     // `PriceDecimals`
  bool stock_unify = false;             // `StockUnify`, "库存统一为"
  std::string stock_value = "100";      // `StockValue`
  // `ReplacePairs`: the three rows "替换一：", "替换二：", "替换三：" as (source, target).
  std::array<std::pair<std::string, std::string>, 3> replace_pairs;
  bool layout4_selected = false;  // "生成淘宝助理4.X数据" chosen; otherwise "生成淘宝助理5.X数据"
  // The price rules by range (price_rules.h). When there are any they take the percentage's
  // place, whether or not "价格调整" is ticked.
  std::vector<PriceRule> price_rules;
  // The word list's text as the seller wrote it (word_rules.h), applied after replace_pairs.
  std::string word_list;
  // A title over kTitleByteLimit GBK bytes is cut at a character boundary instead of only named.
  bool shorten_titles = false;
};

// The most bytes a listing title may hold in GBK (30 Chinese characters).
inline constexpr int kTitleByteLimit = 60;

// The fields that change only in LoadSettings and SaveSettings.
struct Settings {
  int DescPictureMode = 0;           // 0 none, 1 all, 2 only addresses containing "taobao"
  int DescPictureFailurePolicy = 0;  // 1 keep, 2 delete, 3 retry then delete; 0 = not set yet
  int PackageLayout = 5;             // 4 or 5
};

// How the copy job moves pictures: not on the settings page; kept under their own section of the
// options file.
struct TransferSettings {
  static constexpr int kMaxPictureConcurrency = 16;
  static constexpr int kMaxHostConnections = 64;
  // At most this many pictures of one item are fetched at once, 1..16; 1 fetches them one
  // after another.
  int picture_concurrency = 4;
  // At most this many connections to one picture host across the job, 1..64.
  int host_connections = 16;
};

class SettingsStore {
 public:
  SettingsPage page() const;
  void set_page(SettingsPage page);
  Settings record() const;
  void set_record(Settings record);
  TransferSettings transfer() const;
  // Values outside their ranges are brought to the nearest bound.
  void set_transfer(TransferSettings transfer);

 private:
  mutable Mutex mutex_;
  SettingsPage page_ GUARDED_BY(mutex_);
  Settings record_ GUARDED_BY(mutex_);
  TransferSettings transfer_ GUARDED_BY(mutex_);
};

}  // namespace corvane
