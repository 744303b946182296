#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/completion_window.h"
#include "app/desktop_seam.h"
#include "app/exit_confirmation.h"
#include "app/item_list_model.h"
#include "app/log_box.h"
#include "app/qt_text.h"
#include "app/settings_page_widget.h"
#include "base/clock.h"
#include "collect/list_commands.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "copyjob/job_outcome.h"
#include "settings/settings_file.h"
#include "startup/startup.h"
#include "text/time_text.h"
#include "ui/navigation_bar.h"
#include "ui/program_navigation.h"
#include "ui/skin_calls.h"
#include "ui/theme_engine.h"

namespace corvane::app {
namespace {

constexpr char kTitle[] = "Corvane V3.21";
constexpr char kNoticeTitle[] = "提示";
constexpr int kTitleBarHeight = 30;

// The hint and the label of each collection mode.
struct ModeTexts {
  const char* hint;
  const char* label;
};
ModeTexts TextsOf(AddressMode mode) {
  switch (mode) {
    case AddressMode::kItem:
      return {"请输入宝贝地址", "宝贝地址："};
    case AddressMode::kCategory:
      return {"请输入列表地址", "列表地址："};
    case AddressMode::kShop:
      return {"请输入店铺地址", "店铺地址："};
    case AddressMode::kNone:
      break;
  }
  return {"", "商品地址："};
}

// The descriptions the banner strip shows per navigation tab (1-based; 7 leaves it alone).
const char* const kDescriptions[7] = {
    "",
    "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个",
    "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集",
    "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集",
    "可以对采集的一些信息进行设置",
    "",
    ""};

// The banner strip's picture for a navigation tab: the banner colour fading out, with a band
// of the tab's own shade behind the description.
QPixmap StripPicture(int tab) {
  static const QColor kShades[6] = {QColor(179, 71, 24),  QColor(196, 96, 30),
                                    QColor(168, 60, 60),  QColor(150, 90, 20),
                                    QColor(110, 100, 90), QColor(70, 120, 150)};
  const QColor shade = kShades[std::clamp(tab, 1, 6) - 1];
  QPixmap picture(704, 38);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 704, 0);
  gradient.setColorAt(0, shade);
  gradient.setColorAt(0.25, shade.lighter(170));
  gradient.setColorAt(1, QColor(245, 247, 252));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 60));
  for (int i = 0; i < 5; ++i) painter.drawEllipse(QPoint(24 + i * 26, 19), 8 - i, 8 - i);
  painter.setPen(QColor(255, 255, 255, 230));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(14);
  painter.setFont(font);
  static const char* const kNames[6] = {"开始", "单品", "列表", "店铺", "配置", "帮助"};
  painter.drawText(QRect(0, 0, 150, 38), Qt::AlignCenter, U(kNames[std::clamp(tab, 1, 6) - 1]));
  return picture;
}

QPushButton* Button(const char* caption, const char* name = nullptr) {
  auto* button = new QPushButton(U(caption));
  button->setAccessibleName(button->text());
  if (name != nullptr) button->setObjectName(U(name));
  return button;
}

}  // namespace

