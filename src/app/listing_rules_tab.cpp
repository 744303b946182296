#include "app/listing_rules_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/qt_text.h"
#include "copyjob/item_fields.h"
#include "settings/settings.h"
#include "settings/word_rules.h"

namespace corvane::app {
namespace {

enum RuleColumn { kFrom, kTo, kMultiplier, kAdd, kRounding, kDirection, kLowest, kColumns };

// The shapes in PriceRounding's order.
constexpr const char* kRoundingCaptions[] = {"不取整", "整元", "尾数.9", "尾数.99", "个位为9"};
constexpr const char* kDirectionCaptions[] = {"就近", "向上"};

QString NumberCell(double value) { return QString::number(value, 'g', 12); }

// Labels that show outside text (titles, typed words) never read it as markup.
QLabel* PlainLabel(const QString& text = QString()) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QComboBox* Combo(const char* const* captions, int count, const QString& accessible_name) {
  auto* combo = new QComboBox;
  for (int i = 0; i < count; ++i) combo->addItem(FromUtf8(captions[i]));
  combo->setAccessibleName(accessible_name);
  return combo;
}

}  // namespace

ListingRulesTab::ListingRulesTab(SettingsStore* store, QWidget* parent)
    : QWidget(parent), store_(store) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(3);
  column->setContentsMargins(6, 4, 6, 4);

