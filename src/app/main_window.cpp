#include "app/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/collect_page.h"
#include "app/collect_panel.h"
#include "app/desktop_seam.h"
#include "app/help_pages.h"
#include "app/job_panel.h"
#include "app/listing_rules_tab.h"
#include "app/log_box.h"
#include "app/qt_text.h"
#include "app/settings_page_widget.h"
#include "app/tray_and_exit.h"
#include "app/unfinished_job_offer.h"
#include "base/clock.h"
#include "copyjob/copy_job.h"
#include "copyjob/item_preview.h"
#include "corvane_version.h"
#include "startup/session.h"
#include "startup/startup.h"
#include "text/time_text.h"
#include "ui/navigation_bar.h"
#include "ui/program_navigation.h"
#include "ui/skin_calls.h"
#include "ui/theme_engine.h"

namespace corvane::app {
namespace {

// The version comes from the project's VERSION, like --version, so the two never disagree.
QString WindowTitle() { return FromUtf8("Corvane V") + FromUtf8(kCorvaneVersion); }
constexpr int kTitleBarHeight = 30;

constexpr char kIntroduction[] =
    "1、Corvane能批量复制淘宝上任何宝贝，让广大店主快速开店，每秒钟复制1-5个宝贝，快速稳定，"
    "让您把更多的时间放在如何发展店铺上。\n\n"
    "2、淘宝宝贝复制，完全傻瓜操作，使用极其简便：地址栏中输入被下载宝贝或店铺或分类的地址，"
    "点击“添加到列表”，再点击“生成数据包”便可下载完整宝贝信息。具体使用帮助请点软件右边链接"
    "或点软件上方菜单中的帮助。\n\n"
    "3、使用协议：一旦使用本软件产品，即表示同意接受协议，包括：复制下来的宝贝仅能用于研究学习"
    "之用，不得存在侵权行为，需遵守淘宝网相关规定等，具体使用协议见使用帮助。";

}  // namespace

MainWindow::MainWindow(WindowContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setWindowTitle(WindowTitle());
  setObjectName(FromUtf8("启动窗口"));
  setFixedSize(703, 668 - kTitleBarHeight);
  setWindowIcon(QIcon(QStringLiteral(":/corvane/app/corvane.png")));

  banner_host_ = BuildBannerHost();
  auto* line = new QFrame(this);
  line->setObjectName(FromUtf8("画板3"));
  line->setGeometry(0, 64, 755, 2);
  line->setFrameShape(QFrame::HLine);
  strip_ = new BannerStrip(this);

  JobPanelContext job;
  job.seam = context_.seam;
  job.startup = context_.startup;
  job.clock = context_.clock;
  job.environment = [session = context_.session](const OutputPaths& output) {
    return session->JobEnvironment(output);
  };
  job.failure_help = [this] { return FailureHelpAddress(context_.startup->services()); };
  job_panel_ = new JobPanel(std::move(job), this);
  CollectPanelContext panel;
  panel.list = &context_.session->list();
  panel.mode = &context_.session->mode();
  panel.collector = &context_.session->collector();
  panel.startup = context_.startup;
  panel.seam = context_.seam;
  panel.demo = context_.demo;
  collect_panel_ = new CollectPanel(std::move(panel), this);
  // A new list is not the last job's: the progress bar shows nothing until the next job starts.
  connect(collect_panel_, &CollectPanel::ListImported, job_panel_, &JobPanel::ClearProgress);
  auto* log_tabs = new QTabWidget;
  log_box_ = new LogBox(&context_.session->log());
  log_box_->setObjectName(FromUtf8("编辑框2"));
  log_box_->setAccessibleName(FromUtf8("操作记录"));
  log_tabs->addTab(log_box_, FromUtf8("操作记录"));
  log_tabs->setFixedHeight(128);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(FromUtf8("高级选择夹1"));
  pages_->setGeometry(-3, 107, 702, 469);
  pages_->tabBar()->hide();
  pages_->setDocumentMode(true);
  pages_->addTab(BuildStartPage(), FromUtf8("开始"));
  pages_->addTab(new CollectPage(*collect_panel_, *job_panel_, log_tabs), FromUtf8("采集"));
  settings_page_ = new SettingsPageWidget(&context_.startup->settings(),
                                          &context_.startup->options(), context_.seam);
  pages_->addTab(settings_page_, FromUtf8("配置"));
  // The preview runs on a pool thread: the list, the settings store and the credentials are
  // safe from any thread.
  settings_page_->rules_tab()->set_preview([session = context_.session](const CancelToken* cancel) {
    return PreviewFirstItem(session->JobEnvironment(OutputPaths{}), cancel);
  });
  pages_->addTab(BuildHelpPage(), FromUtf8("帮助"));

  status_bar_ = new QFrame(this);
  status_bar_->setObjectName(FromUtf8("状态条1"));
  status_bar_->setGeometry(0, height() - 20, 723, 20);
  static_cast<QFrame*>(status_bar_)->setFrameShape(QFrame::StyledPanel);
  status_bar_->setAccessibleName(FromUtf8("状态条"));

  BuildSliders();

  tray_and_exit_ = new TrayAndExit(this, context_.seam);
  connect(tray_and_exit_, &TrayAndExit::ExitConfirmed, this, &MainWindow::ExitProgram);
  offer_ = new UnfinishedJobOffer(context_.session, context_.seam, this);
  connect(offer_, &UnfinishedJobOffer::Accepted, this,
          [this](const QString& package_path) { job_panel_->ContinueAt(ToUtf8(package_path)); });
}

MainWindow::~MainWindow() {
  // The job reports to the list, the log and the panels: it ends first.
  job_panel_->StopWithoutWriting();
  // Restoring appends to the list the panels show.
  delete offer_;
  tray_and_exit_->HideTray();
  // The panels drive widgets of the pages and the list view's model subscribes to the list: they
  // go first, then the pages with every widget (children are otherwise deleted in their order).
  delete job_panel_;
  delete collect_panel_;
  delete pages_;
}

CopyJob* MainWindow::job() const { return job_panel_->job(); }

QSystemTrayIcon* MainWindow::tray() const { return tray_and_exit_->tray(); }

AddressMode MainWindow::address_mode() const { return context_.session->mode().Get(); }
ItemList& MainWindow::list() { return context_.session->list(); }
ActivityLog& MainWindow::log() { return context_.session->log(); }
CredentialList MainWindow::credentials() const { return context_.session->credentials(); }

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* MainWindow::BuildBannerHost() {
  auto* host = new QLabel(this);
  host->setObjectName(FromUtf8("透明标签3"));
  host->setGeometry(0, 0, 736, 64);
  // A child widget fills itself with its palette's Window colour only when this is on; without it
  // the colour set below would not be painted.
  host->setAutoFillBackground(true);
  QPalette palette = host->palette();
  palette.setColor(QPalette::Window, QColor(179, 71, 24));
  host->setPalette(palette);
  return host;
}

QWidget* MainWindow::BuildStartPage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(10, 10, 10, 10);
  auto* intro = new QTextBrowser;
  intro->setObjectName(FromUtf8("开始页介绍"));
  intro->setAccessibleName(FromUtf8("软件介绍"));
  intro->setPlainText(FromUtf8(kIntroduction));
  row->addWidget(intro, 1);