MainWindow::MainWindow(WindowContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setWindowTitle(U(kTitle));
  setObjectName(U("启动窗口"));
  setFixedSize(703, 668 - kTitleBarHeight);
  setWindowIcon(QIcon(QStringLiteral(":/corvane/app/corvane.png")));

  banner_host_ = BuildBanner();
  auto* line = new QFrame(this);
  line->setObjectName(U("画板3"));
  line->setGeometry(0, 64, 755, 2);
  line->setFrameShape(QFrame::HLine);
  strip_ = new QLabel(this);
  strip_->setObjectName(U("画板8"));
  strip_->setGeometry(-1, 65, 704, 38);
  description_ = new QLabel(strip_);
  description_->setObjectName(U("透明标签14"));
  description_->setGeometry(160, 10, 528, 24);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(U("高级选择夹1"));
  pages_->setGeometry(-3, 107, 702, 469);
  pages_->tabBar()->hide();
  pages_->setDocumentMode(true);
  pages_->addTab(BuildStartPage(), U("开始"));
  pages_->addTab(BuildCollectPage(), U("采集"));
  settings_page_ = new SettingsPageWidget(&context_.startup->settings(),
                                          &context_.startup->options(), context_.seam);
  pages_->addTab(settings_page_, U("配置"));
  pages_->addTab(BuildHelpPage(), U("帮助"));

  status_bar_ = new QFrame(this);
  status_bar_->setObjectName(U("状态条1"));
  status_bar_->setGeometry(0, height() - 20, 723, 20);
  static_cast<QFrame*>(status_bar_)->setFrameShape(QFrame::StyledPanel);
  status_bar_->setAccessibleName(U("状态条"));

  BuildSliders();

  CollectEnvironment collect;
  collect.list = &list_;
  collect.log = &log_;
  collect.mode = &mode_;
  collect.item_host = context_.startup->services().item_host;
  collect.mall_host = context_.startup->services().mall_host;
  collect.clock = context_.clock;
  collector_ = std::make_unique<ItemCollector>(std::move(collect));

  trim_timer_ = new QTimer(this);
  trim_timer_->setInterval(3000);
  connect(trim_timer_, &QTimer::timeout, this, &MainWindow::TrimMemory);
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(200);
  connect(progress_timer_, &QTimer::timeout, this, &MainWindow::UpdateProgress);
  connect(
      this, &MainWindow::JobFinishedOnWorker, this,
      [this](int total, int success, int failure) {
        CompletionSummary summary;
        summary.total = total;
        summary.success = success;
        summary.failure = failure;
        JobFinished(summary);
      },
      Qt::QueuedConnection);
  connect(this, &MainWindow::JobEndedOnWorker, this, &MainWindow::JobEnded, Qt::QueuedConnection);
  SetIdleButtons();
}

MainWindow::~MainWindow() {
  if (stopper_.joinable()) stopper_.join();
  // The job and the collector report to the list, the log and this window: they go first.
  job_.reset();
  collector_.reset();
  if (tray_ != nullptr) tray_->hide();
  // The pages and the model subscribe to the list and the log, which are members: they go
  // before the members do (children are otherwise deleted after them).
  delete pages_;
  delete model_;
}

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* MainWindow::BuildBanner() {
  auto* host = new QLabel(this);
  host->setObjectName(U("透明标签3"));
  host->setGeometry(0, 0, 736, 64);
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, QColor(179, 71, 24));
  host->setPalette(palette);
  return host;
}

QTextBrowser* MainWindow::HelpBrowser(const QString& resource) {
  auto* browser = new QTextBrowser;
  browser->setOpenLinks(false);
  browser->document()->setDocumentMargin(8);
  QFile file(resource);
  QString html;
  if (file.open(QIODevice::ReadOnly)) html = QString::fromUtf8(file.readAll());
  const ServiceConfig& services = context_.startup->services();
  // The bundled pages link to the configured addresses by these names.
  html.replace(QStringLiteral("corvane:help"), Q(services.help_url));
  html.replace(QStringLiteral("corvane:news"), Q(services.news_url));
  html.replace(QStringLiteral("corvane:link"), Q(services.link_url));
  html.replace(QStringLiteral("corvane:failure"), Q(services.failure_help_url));
  browser->setHtml(html);
  connect(browser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { context_.seam->OpenUrl(url); });
  return browser;
}

