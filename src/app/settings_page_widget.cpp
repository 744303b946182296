#include "app/settings_page_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/desktop_seam.h"
#include "app/listing_rules_tab.h"
#include "app/qt_text.h"
#include "settings/page_numbers.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace corvane::app {
namespace {

// The label has no parent yet; the layout that receives it hands it to the widget it lays out,
// which then owns it.
QLabel* Label(const char* text) { return new QLabel(FromUtf8(text)); }

// A width of 0 leaves the size to the layout. The accessible name is a parameter because a line
// edit has no caption of its own that a screen reader could use.
QLineEdit* Edit(const QString& accessible_name, int width = 0) {
  auto* edit = new QLineEdit;
  edit->setAccessibleName(accessible_name);
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

}  // namespace

SettingsPageWidget::SettingsPageWidget(SettingsStore* store, IniFile* options, DesktopSeam* seam,
                                       QWidget* parent)
    : QWidget(parent), store_(store), options_(options), seam_(seam) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  auto* tabs = new QTabWidget;
  outer->addWidget(tabs);
  auto* page = new QWidget;
  tabs->addTab(page, FromUtf8("宝贝采集设置"));
  auto* column = new QVBoxLayout(page);
  column->setSpacing(2);
  column->setContentsMargins(6, 4, 6, 4);

  // 宝贝图片选项
  auto* pictures = new QGroupBox(FromUtf8("宝贝图片选项"));
  auto* pictures_grid = new QGridLayout(pictures);
  download_pictures_ = new QCheckBox(FromUtf8("下载描述图片"));
  download_pictures_->setObjectName(FromUtf8("选择框6"));
  taobao_only_ = new QCheckBox(FromUtf8("只下载淘宝空间图片"));
  taobao_only_->setObjectName(FromUtf8("选择框7"));
  pictures_grid->addWidget(download_pictures_, 0, 0);
  pictures_grid->addWidget(taobao_only_, 0, 1);
  pictures_grid->addWidget(Label("（只有“下载描述图片”选择时才有效）"), 0, 2);
  auto* failure_label = Label("描述图片下载失败处理方式：");
  failure_choice_ = new QComboBox;
  failure_choice_->setObjectName(FromUtf8("组合框1"));
  for (const char* choice : kFailureChoices) failure_choice_->addItem(FromUtf8(choice));
  failure_choice_->setAccessibleName(failure_label->text());
  failure_label->setBuddy(failure_choice_);
  pictures_grid->addWidget(failure_label, 1, 0);
  pictures_grid->addWidget(failure_choice_, 1, 1);
  pictures_grid->addWidget(Label("（建议选择带删除的选项）"), 1, 2);
  pictures_grid->setColumnStretch(3, 1);
  column->addWidget(pictures);

  // 宝贝信息选项
  auto* info = new QGroupBox(FromUtf8("宝贝信息选项"));
  auto* info_grid = new QGridLayout(info);
  price_adjust_ = new QCheckBox(FromUtf8("价格调整"));
  price_adjust_->setObjectName(FromUtf8("选择框1"));
  price_percent_ = Edit(FromUtf8("价格调整"), 60);
  price_percent_->setObjectName(FromUtf8("编辑框4"));
  price_decimals_ = Edit(FromUtf8("％ 保留小数位"), 40);
  price_decimals_->setObjectName(FromUtf8("编辑框6"));
  info_grid->addWidget(Label("宝贝价格："), 0, 0);
  info_grid->addWidget(price_adjust_, 0, 1);
  info_grid->addWidget(price_percent_, 0, 2);
  info_grid->addWidget(Label("％ 保留小数位"), 0, 3);
  info_grid->addWidget(price_decimals_, 0, 4);
  stock_unify_ = new QCheckBox(FromUtf8("库存统一为"));
  stock_unify_->setObjectName(FromUtf8("选择框2"));
  stock_value_ = Edit(FromUtf8("库存统一为"), 60);
  stock_value_->setObjectName(FromUtf8("编辑框5"));
  info_grid->addWidget(Label("宝贝库存："), 1, 0);
  info_grid->addWidget(stock_unify_, 1, 1);
  info_grid->addWidget(stock_value_, 1, 2);
  info_grid->setColumnStretch(5, 1);
  column->addWidget(info);