  auto* side = new QVBoxLayout;
  QTextBrowser* news = MakeBundledPage(QString::fromLatin1(kStartPageResource),
                                       context_.startup->services(), context_.seam);
  news->setObjectName(FromUtf8("最新消息"));
  news->setAccessibleName(FromUtf8("最新消息"));
  news->setFixedSize(384, 240);
  side->addWidget(news);
  // The picture link leads to the configured web site; without one it is not offered.
  const std::string link_url = context_.startup->services().link_url;
  if (!link_url.empty()) {
    auto* link = new QToolButton;
    link->setObjectName(FromUtf8("图片链接"));
    link->setIcon(QIcon(QStringLiteral(":/corvane/app/corvane.png")));
    link->setIconSize(QSize(48, 48));
    link->setText(FromUtf8("访问网站"));
    link->setAccessibleName(FromUtf8("访问网站"));
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The slot keeps its own copy of the address, since the local ends with this function. The
    // address is read once, while the page is built, unlike the failure help address, which is
    // looked up at each request.
    connect(link, &QToolButton::clicked, this,
            [this, link_url] { OpenOrSay(*context_.seam, this, QUrl(FromUtf8(link_url))); });
    side->addWidget(link, 0, Qt::AlignLeft);
  }
  side->addStretch(1);
  row->addLayout(side);
  return page;
}