QWidget* MainWindow::BuildStartPage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(10, 10, 10, 10);
  auto* intro = new QTextBrowser;
  intro->setObjectName(U("开始页介绍"));
  intro->setAccessibleName(U("软件介绍"));
  intro->setPlainText(
      U("1、Corvane能批量复制淘宝上任何宝贝，让广大店主快速开店，每秒钟复制1-5个宝贝，快速稳定，"
        "让您把更多的时间放在如何发展店铺上。\n\n"
        "2、淘宝宝贝复制，完全傻瓜操作，使用极其简便：地址栏中输入被下载宝贝或店铺或分类的地址，"
        "点击“添加到列表”，再点击“生成数据包”便可下载完整宝贝信息。具体使用帮助请点软件右边链接"
        "或点软件上方菜单中的帮助。\n\n"
        "3、使用协议：一旦使用本软件产品，即表示同意接受协议，包括：复制下来的宝贝仅能用于研究学习"
        "之用，不得存在侵权行为，需遵守淘宝网相关规定等，具体使用协议见使用帮助。"));
  row->addWidget(intro, 1);

  auto* side = new QVBoxLayout;
  QTextBrowser* news = HelpBrowser(QStringLiteral(":/corvane/app/start.html"));
  news->setObjectName(U("最新消息"));
  news->setAccessibleName(U("最新消息"));
  news->setFixedSize(384, 240);
  side->addWidget(news);
  auto* link = new QToolButton;
  link->setObjectName(U("图片链接"));
  link->setIcon(QIcon(QStringLiteral(":/corvane/app/corvane.png")));
  link->setIconSize(QSize(48, 48));
  link->setText(U("访问网站"));
  link->setAccessibleName(U("访问网站"));
  link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(link, &QToolButton::clicked, this,
          [this] { context_.seam->OpenUrl(QUrl(Q(context_.startup->services().link_url))); });
  side->addWidget(link, 0, Qt::AlignLeft);
  side->addStretch(1);
  row->addLayout(side);
  return page;
}

QWidget* MainWindow::BuildHelpPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  QTextBrowser* help = HelpBrowser(QStringLiteral(":/corvane/app/help.html"));
  help->setObjectName(U("使用帮助"));
  help->setAccessibleName(U("使用帮助"));
  column->addWidget(help);
  return page;
}