  // 替换设置
  auto* replace = new QGroupBox(FromUtf8("替换设置"));
  auto* replace_grid = new QGridLayout(replace);
  const char* const kRows[3] = {"替换一：", "替换二：", "替换三："};
  for (int i = 0; i < 3; ++i) {
    replace_from_[i] = Edit(FromUtf8(kRows[i]), 200);
    replace_to_[i] = Edit(FromUtf8(kRows[i]) + FromUtf8("-->"), 200);
    replace_grid->addWidget(Label(kRows[i]), i, 0);
    replace_grid->addWidget(replace_from_[i], i, 1);
    replace_grid->addWidget(Label("-->"), i, 2);
    replace_grid->addWidget(replace_to_[i], i, 3);
  }
  auto* note = Label(
      "说明： 替换只是简单的替换，比如QQ、手机号等\n"
      "       替换的对象是 宝贝标题跟宝贝描述信息里面的内容");
  note->setMinimumHeight(note->sizeHint().height());
  replace_grid->addWidget(note, 3, 0, 1, 5);
  replace_grid->setColumnStretch(4, 1);
  column->addWidget(replace);

  // 生成选项
  auto* output = new QGroupBox(FromUtf8("生成选项"));
  auto* output_row = new QHBoxLayout(output);
  layout4_ = new QRadioButton(FromUtf8("生成淘宝助理4.X数据"));
  layout4_->setObjectName(FromUtf8("单选框1"));
  layout5_ = new QRadioButton(FromUtf8("生成淘宝助理5.X数据"));
  layout5_->setObjectName(FromUtf8("单选框2"));
  save_ = new QPushButton(FromUtf8("保存配置"));
  save_->setAccessibleName(save_->text());
  output_row->addWidget(layout4_);
  output_row->addWidget(layout5_);
  output_row->addStretch(1);
  output_row->addWidget(save_);
  column->addWidget(output);

  // 下载速度: how many pictures move at once, with their ranges.
  auto* speed = new QGroupBox(FromUtf8("下载速度"));
  auto* speed_row = new QHBoxLayout(speed);
  picture_concurrency_ = new QSpinBox;
  picture_concurrency_->setObjectName(FromUtf8("同时下载图片数"));
  picture_concurrency_->setRange(1, TransferSettings::kMaxPictureConcurrency);
  host_connections_ = new QSpinBox;
  host_connections_->setObjectName(FromUtf8("图片服务器连接数"));
  host_connections_->setRange(1, TransferSettings::kMaxHostConnections);
  const struct {
    QSpinBox* box;
    const char* caption;
  } spins[] = {{picture_concurrency_, "每个宝贝同时下载的图片数"},
               {host_connections_, "每个图片服务器的连接数"}};
  for (const auto& spin : spins) {
    const QString range =
        QStringLiteral("（%1-%2）").arg(spin.box->minimum()).arg(spin.box->maximum());
    spin.box->setAccessibleName(FromUtf8(spin.caption) + range);
    spin.box->setFixedWidth(56);
    auto* label = new QLabel(FromUtf8(spin.caption));
    label->setBuddy(spin.box);
    speed_row->addWidget(label);
    speed_row->addWidget(spin.box);
    speed_row->addWidget(new QLabel(range));
    speed_row->addSpacing(12);
    connect(spin.box, &QSpinBox::valueChanged, this, [this] { StoreValues(); });
  }
  speed_row->addStretch(1);
  column->insertWidget(column->indexOf(output), speed);
  column->addStretch(1);

  rules_tab_ = new ListingRulesTab(store_);
  tabs->addTab(rules_tab_, FromUtf8("上架规则"));

  for (QGroupBox* group : {pictures, info, replace, output, speed}) {
    group->layout()->setContentsMargins(8, 2, 8, 2);
    group->layout()->setSpacing(3);
  }
  for (QCheckBox* box : {download_pictures_, taobao_only_, price_adjust_, stock_unify_}) {
    box->setAccessibleName(box->text());
    connect(box, &QCheckBox::toggled, this, [this] { StoreValues(); });
  }
  for (QRadioButton* radio : {layout4_, layout5_}) {
    radio->setAccessibleName(radio->text());
    connect(radio, &QRadioButton::toggled, this, [this] { StoreValues(); });
  }
  connect(failure_choice_, &QComboBox::currentIndexChanged, this, [this] { StoreValues(); });
  for (QLineEdit* edit : {price_percent_, price_decimals_, stock_value_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { StoreValues(); });
  }
  for (int i = 0; i < 3; ++i) {
    connect(replace_from_[i], &QLineEdit::textChanged, this, [this] { StoreValues(); });
    connect(replace_to_[i], &QLineEdit::textChanged, this, [this] { StoreValues(); });
  }
  connect(save_, &QPushButton::clicked, this, &SettingsPageWidget::Save);
  ShowStoreValues();
}

