#pragma once

// SettingsPageWidget is the page "配置" with its inner tab "宝贝采集设置": the picture, price,
// stock, replacement and layout controls and the download speed (pictures at once per item,
// connections per picture host, with their ranges) bound to the SettingsStore. Every edit is
// written to the store at once, so a running copy job reads the price, stock and replacement boxes
// live; the record fields change only through LoadSettings and "保存配置" (SaveSettings), whose
// message goes through the desktop seam. A ticked box whose number cannot be used is marked as
// soon as it is so. Window thread only.

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvane {
class IniFile;
class SettingsStore;
}  // namespace corvane

namespace corvane::app {

class DesktopSeam;
class ListingRulesTab;

class SettingsPageWidget : public QWidget {
  Q_OBJECT

 public:
  // All three must outlive the page.
  SettingsPageWidget(SettingsStore* store, IniFile* options, DesktopSeam* seam,
                     QWidget* parent = nullptr);

  // Shows the store's page values (after LoadSettings), including the one-time enabling of
  // "只下载淘宝空间图片".
  void ShowStoreValues();
  // The handler of "保存配置". A price rule that cannot be read, or a ticked box without a usable
  // number, is said and nothing is saved; after options.ini the word list is written beside it.
  void Save();
  // The inner tab "上架规则".
  ListingRulesTab* rules_tab() const { return rules_tab_; }

 private:
  // Writes the controls' values into the store.
  void StoreValues();
  // Marks each number box that its ticked box would use and that holds no usable number
  // (settings/page_numbers.h): a red frame, the reason as tool tip and accessible description,
  // and the property "unusable" true.
  void MarkUnusableNumbers();

  SettingsStore* store_;
  IniFile* options_;
  DesktopSeam* seam_;
  bool showing_ = false;  // true while ShowStoreValues fills the controls

  QCheckBox* download_pictures_;
  QCheckBox* taobao_only_;
  QComboBox* failure_choice_;
  QCheckBox* price_adjust_;
  QLineEdit* price_percent_;
  QLineEdit* price_decimals_;
  QCheckBox* stock_unify_;
  QLineEdit* stock_value_;
  std::array<QLineEdit*, 3> replace_from_;
  std::array<QLineEdit*, 3> replace_to_;
  QRadioButton* layout4_;
  QRadioButton* layout5_;
  QPushButton* save_;
  QSpinBox* picture_concurrency_;  // [TRANSFER] picture_concurrency
  QSpinBox* host_connections_;     // [TRANSFER] host_connections
  ListingRulesTab* rules_tab_;
};

}  // namespace corvane::app
