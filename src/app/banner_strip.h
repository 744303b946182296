#pragma once

// BannerStrip is the strip "画板8" under the navigation bar: a picture in the shade of the tab
// last chosen and the description label "透明标签14". It also holds the one table that says what
// each navigation tab does — the page it shows, the collection mode it chooses, the description
// it puts in the strip — so that no other part of the window numbers tabs or pages by hand.
// Window thread only.

#include <QLabel>
#include <optional>

#include "collect/address_mode.h"

namespace corvane::app {

// The pages of the main tab control "高级选择夹1", in their order.
enum class Page { kStart = 0, kCollect = 1, kSettings = 2, kHelp = 3 };

// The navigation bar's tabs, numbered as the bar numbers them (from 1, in their order).
enum class BannerTab { kStart = 1, kItem, kCategory, kShop, kSettings, kHelp, kExit };

// What a tab does when it is clicked.
struct BannerTabRole {
  BannerTab tab;
  const char* caption;       // the bar's caption, e.g. "单个采集"
  std::optional<Page> page;  // nullopt: the tab opens the exit confirmation instead
  AddressMode mode;          // kNone: the mode stays as it is
  const char* description;   // the strip's text ("" for none)
  const char* strip_name;    // the word drawn at the strip's left
};

// The role of each tab; nullptr for a number that is no tab.
const BannerTabRole* RoleOfTab(int tab_number);
// The tab that shows the page in the mode (the collection tabs by mode, the others by page);
// nullopt for the collect page without a mode, which no tab stands for.
std::optional<BannerTab> TabShowing(Page page, AddressMode mode);
// The address box's hint and the address label of a mode; before any mode is chosen there is
// no hint (the box starts with the single-item hint all the same) and the label "商品地址：".
const char* HintOfMode(AddressMode mode);
const char* LabelOfMode(AddressMode mode);

class BannerStrip : public QLabel {
  Q_OBJECT

 public:
  explicit BannerStrip(QWidget* parent = nullptr);

  // Shows the tab's picture and description.
  void ShowTab(BannerTab tab);
  QString description() const;

 private:
  QLabel* description_;  // "透明标签14"
};

}  // namespace corvane::app