QWidget* MainWindow::BuildHelpPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  QTextBrowser* help = MakeBundledPage(QString::fromLatin1(kHelpPageResource),
                                       context_.startup->services(), context_.seam);
  help->setObjectName(FromUtf8("使用帮助"));
  help->setAccessibleName(FromUtf8("使用帮助"));
  column->addWidget(help);
  return page;
}

void MainWindow::BuildSliders() {
  const int tops[3] = {88, 113, 137};
  const char* const names[3] = {"滑块条1", "滑块条2", "滑块条3"};
  for (int i = 0; i < 3; ++i) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(FromUtf8(names[i]));
    slider->setGeometry(760, tops[i], 125, 20);
    // The range has to be set before the value, because setValue clamps to the current range. A
    // new slider runs from 0 to 99, so the first slider's 180 would be cut to 99 if the two lines
    // were swapped.
    slider->setRange(0, i == 0 ? 361 : 201);
    slider->setValue(i == 0 ? 180 : 101);
    slider->setAccessibleName(FromUtf8(i == 0 ? "色调" : i == 1 ? "饱和度" : "亮度"));
    // The tint changes when the handle is let go, not at each step of a drag. The loop index is
    // cast to SkinTint::Slider, so the order of the names above must match that enum. One release
    // sends all three tint values to the skin, not just the one that moved.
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
  // These values go straight to the skin; neither tint_ nor the positions of the sliders are
  // changed by this call.
  ui::SkinAdjustHsv(context_.skin, 180, -14, 10);
}

void MainWindow::SetCredentials(CredentialList credentials) {
  context_.session->set_credentials(std::move(credentials));
}

void MainWindow::ShowStartBanner() { strip_->ShowTab(BannerTab::kStart); }

void MainWindow::SetDefaultOutputPath() { job_panel_->ShowDefaultOutputPath(); }

void MainWindow::RestoreWork() { offer_->Start(context_.startup->package_folder()); }

void MainWindow::ApplyStartupSizes() {
  // 625 pixels high with its frame: the title bar takes the rest.
  setFixedSize(703, 625 - kTitleBarHeight);
  // The window is now 595 high, so the status bar goes to 595 - 20 = 575. The pages start at y =
  // 107 and end at 107 + 466 = 573, just above it. The bar's position reads height(), so it must
  // come after setFixedSize.
  pages_->resize(pages_->width(), 466);
  status_bar_->move(0, height() - status_bar_->height());
}

void MainWindow::DetachSkinFromBanner() { ui::SkinDetach(context_.skin, banner_host_); }

void MainWindow::CreateNavigationBar() {
  // Until this assignment SelectTabOfPage and changeEvent skip the bar, so a page shown earlier
  // selects no tab. The bar's click handler captures the window; the bar is a child of the banner
  // host and goes with it.
  nav_ = new ui::NavigationBar(banner_host_);
  ui::ConfigureProgramNavigationBar(*nav_, banner_host_,
                                    [this](int tab_number) { TabClicked(tab_number); });
  nav_->show();
  if (context_.demo) LogDemoAddresses();
}