QWidget* MainWindow::BuildCollectPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(10, 8, 10, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(5);

  address_label_ = new QLabel(U("商品地址："));
  address_box_ = new QLineEdit(U("请输入宝贝地址"));
  address_box_->setObjectName(U("编辑框1"));
  address_box_->setAccessibleName(address_label_->text());
  address_label_->setBuddy(address_box_);
  address_box_->installEventFilter(this);
  QPushButton* add = Button("添加到列表");
  connect(add, &QPushButton::clicked, this, &MainWindow::AddToList);
  connect(address_box_, &QLineEdit::returnPressed, this, &MainWindow::AddToList);
  grid->addWidget(address_label_, 0, 0);
  grid->addWidget(address_box_, 0, 1);
  grid->addWidget(add, 0, 2);

  auto* output_label = new QLabel(U("保存路径："));
  output_box_ = new QLineEdit;
  output_box_->setObjectName(U("编辑框3"));
  output_box_->setAccessibleName(output_label->text());
  output_label->setBuddy(output_box_);
  QPushButton* change = Button("更改");
  connect(change, &QPushButton::clicked, this, &MainWindow::ChangeOutputFile);
  grid->addWidget(output_label, 1, 0);
  grid->addWidget(output_box_, 1, 1);
  grid->addWidget(change, 1, 2);

  model_ = new ItemListModel(&list_, this);
  list_view_ = new QTableView;
  list_view_->setObjectName(U("超级列表框1"));
  list_view_->setModel(model_);
  list_view_->setAccessibleName(U("名称 价格 宝贝地址 ID"));
  list_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_view_->setWordWrap(false);
  list_view_->verticalHeader()->setDefaultSectionSize(20);
  list_view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_view_->horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < 4; ++c) list_view_->setColumnWidth(c, ItemListModel::kColumnWidths[c]);
  connect(list_view_, &QWidget::customContextMenuRequested, this, &MainWindow::ShowListMenu);
  connect(list_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::SelectionToList);
  connect(list_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &MainWindow::SelectionToList);
  connect(model_, &ItemListModel::Refreshed, this, [this] {
    SelectionFromList();
    UpdateCount();
  });
  grid->addWidget(list_view_, 2, 0, 2, 2);

  auto* panel = new QVBoxLayout;
  panel->setSpacing(4);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(new QLabel(U("宝贝数：")));
  count_label_ = new QLabel(U("0"));
  count_label_->setObjectName(U("透明标签4"));
  count_row->addWidget(count_label_, 1);
  panel->addLayout(count_row);
  QPushButton* remove = Button("删除");
  QPushButton* clear = Button("清空");
  QPushButton* import = Button("导入列表");
  QPushButton* export_list = Button("导出列表");
  start_ = Button("生成数据包", "开始");
  pause_ = Button("暂停", "暂停按钮");
  stop_ = Button("停止", "停止按钮");
  connect(remove, &QPushButton::clicked, this, &MainWindow::DeleteSelected);
  connect(clear, &QPushButton::clicked, this, &MainWindow::ClearList);
  connect(import, &QPushButton::clicked, this, &MainWindow::ImportList);
  connect(export_list, &QPushButton::clicked, this, &MainWindow::ExportList);
  connect(start_, &QPushButton::clicked, this, &MainWindow::StartJob);
  connect(pause_, &QPushButton::clicked, this, &MainWindow::PauseOrResume);
  connect(stop_, &QPushButton::clicked, this, &MainWindow::StopJob);
  for (QPushButton* button : {remove, clear, import, export_list}) panel->addWidget(button);
  panel->addSpacing(8);
  for (QPushButton* button : {start_, pause_, stop_}) panel->addWidget(button);
  panel->addStretch(1);
  grid->addLayout(panel, 2, 2, 2, 1);
  for (QPushButton* button :
       {add, change, remove, clear, import, export_list, start_, pause_, stop_}) {
    button->setFixedWidth(92);
  }
  grid->setColumnStretch(1, 1);

  progress_ = new QProgressBar;
  progress_->setObjectName(U("进度条"));
  progress_->setAccessibleName(U("进度"));
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v/%m"));
  progress_->setMaximumHeight(16);
  grid->addWidget(progress_, 4, 0, 1, 3);

  auto* log_tabs = new QTabWidget;
  log_box_ = new LogBox(&log_);
  log_box_->setObjectName(U("编辑框2"));
  log_box_->setAccessibleName(U("操作记录"));
  log_tabs->addTab(log_box_, U("操作记录"));
  log_tabs->setFixedHeight(128);
  grid->addWidget(log_tabs, 5, 0, 1, 3);
  grid->setRowStretch(3, 1);
  UpdateCount();
  return page;
}

