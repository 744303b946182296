#pragma once

// ListingRulesTab is the settings page's inner tab "上架规则": the price rules by range as a small
// editable table with a live example and a line saying whether the rules or the percentage
// apply, the word list with the starter list of words listings must not use, the title limit
// option, and a preview of the list's first item before and after the rules. Every edit is
// written to the SettingsStore at once, like the page's other controls; saving goes through the
// page's "保存配置". The preview is fetched once when asked, off the window thread. Window thread
// only.

#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copyjob/item_preview.h"
#include "net/cancel_token.h"
#include "settings/price_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace corvane {
class SettingsStore;
}  // namespace corvane

namespace corvane::app {

class ListingRulesTab : public QWidget {
  Q_OBJECT

 public:
  // The preview's work: it runs on a pool thread and must honour the token.
  using PreviewCall = std::function<ItemPreview(const CancelToken*)>;

  // The store must outlive the tab.
  explicit ListingRulesTab(SettingsStore* store, QWidget* parent = nullptr);
  ~ListingRulesTab() override;

  // Fills the controls from the store's page.
  void ShowStoreValues();
  // Without a call the preview button says that no list is at hand.
  void set_preview(PreviewCall call) { preview_call_ = std::move(call); }
  // The first table row that is no rule, as "价格规则第N条无法使用：…"; nullopt when all are.
  std::optional<std::string> RuleProblem() const;
  // Says again which price rule applies and what the example becomes (the percentage lives on
  // the other tab).
  void ShowRuleState();

 private:
  struct TableRules {
    std::vector<PriceRule> rules;
    std::optional<std::string> problem;
  };
  TableRules ReadTable() const;
  void AddRuleRow(const PriceRule& rule);
  void StoreValues();
  void ShowWordState();
  void StartPreview();
  void PreviewDone();

  SettingsStore* store_;
  bool showing_ = false;  // true while ShowStoreValues fills the controls

  QTableWidget* rules_;
  QPushButton* add_rule_;
  QPushButton* remove_rule_;
  QLabel* rule_state_;
  QLineEdit* example_price_;
  QLabel* example_;
  QPlainTextEdit* words_;
  QPushButton* starter_words_;
  QLabel* word_state_;
  QCheckBox* shorten_titles_;
  QPushButton* preview_button_;
  QLabel* preview_;

  PreviewCall preview_call_;
  CancelToken preview_cancel_;
  QFutureWatcher<ItemPreview> preview_watcher_;
};

}  // namespace corvane::app