void MainWindow::LoadSettingsPage() {
  // The store was filled from options.ini when the program opened its home folder; what could not
  // be used of it is named in the log.
  settings_page_->ShowStoreValues();
  if (context_.startup != nullptr) {
    for (const std::string& problem : context_.startup->setting_problems()) {
      log().Append(LogTimeStamp(*context_.clock) + "  " + problem + "\r\n");
    }
  }
}

void MainWindow::InstallTray() { tray_and_exit_->InstallTray(); }

void MainWindow::ShowCollectPageWithoutMode() { ShowPage(Page::kCollect); }

void MainWindow::StartMemoryTrimming() { tray_and_exit_->StartMemoryTrimming(); }

// Needs context_.demo to be set, which CreateNavigationBar checks before calling. The stamp is
// taken once so that the four lines carry the same time.
void MainWindow::LogDemoAddresses() {
  const std::string stamp = LogTimeStamp(*context_.clock);
  log().Append(stamp + "  演示模式：所有地址都由本机的模拟市场回答\r\n");
  log().Append(stamp + "  单个采集可用地址：" + context_.demo->item + "\r\n");
  log().Append(stamp + "  列表采集可用地址：" + context_.demo->category + "\r\n");
  log().Append(stamp + "  店铺采集可用地址：" + context_.demo->shop + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// The banner and the pages

Page MainWindow::current_page() const { return static_cast<Page>(pages_->currentIndex()); }

void MainWindow::ShowPage(Page page) {
  pages_->setCurrentIndex(static_cast<int>(page));
  SelectTabOfPage();
}

void MainWindow::SelectTabOfPage() {
  if (nav_ == nullptr) return;
  const std::optional<BannerTab> tab = TabShowing(current_page(), address_mode());
  // A page and mode with a tab of their own get that tab selected. The collect page without a mode
  // has none, so the tab still selected, if there is one, is passed with 0 to clear it.
  if (tab) {
    nav_->SelectTab(static_cast<int>(*tab), 1);
  } else if (nav_->SelectedIndex() > 0) {
    nav_->SelectTab(nav_->SelectedIndex(), 0);
  }
}

void MainWindow::TabClicked(int tab_number) {
  const BannerTabRole* role = RoleOfTab(tab_number);
  // A number that stands for no role is ignored. A role without a page is the exit tab, which
  // leaves the strip, the mode and the page as they are.
  if (role == nullptr) return;
  if (!role->page) {
    // The exit tab: whatever the answer, the tab of the page in view is selected again, so
    // that the exit tab answers its next click too.
    const bool exiting = tray_and_exit_->ConfirmExit();
    if (!exiting) SelectTabOfPage();
    return;
  }
  strip_->ShowTab(role->tab);
  // The mode is chosen before ShowPage because ShowPage looks up the tab by page and address mode;
  // the other order would use the previous mode. A role with kNone leaves the current mode alone.
  if (role->mode != AddressMode::kNone) collect_panel_->ChooseMode(role->mode);
  ShowPage(*role->page);
}

void MainWindow::ExitProgram() {
  // A running job ends as with "否": nothing half-written, the journal stays for a resume; the
  // collector's runs end within about a second.
  job_panel_->StopWithoutWriting();
  context_.session->collector().Cancel();
  tray_and_exit_->HideTray();
  // Emitted last, because main answers it by leaving the event loop. StopWithoutWriting has
  // returned by then, so the job is idle; the destructor calls it once more when the window is
  // destroyed.
  emit ExitRequested();
}

// The base handler is not called: the tray and exit controller alone decides what happens to the
// close event.
void MainWindow::closeEvent(QCloseEvent* event) { tray_and_exit_->HandleClose(event); }

void MainWindow::changeEvent(QEvent* event) {
  // The bar is redrawn when the window becomes active or inactive. Such events can arrive before
  // CreateNavigationBar has run, hence the null check; QWidget still gets every event afterwards.
  if (event->type() == QEvent::ActivationChange && nav_ != nullptr) nav_->Invalidate();
  QWidget::changeEvent(event);
}

}  // namespace corvane::app