void MainWindow::BuildSliders() {
  const int tops[3] = {88, 113, 137};
  const char* const names[3] = {"滑块条1", "滑块条2", "滑块条3"};
  for (int i = 0; i < 3; ++i) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(U(names[i]));
    slider->setGeometry(760, tops[i], 125, 20);
    slider->setRange(0, i == 0 ? 361 : 201);
    slider->setValue(i == 0 ? 180 : 101);
    slider->setAccessibleName(U(i == 0 ? "色调" : i == 1 ? "饱和度" : "亮度"));
    connect(slider, &QSlider::sliderReleased, this, [this, i, slider] {
      const ui::HsvTint tint =
          tint_.OnSliderReleased(static_cast<ui::SkinTint::Slider>(i), slider->value());
      ui::SkinAdjustHsv(context_.skin, tint.hue, tint.saturation, tint.brightness);
    });
    sliders_[i] = slider;
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up steps

void MainWindow::ApplyStartupSkin() {
  const QByteArray theme = ui::BuiltInThemeDescription();
  ui::SkinAttach(context_.skin, std::as_bytes(std::span(theme.constData(), theme.size())));
  ui::SkinSetTitleMenuBar(context_.skin, this, 1, 22, 0, 15);
  ui::SkinAdjustHsv(context_.skin, 180, -14, 10);
}

void MainWindow::SetCredentials(CredentialList credentials) {
  credentials_ = std::move(credentials);
}

void MainWindow::ShowStartBanner() { ShowBannerPicture(1); }

void MainWindow::SetDefaultOutputPath() {
  output_box_->setText(Q(context_.startup->DefaultOutputPath(*context_.clock)));
}

void MainWindow::ApplyStartupSizes() {
  // 625 pixels high with its frame: the title bar takes the rest.
  setFixedSize(703, 625 - kTitleBarHeight);
  pages_->resize(pages_->width(), 466);
  status_bar_->move(0, height() - status_bar_->height());
}

void MainWindow::DetachSkinFromBanner() { ui::SkinDetach(context_.skin, banner_host_); }

void MainWindow::CreateNavigationBar() {
  nav_ = new ui::NavigationBar(banner_host_);
  ui::ConfigureProgramNavigationBar(*nav_, banner_host_, [this](int tab) { NavigationClick(tab); });
  nav_->show();
  if (context_.demo) LogDemoAddresses();
}

void MainWindow::LoadSettingsPage() {
  // The store was filled from options.ini when the program opened its home folder.
  settings_page_->ShowStoreValues();
}

void MainWindow::InstallTray() {
  if (tray_ != nullptr) {
    tray_->setIcon(windowIcon());
    tray_->setToolTip(windowTitle());
    return;
  }
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(windowTitle());
  tray_menu_ = new QMenu(U("系统菜单"), this);
  tray_menu_->setObjectName(U("系统菜单"));
  QAction* exit = tray_menu_->addAction(U("退出程序"));
  connect(exit, &QAction::triggered, this, [this] { ConfirmExit(); });
  tray_->setContextMenu(tray_menu_);
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
          });
  tray_->show();
  tray_seen_ = context_.seam->SystemTrayAvailable();
}

void MainWindow::SelectPage(Page page) { pages_->setCurrentIndex(page); }

int MainWindow::current_page() const { return pages_->currentIndex(); }

void MainWindow::StartMemoryTrimming() { trim_timer_->start(); }

void MainWindow::TrimMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  // When a system tray appears again (the panel restarted), the icon is shown to it anew.
  if (tray_ != nullptr) {
    const bool available = context_.seam->SystemTrayAvailable();
    if (available && !tray_seen_) {
      tray_->hide();
      tray_->show();
    }
    tray_seen_ = available;
  }
}