void SettingsPageWidget::ShowStoreValues() {
  const corvane::SettingsPage page = store_->page();
  showing_ = true;
  download_pictures_->setChecked(page.download_desc_pictures);
  taobao_only_->setChecked(page.taobao_only);
  taobao_only_->setEnabled(page.taobao_only_enabled);
  failure_choice_->setCurrentIndex(
      failure_choice_->findText(FromUtf8(page.failure_choice.c_str())));
  price_adjust_->setChecked(page.price_adjust);
  price_percent_->setText(QString::fromStdString(page.price_percent));
  price_decimals_->setText(QString::fromStdString(page.price_decimals));
  stock_unify_->setChecked(page.stock_unify);
  stock_value_->setText(QString::fromStdString(page.stock_value));
  for (int i = 0; i < 3; ++i) {
    replace_from_[i]->setText(QString::fromStdString(page.replace_pairs[i].first));
    replace_to_[i]->setText(QString::fromStdString(page.replace_pairs[i].second));
  }
  (page.layout4_selected ? layout4_ : layout5_)->setChecked(true);
  const TransferSettings transfer = store_->transfer();
  picture_concurrency_->setValue(transfer.picture_concurrency);
  host_connections_->setValue(transfer.host_connections);
  rules_tab_->ShowStoreValues();
  showing_ = false;
  MarkUnusableNumbers();
}

void SettingsPageWidget::StoreValues() {
  if (showing_) return;
  corvane::SettingsPage page = store_->page();
  page.download_desc_pictures = download_pictures_->isChecked();
  page.taobao_only = taobao_only_->isChecked();
  page.taobao_only_enabled = taobao_only_->isEnabled();
  page.failure_choice = failure_choice_->currentText().toStdString();
  page.price_adjust = price_adjust_->isChecked();
  page.price_percent = price_percent_->text().toStdString();
  page.price_decimals = price_decimals_->text().toStdString();
  page.stock_unify = stock_unify_->isChecked();
  page.stock_value = stock_value_->text().toStdString();
  for (int i = 0; i < 3; ++i) {
    page.replace_pairs[i] = {replace_from_[i]->text().toStdString(),
                             replace_to_[i]->text().toStdString()};
  }
  page.layout4_selected = layout4_->isChecked();
  store_->set_page(std::move(page));
  TransferSettings transfer;
  transfer.picture_concurrency = picture_concurrency_->value();
  transfer.host_connections = host_connections_->value();
  store_->set_transfer(transfer);
  rules_tab_->ShowRuleState();
  MarkUnusableNumbers();
}

void SettingsPageWidget::MarkUnusableNumbers() {
  const std::vector<UnusableNumber> unusable = UnusableNumbers(store_->page());
  const std::pair<UnusableNumber::Box, QLineEdit*> boxes[] = {
      {UnusableNumber::Box::kPricePercent, price_percent_},
      {UnusableNumber::Box::kPriceDecimals, price_decimals_},
      {UnusableNumber::Box::kStockValue, stock_value_},
  };
  for (const auto& [box, edit] : boxes) {
    const auto found = std::find_if(unusable.begin(), unusable.end(),
                                    [box = box](const UnusableNumber& n) { return n.box == box; });
    const bool marked = found != unusable.end();
    if (edit->property("unusable").toBool() == marked && !marked) continue;
    const QString reason = marked ? FromUtf8(UnusableNumberLine(*found)) : QString();
    edit->setProperty("unusable", marked);
    edit->setStyleSheet(marked ? QStringLiteral("QLineEdit { border: 2px solid #d03030; }")
                               : QString());
    edit->setToolTip(reason);
    edit->setAccessibleDescription(reason);
  }
}

void SettingsPageWidget::Save() {
  StoreValues();
  if (const std::optional<std::string> problem = rules_tab_->RuleProblem()) {
    ShowMessage(*seam_, window(), FromUtf8("提示"), FromUtf8(*problem + "，配置没有保存"));
    return;
  }
  const SaveOutcome outcome = SaveSettings(*options_, store_);
  // The unset failure choice has no title of its own; the other outcomes say "提示".
  const bool unset_choice = !outcome.saved && failure_choice_->currentText().isEmpty() &&
                            UnusableNumbers(store_->page()).empty();
  std::string message = outcome.message;
  std::string error;
  if (outcome.saved && !SaveTransferSettings(*options_, *store_, &error)) {
    message = "下载速度的设置没有保存：" + error;
  } else if (outcome.saved && !SaveWordList(options_->path(), store_->page().word_list, &error)) {
    message = "词语表没有保存：" + error;
  }
  ShowMessage(*seam_, window(), unset_choice ? QString() : FromUtf8("提示"), FromUtf8(message));
}

}  // namespace corvane::app