  // 价格规则: the table, its buttons, which price rule applies, the example.
  auto* prices = new QGroupBox(
      FromUtf8("价格规则（按原价区间，从上到下第一条符合的规则生效；“原价到”空着表示没有上限）"));
  auto* prices_grid = new QGridLayout(prices);
  rules_ = new QTableWidget(0, kColumns);
  rules_->setObjectName(FromUtf8("价格规则"));
  rules_->setAccessibleName(FromUtf8("价格规则"));
  rules_->setHorizontalHeaderLabels({FromUtf8("原价从"), FromUtf8("原价到"), FromUtf8("乘以"),
                                     FromUtf8("再加减"), FromUtf8("取整"), FromUtf8("方式"),
                                     FromUtf8("最低价")});
  rules_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  rules_->horizontalHeaderItem(kTo)->setToolTip(FromUtf8("空着表示没有上限"));
  rules_->horizontalHeaderItem(kAdd)->setToolTip(FromUtf8("例如 2 或 -5，空着表示不加减"));
  rules_->horizontalHeaderItem(kLowest)->setToolTip(FromUtf8("空着表示没有最低价"));
  rules_->verticalHeader()->setDefaultSectionSize(22);
  rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rules_->setFixedHeight(112);
  add_rule_ = new QPushButton(FromUtf8("添加规则"));
  remove_rule_ = new QPushButton(FromUtf8("删除规则"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add_rule_);
  buttons->addWidget(remove_rule_);
  buttons->addStretch(1);
  prices_grid->addWidget(rules_, 0, 0, 1, 3);
  prices_grid->addLayout(buttons, 0, 3);
  rule_state_ = PlainLabel();
  rule_state_->setObjectName(FromUtf8("价格规则状态"));
  prices_grid->addWidget(rule_state_, 1, 0, 1, 4);
  auto* example_label = new QLabel(FromUtf8("示例原价："));
  example_price_ = new QLineEdit(QStringLiteral("100.00"));
  example_price_->setAccessibleName(FromUtf8("示例原价"));
  example_price_->setFixedWidth(80);
  example_label->setBuddy(example_price_);
  example_ = PlainLabel();
  example_->setObjectName(FromUtf8("价格示例"));
  prices_grid->addWidget(example_label, 2, 0);
  prices_grid->addWidget(example_price_, 2, 1);
  prices_grid->addWidget(example_, 2, 2, 1, 2);
  prices_grid->setColumnStretch(2, 1);
  column->addWidget(prices);

  // 词语 and 标题 side by side.
  auto* lower = new QHBoxLayout;
  auto* words = new QGroupBox(FromUtf8("词语替换与删除（标题和描述文字）"));
  auto* words_column = new QVBoxLayout(words);
  words_column->addWidget(
      PlainLabel(FromUtf8("每行一条：“旧词=>新词”替换，只写一个词表示删除，#后面是说明。")));
  words_ = new QPlainTextEdit;
  words_->setObjectName(FromUtf8("词语表"));
  words_->setAccessibleName(FromUtf8("词语表"));
  words_->setTabChangesFocus(true);
  words_column->addWidget(words_, 1);
  auto* words_row = new QHBoxLayout;
  starter_words_ = new QPushButton(FromUtf8("填入常用禁用词"));
  word_state_ = PlainLabel();
  word_state_->setObjectName(FromUtf8("词语表状态"));
  words_row->addWidget(starter_words_);
  words_row->addWidget(word_state_, 1);
  words_column->addLayout(words_row);
  lower->addWidget(words, 1);

  auto* titles = new QGroupBox(FromUtf8("标题与预览"));
  auto* titles_column = new QVBoxLayout(titles);
  shorten_titles_ = new QCheckBox(FromUtf8("标题超过60字节（30个汉字）时自动缩短"));
  shorten_titles_->setObjectName(FromUtf8("缩短标题"));
  shorten_titles_->setAccessibleName(shorten_titles_->text());
  titles_column->addWidget(shorten_titles_);
  preview_button_ = new QPushButton(FromUtf8("预览列表第一个宝贝"));
  preview_button_->setAccessibleName(preview_button_->text());
  titles_column->addWidget(preview_button_);
  preview_ = PlainLabel(FromUtf8("按上面的规则，看看列表第一个宝贝的标题和价格会变成什么样。"));
  preview_->setObjectName(FromUtf8("预览结果"));
  preview_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  titles_column->addWidget(preview_, 1);
  lower->addWidget(titles, 1);
  column->addLayout(lower, 1);

  for (QGroupBox* group : {prices, words, titles}) {
    group->layout()->setContentsMargins(8, 2, 8, 4);
    group->layout()->setSpacing(3);
  }

  connect(rules_, &QTableWidget::itemChanged, this, [this] { StoreValues(); });
  connect(add_rule_, &QPushButton::clicked, this, [this] {
    // A new rule starts where the last one ends, so that ranges follow on.
    PriceRule rule;
    const TableRules table = ReadTable();
    if (!table.rules.empty() && table.rules.back().to) rule.from = *table.rules.back().to;
    AddRuleRow(rule);
    StoreValues();
  });
  connect(remove_rule_, &QPushButton::clicked, this, [this] {
    const int row = rules_->currentRow() >= 0 ? rules_->currentRow() : rules_->rowCount() - 1;
    if (row < 0) return;
    rules_->removeRow(row);
    StoreValues();
  });
  connect(example_price_, &QLineEdit::textChanged, this, [this] { ShowRuleState(); });
  connect(words_, &QPlainTextEdit::textChanged, this, [this] { StoreValues(); });
  connect(starter_words_, &QPushButton::clicked, this, [this] {
    QString text = words_->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    words_->setPlainText(text + FromUtf8(std::string(StarterWordList())));
  });
  connect(shorten_titles_, &QCheckBox::toggled, this, [this] { StoreValues(); });
  connect(preview_button_, &QPushButton::clicked, this, &ListingRulesTab::StartPreview);
  connect(&preview_watcher_, &QFutureWatcher<ItemPreview>::finished, this,
          &ListingRulesTab::PreviewDone);
  ShowStoreValues();
}

ListingRulesTab::~ListingRulesTab() {
  preview_cancel_.Cancel();
  preview_watcher_.waitForFinished();
}

void ListingRulesTab::AddRuleRow(const PriceRule& rule) {
  const int row = rules_->rowCount();
  const bool was_showing = showing_;
  showing_ = true;  // the cells are filled one by one; store once at the end
  rules_->insertRow(row);
  rules_->setItem(row, kFrom, new QTableWidgetItem(NumberCell(rule.from)));
  rules_->setItem(row, kTo, new QTableWidgetItem(rule.to ? NumberCell(*rule.to) : QString()));
  rules_->setItem(row, kMultiplier, new QTableWidgetItem(NumberCell(rule.multiplier)));
  rules_->setItem(row, kAdd,
                  new QTableWidgetItem(rule.add == 0 ? QString() : NumberCell(rule.add)));
  rules_->setItem(row, kLowest,
                  new QTableWidgetItem(rule.lowest ? NumberCell(*rule.lowest) : QString()));
  const QString number = QString::number(row + 1);
  auto* rounding = Combo(kRoundingCaptions, 5, FromUtf8("取整") + number);
  rounding->setCurrentIndex(static_cast<int>(rule.rounding));
  auto* direction = Combo(kDirectionCaptions, 2, FromUtf8("方式") + number);
  direction->setCurrentIndex(rule.round_up ? 1 : 0);
  rules_->setCellWidget(row, kRounding, rounding);
  rules_->setCellWidget(row, kDirection, direction);
  connect(rounding, &QComboBox::currentIndexChanged, this, [this] { StoreValues(); });
  connect(direction, &QComboBox::currentIndexChanged, this, [this] { StoreValues(); });
  showing_ = was_showing;
}

ListingRulesTab::TableRules ListingRulesTab::ReadTable() const {
  TableRules table;
  for (int row = 0; row < rules_->rowCount(); ++row) {
    auto cell = [&](int column) {
      const QTableWidgetItem* item = rules_->item(row, column);
      return item ? ToUtf8(item->text().trimmed()) : std::string();
    };
    // The cells are put together in the rule's text form, so that the table, the command line
    // and the options file share one reading with one set of reasons.
    std::string text = cell(kFrom) + "-" + cell(kTo) + ":";
    const std::string multiplier = cell(kMultiplier);
    const std::string add = cell(kAdd);
    if (!multiplier.empty() || add.empty()) text += "x" + (multiplier.empty() ? "1" : multiplier);
    if (!add.empty()) text += (add[0] == '-' || add[0] == '+') ? add : "+" + add;
    const auto* rounding = qobject_cast<const QComboBox*>(rules_->cellWidget(row, kRounding));
    const auto* direction = qobject_cast<const QComboBox*>(rules_->cellWidget(row, kDirection));
    text += ":" + std::string(RoundingName(static_cast<PriceRounding>(
                      rounding ? std::max(0, rounding->currentIndex()) : 0)));
    if (direction && direction->currentIndex() == 1) text += "-up";
    if (const std::string lowest = cell(kLowest); !lowest.empty()) text += ":min=" + lowest;
    std::string reason;
    if (std::optional<PriceRule> rule = ParsePriceRule(text, &reason)) {
      table.rules.push_back(*rule);
    } else if (!table.problem) {
      table.problem = "价格规则第" + std::to_string(row + 1) + "条无法使用：" + reason;
    }
  }
  return table;
}

std::optional<std::string> ListingRulesTab::RuleProblem() const { return ReadTable().problem; }

void ListingRulesTab::ShowStoreValues() {
  const SettingsPage page = store_->page();
  showing_ = true;
  rules_->setRowCount(0);
  for (const PriceRule& rule : page.price_rules) AddRuleRow(rule);
  words_->setPlainText(FromUtf8(page.word_list));
  shorten_titles_->setChecked(page.shorten_titles);
  showing_ = false;
  ShowRuleState();
  ShowWordState();
}

void ListingRulesTab::StoreValues() {
  if (showing_) return;
  SettingsPage page = store_->page();
  // While a row is no rule the last whole table stays in force: a half-typed rule must not
  // reorder the ranges of a running job.
  const TableRules table = ReadTable();
  if (!table.problem) page.price_rules = table.rules;
  page.word_list = ToUtf8(words_->toPlainText());
  page.shorten_titles = shorten_titles_->isChecked();
  store_->set_page(std::move(page));
  ShowRuleState();
  ShowWordState();
}

void ListingRulesTab::ShowRuleState() {
  const SettingsPage page = store_->page();
  const TableRules table = ReadTable();
  if (table.problem) {
    rule_state_->setText(FromUtf8(*table.problem));
  } else if (!table.rules.empty()) {
    rule_state_->setText(
        FromUtf8("按上面的价格规则计算价格（“价格调整”的百分比此时不使用）；"
                 "不在任何区间的价格保持不变。"));
  } else if (page.price_adjust) {
    rule_state_->setText(FromUtf8("没有价格规则：按“宝贝采集设置”里“价格调整”的百分比计算价格。"));
  } else {
    rule_state_->setText(FromUtf8("没有价格规则，也没有勾选“价格调整”：价格保持不变。"));
  }

  const std::string typed = ToUtf8(example_price_->text().trimmed());
  const std::optional<double> price = PriceValue(typed);
  if (!price) {
    example_->setText(FromUtf8("示例原价不是数字"));
    return;
  }
  const std::vector<PriceRule>& rules = table.problem ? page.price_rules : table.rules;
  std::string after = typed + "（价格不变）";
  if (!rules.empty()) {
    if (const std::optional<size_t> holding = FirstRuleHolding(rules, *price)) {
      after = FenText(ApplyPriceRuleFen(rules[*holding], *price)) + "（第" +
              std::to_string(*holding + 1) + "条规则）";
    }
  } else if (page.price_adjust) {
    after = AdjustPrice(typed, page.price_percent, page.price_decimals) + "（价格调整 " +
            page.price_percent + "％）";
  }
  example_->setText(FromUtf8(typed + " → " + after));
}

void ListingRulesTab::ShowWordState() {
  std::vector<WordRuleProblem> problems;
  const std::vector<WordRule> rules = ParseWordRules(ToUtf8(words_->toPlainText()), &problems);
  if (!problems.empty()) {
    word_state_->setText(FromUtf8(WordRuleProblemText(problems) + "（这些行不会使用）"));
  } else if (rules.empty()) {
    word_state_->setText(FromUtf8("没有词语规则"));
  } else {
    word_state_->setText(FromUtf8(std::to_string(rules.size()) + " 条词语规则"));
  }
}

void ListingRulesTab::StartPreview() {
  if (preview_watcher_.isRunning()) return;
  if (!preview_call_) {
    preview_->setText(FromUtf8("没有可以预览的宝贝列表"));
    return;
  }
  StoreValues();
  preview_button_->setEnabled(false);
  preview_->setText(FromUtf8("正在获取列表第一个宝贝……"));
  preview_cancel_.Reset();
  preview_watcher_.setFuture(QtConcurrent::run(
      [call = preview_call_, cancel = &preview_cancel_] { return call(cancel); }));
}

void ListingRulesTab::PreviewDone() {
  preview_button_->setEnabled(true);
  const ItemPreview preview = preview_watcher_.result();
  if (!preview.ok()) {
    preview_->setText(FromUtf8("无法预览：" + preview.error));
    return;
  }
  std::string title_note = "（" + std::to_string(preview.title_bytes) + "字节";
  if (preview.title_shortened) {
    title_note += "，已缩短";
  } else if (preview.title_bytes > kTitleByteLimit) {
    title_note += "，超过" + std::to_string(kTitleByteLimit) + "字节";
  }
  title_note += "）";
  std::string text = "宝贝 " + preview.item_id + "\n标题：" + preview.title_before + "\n  → " +
                     preview.title_after + title_note + "\n价格：" + preview.price_before + " → " +
                     preview.price_after;
  if (preview.price_not_a_number) text += "（原价不是数字，未按规则调整）";
  preview_->setText(FromUtf8(text));
}

}  // namespace corvane::app