void MainWindow::LogDemoAddresses() {
  const std::string stamp = LogTimeStamp(*context_.clock);
  log_.Append(stamp + "  演示模式：所有地址都由本机的模拟市场回答\r\n");
  log_.Append(stamp + "  单个采集可用地址：" + context_.demo->item + "\r\n");
  log_.Append(stamp + "  列表采集可用地址：" + context_.demo->category + "\r\n");
  log_.Append(stamp + "  店铺采集可用地址：" + context_.demo->shop + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// Modes

void MainWindow::ShowBannerPicture(int tab) { strip_->setPixmap(StripPicture(tab)); }

void MainWindow::NavigationClick(int tab) {
  if (tab < 1 || tab > 7) return;
  if (tab == 7) {
    ConfirmExit();
    return;
  }
  ShowBannerPicture(tab);
  description_->setText(U(kDescriptions[tab - 1]));
  static const Page kPages[6] = {kStartPage,   kCollectPage,  kCollectPage,
                                 kCollectPage, kSettingsPage, kHelpPage};
  AddressMode mode = AddressMode::kNone;
  if (tab == 2) mode = AddressMode::kItem;
  if (tab == 3) mode = AddressMode::kCategory;
  if (tab == 4) mode = AddressMode::kShop;
  if (mode == AddressMode::kNone) {
    SelectPage(kPages[tab - 1]);
    return;
  }
  const ModeTexts texts = TextsOf(mode);
  address_label_->setText(U(texts.label));
  address_box_->setAccessibleName(address_label_->text());
  SelectPage(kPages[tab - 1]);
  if (mode_.Get() != mode) address_box_->setText(U(texts.hint));
  mode_.Set(mode);
  if (context_.demo) {
    const std::string& example = mode == AddressMode::kItem       ? context_.demo->item
                                 : mode == AddressMode::kCategory ? context_.demo->category
                                                                  : context_.demo->shop;
    address_box_->setToolTip(U("演示地址：") + Q(example));
  }
}

void MainWindow::AddressBoxClicked() {
  const QString text = address_box_->text();
  for (AddressMode mode : {AddressMode::kItem, AddressMode::kCategory, AddressMode::kShop}) {
    if (text == U(TextsOf(mode).hint)) {
      address_box_->clear();
      return;
    }
  }
}

void MainWindow::AddressBoxLeft() {
  if (address_box_->text().isEmpty()) address_box_->setText(U(TextsOf(mode_.Get()).hint));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == address_box_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      AddressBoxClicked();
    } else if (event->type() == QEvent::FocusOut) {
      AddressBoxLeft();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The list panel

void MainWindow::AddToList() {
  // The collector reads pages on threads of its own; rows and log lines come back through the
  // list's and the log's notifications.
  last_add_ = collector_->AddToList(address_box_->text().toStdString(), mode_.Get());
}

void MainWindow::ChangeOutputFile() {
  QFileDialog dialog(this, U("更改"), QString(), U("逗号分隔符文件(*.csv)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const std::string chosen = dialog.selectedFiles().first().toStdString();
  std::string message;
  const std::optional<OutputPaths> output = corvane::ChangeOutputFile(chosen, &message);
  if (!output) {
    ShowMessage(*context_.seam, this, U(kNoticeTitle), Q(message));
    output_box_->clear();
    return;
  }
  output_box_->setText(Q(output->OutputPath));
}

void MainWindow::SelectionToList() {
  if (syncing_selection_) return;
  syncing_selection_ = true;
  list_.ClearSelection();
  for (const QModelIndex& index : list_view_->selectionModel()->selectedRows()) {
    list_.AddToSelection(index.row());
  }
  const QModelIndex current = list_view_->selectionModel()->currentIndex();
  list_.SetCurrentRow(current.isValid() ? std::optional<int>(current.row()) : std::nullopt);
  syncing_selection_ = false;
}

void MainWindow::SelectionFromList() {
  if (syncing_selection_) return;
  const std::vector<int> selected = list_.SelectedRows();
  QItemSelectionModel* selection = list_view_->selectionModel();
  std::vector<int> shown;
  for (const QModelIndex& index : selection->selectedRows()) shown.push_back(index.row());
  std::sort(shown.begin(), shown.end());
  if (shown == selected) return;
  syncing_selection_ = true;
  QItemSelection wanted;
  for (int row : selected) {
    if (row < model_->rowCount()) wanted.select(model_->index(row, 0), model_->index(row, 3));
  }
  selection->select(wanted, QItemSelectionModel::ClearAndSelect);
  syncing_selection_ = false;
}

void MainWindow::UpdateCount() {
  const QString count = QString::number(model_->rowCount());
  count_label_->setText(count);
  count_label_->setAccessibleName(U("宝贝数：") + count);
}

void MainWindow::DeleteSelected() {
  SelectionToList();
  list_.DeleteSelected();
}

void MainWindow::ClearList() { corvane::ClearList(list_); }

void MainWindow::ShowOutcome(const ListCommandOutcome& outcome) {
  if (!outcome.message.empty()) {
    ShowMessage(*context_.seam, this, Q(outcome.title), Q(outcome.message));
  }
}

std::optional<std::filesystem::path> MainWindow::ChooseListFile(bool save) {
  QFileDialog dialog(this, U(save ? "导出列表" : "导入列表"), QString(), U("宝贝列表文件(*.txt)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

void MainWindow::ImportList() {
  if (const std::optional<std::filesystem::path> path = ChooseListFile(/*save=*/false)) {
    ShowOutcome(corvane::ImportList(list_, *path));
  }
}

void MainWindow::ExportList() {
  // An empty list asks for no file.
  if (list_.RowCount() == 0) return;
  if (const std::optional<std::filesystem::path> path = ChooseListFile(/*save=*/true)) {
    ShowOutcome(corvane::ExportList(list_, *path));
  }
}

void MainWindow::OpenInSpreadsheet() {
  const std::filesystem::path path = context_.startup->home() / kWorkbookFileName;
  const ListCommandOutcome outcome = WriteListWorkbook(list_, path);
  if (outcome.status != ListCommandOutcome::Status::kDone) {
    ShowOutcome(outcome);
    return;
  }
  context_.seam->OpenUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

std::string MainWindow::CurrentCell(int column) const {
  const std::optional<int> row = list_.CurrentRow();
  return row ? list_.Cell(*row, column) : std::string();
}

QMenu* MainWindow::ListMenu() {
  delete list_menu_;
  auto* menu = new QMenu(U("列表菜单"), this);
  list_menu_ = menu;
  menu->setObjectName(U("列表菜单"));
  connect(menu->addAction(U("导出宝贝列表")), &QAction::triggered, this, &MainWindow::ExportList);
  connect(menu->addAction(U("用IE打开宝贝链接")), &QAction::triggered, this,
          [this] { context_.seam->OpenUrl(QUrl(Q(CurrentCell(kAddressColumn)))); });
  connect(menu->addAction(U("用EXCEL打开宝贝列表")), &QAction::triggered, this,
          &MainWindow::OpenInSpreadsheet);
  menu->addSeparator();
  connect(menu->addAction(U("复制宝贝地址")), &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(Q(CurrentCell(kAddressColumn))); });
  connect(menu->addAction(U("复制宝贝名称")), &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(Q(CurrentCell(kNameColumn))); });
  connect(menu->addAction(U("删除选中宝贝")), &QAction::triggered, this,
          &MainWindow::DeleteSelected);
  menu->addSeparator();
  return menu;
}

void MainWindow::ShowListMenu(const QPoint& at) {
  ListMenu()->popup(list_view_->viewport()->mapToGlobal(at));
}

// ---------------------------------------------------------------------------------------------
// The copy job

void MainWindow::SetIdleButtons() {
  start_->setEnabled(true);
  pause_->setEnabled(false);
  stop_->setEnabled(false);
}

void MainWindow::SetRunningButtons() {
  start_->setEnabled(false);
  pause_->setEnabled(true);
  stop_->setEnabled(true);
}

void MainWindow::UpdateProgress() {
  if (!job_) return;
  progress_->setRange(0, std::max(1, job_->TotalCount()));
  progress_->setValue(std::min(job_->DoneCount(), job_->TotalCount()));
}

void MainWindow::StartJob() {
  if ((job_ && job_->running()) || list_.RowCount() == 0) return;
  OutputPaths output;
  const std::string path = output_box_->text().toStdString();
  if (!path.empty()) {
    std::string error;
    std::optional<OutputPaths> resolved = Startup::ResolveOutput(path, &error);
    if (!resolved) {
      ShowMessage(*context_.seam, this, U(kNoticeTitle), Q(error));
      return;
    }
    output = *resolved;
  }
  StartOptions options;
  if (!output.OutputPath.empty() && CopyJob::HasJournal(output.OutputPath)) {
    QMessageBox question(
        QMessageBox::Question, U(kNoticeTitle),
        U("上次生成这个数据包时没有完成：\n") + Q(output.OutputPath) +
            U("\n\n是否继续上次未完成的任务？\n\n点< 是 >---继续，已完成的宝贝不再下载\n"
              "点< 否 >---重新开始\n点<取消>---不开始"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    const int answer = context_.seam->RunModal(question);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
    options.resume = answer == QMessageBox::Yes;
  }

  if (stopper_.joinable()) stopper_.join();
  CopyJobEnvironment environment(*context_.clock);
  environment.list = &list_;
  environment.settings = &context_.startup->settings();
  environment.log = &log_;
  environment.credentials = credentials_;
  environment.services = context_.startup->services();
  environment.output = output;
  job_ = std::make_unique<CopyJob>(std::move(environment));
  const int generation = ++job_generation_;
  // Called on the job's threads: the signals are queued to the window thread.
  job_->set_on_end([this, generation](const JobOutcome& ended) {
    if (ended.ending != JobOutcome::Ending::kStoppedNo) {
      const CompletionSummary summary = ended.Summary();
      emit JobFinishedOnWorker(summary.total, summary.success, summary.failure);
    }
    emit JobEndedOnWorker(generation);
  });
  const StartOutcome outcome = job_->Start(options);
  if (outcome.kind == StartOutcome::Kind::kRefused) {
    ShowMessage(*context_.seam, this, U(kNoticeTitle), Q(outcome.message));
    return;
  }
  if (outcome.kind == StartOutcome::Kind::kPackageExists) {
    ShowMessage(*context_.seam, this, U(kNoticeTitle),
                U("数据包已存在：") + Q(outcome.package_path));
    return;
  }
  if (outcome.kind != StartOutcome::Kind::kStarted) return;
  SetRunningButtons();
  UpdateProgress();
  progress_timer_->start();
}

void MainWindow::PauseOrResume() {
  if (!job_) return;
  // The caption is the record of the paused state.
  if (pause_->text() != U("暂停")) {
    job_->Resume();
    pause_->setText(U("暂停"));
  } else {
    job_->Pause();
    pause_->setText(U("继续"));
  }
  pause_->setAccessibleName(pause_->text());
}

void MainWindow::StopJob() {
  if (!job_ || !job_->running()) return;
  QMessageBox question(QMessageBox::Question, U("是否将已完成的宝贝生成数据包！"),
                       U("点< 是 >---中止并将已完成的宝贝生成数据包！\n\n"
                         "点< 否 >---直接中止！\n\n"
                         "点<取消>---不中止返回继续处理！"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  const int answer = context_.seam->RunModal(question);
  if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
  // The workers end within about a second; the window goes on meanwhile and the job reports
  // its end (and its summary after "是") through its callbacks.
  start_->setEnabled(false);
  pause_->setEnabled(false);
  stop_->setEnabled(false);
  if (stopper_.joinable()) stopper_.join();
  stopper_ = std::thread([job = job_.get(), answer] {
    job->Stop(answer == QMessageBox::Yes ? StopAnswer::kYes : StopAnswer::kNo);
  });
}

void MainWindow::JobFinished(const CompletionSummary& summary) {
  auto* window = new CompletionWindow(
      summary, QUrl(Q(context_.startup->services().failure_help_url)), context_.seam, this);
  window->show();
  emit SummaryShown(window);
}

void MainWindow::JobEnded(int generation) {
  if (generation != job_generation_) return;
  progress_timer_->stop();
  UpdateProgress();
  SetIdleButtons();
  emit JobIdle();
}

// ---------------------------------------------------------------------------------------------
// Tray, close and exit

void MainWindow::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
}

bool MainWindow::ConfirmExit() {
  ExitConfirmation confirmation(this);
  if (context_.seam->RunModal(confirmation) != QDialog::Accepted) return false;
  ExitProgram();
  return true;
}

void MainWindow::ExitProgram() {
  // A running job ends as with "否": nothing half-written, the journal stays for a resume.
  if (stopper_.joinable()) stopper_.join();
  if (job_) job_->Stop(StopAnswer::kNo);
  if (tray_ != nullptr) tray_->hide();
  emit ExitRequested();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (context_.seam->SystemTrayAvailable()) {
    hide();
    return;
  }
  // Without a tray a hidden window could not be reached again: ask instead.
  ConfirmExit();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && nav_ != nullptr) nav_->Invalidate();
  QWidget::changeEvent(event);
}

}  // namespace corvane::app
