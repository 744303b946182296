// corvane-ui-gallery DIR: renders the navigation bar in its plain, hover, pressed and selected
// looks and a window of themed controls at three tints into PNG files in DIR, and prints each
// file's path. Runs without a display under QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>

#include "ui/navigation_bar.h"
#include "ui/program_navigation.h"
#include "ui/skin_calls.h"
#include "ui/skin_engine.h"
#include "ui/skin_initialiser.h"
#include "ui/theme_engine.h"

namespace {

using corvane::ui::NavigationBar;

// The path goes to stdout only after the picture is written, and errors go to stderr, so stdout
// lists just the files that were saved.
bool Save(const QPixmap& picture, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (!picture.save(path, "PNG")) {
    std::fprintf(stderr, "corvane-ui-gallery: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(QDir::cleanPath(path)));
  return true;
}

// Qt counts the pressed button as held during a press but no longer during its release, hence
// `buttons` is set for presses alone. sendEvent delivers at once, so the event can live on the
// stack and the target has handled it on return.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// The casts cut off fractions: a tab at x 100 with width 75 has its middle at 137.5 and gives 137.
QPoint TabMiddle(const NavigationBar& bar, int n) {
  const corvane::ui::GdiRectF r = bar.TabRect(n);
  return QPoint(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
}

// A banner host of 736 × 64 in a window as wide, with the program's bar; `act` then moves the
// pointer or clicks; the picture is the bar as it shows afterwards.
QPixmap RenderBar(const std::function<void(NavigationBar&)>& act) {
  QWidget window;
  window.resize(736, 64);
  // Must be declared after `window`: it is then destroyed first and leaves the window's child
  // list. In the other order the window would delete an object that lives on the stack.
  QWidget host(&window);
  host.setGeometry(0, 0, 736, 64);
  auto* bar = new NavigationBar(&host);
  corvane::ui::ConfigureProgramNavigationBar(*bar, &host, nullptr);
  bar->grab();  // the first paint builds the off-screen buffer
  act(*bar);
  return bar->grab();
}

// A window with the banner (exempt from the theme) over a page of ordinary controls.
std::unique_ptr<QWidget> MakeThemedWindow(corvane::ui::SkinEngine* engine) {
  auto window = std::make_unique<QWidget>();
  window->resize(736, 420);
  auto* outer = new QVBoxLayout(window.get());
  outer->setContentsMargins(0, 0, 0, 8);
  auto* banner = new QWidget;
  banner->setFixedSize(736, 64);
  outer->addWidget(banner);

  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 8, 12, 0);

  auto* address = new QGroupBox(QStringLiteral("宝贝地址"));
  auto* address_row = new QHBoxLayout(address);
  auto* edit = new QLineEdit(QStringLiteral("http://item.localhost/item.htm?id=100200300"));
  address_row->addWidget(edit, 1);
  address_row->addWidget(new QPushButton(QStringLiteral("添加到列表")));
  grid->addWidget(address, 0, 0, 1, 2);

  auto* table = new QTableWidget(3, 3);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("名称"), QStringLiteral("价格"), QStringLiteral("ID")});
  const char* rows[3][3] = {{"手工竹编收纳篮", "38.00", "100200300"},
                            {"青花瓷茶杯 四只装", "128.00", "100200301"},
                            {"纯棉刺绣桌布", "66.50", "100200302"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
  }
  table->horizontalHeader()->setStretchLastSection(true);
  table->setColumnWidth(0, 150);
  table->setColumnWidth(1, 64);
  table->selectRow(1);
  grid->addWidget(table, 1, 0, 2, 1);

  auto* settings = new QGroupBox(QStringLiteral("下载配置"));
  auto* form = new QVBoxLayout(settings);
  auto* pictures = new QCheckBox(QStringLiteral("下载描述图片"));
  pictures->setChecked(true);
  form->addWidget(pictures);
  auto* layout4 = new QRadioButton(QStringLiteral("淘宝助理 4.x"));
  auto* layout5 = new QRadioButton(QStringLiteral("淘宝助理 5.x"));
  layout5->setChecked(true);
  form->addWidget(layout4);
  form->addWidget(layout5);
  auto* policy = new QComboBox;
  policy->addItems({QStringLiteral("失败时保留"), QStringLiteral("失败时删除")});
  form->addWidget(policy);
  auto* stock = new QSpinBox;
  stock->setRange(0, 9999);
  stock->setValue(100);
  stock->setPrefix(QStringLiteral("库存 "));
  form->addWidget(stock);
  auto* disabled = new QPushButton(QStringLiteral("暂停"));
  disabled->setEnabled(false);
  form->addWidget(disabled);
  grid->addWidget(settings, 1, 1);

  auto* actions = new QHBoxLayout;
  auto* progress = new QProgressBar;
  progress->setValue(62);
  actions->addWidget(progress, 1);
  auto* start = new QPushButton(QStringLiteral("生成数据包"));
  start->setDefault(true);
  actions->addWidget(start);
  grid->addLayout(actions, 2, 1);

  auto* log =
      new QPlainTextEdit(QStringLiteral("2026年12月13日22时5分7秒 开始生成数据包\n"
                                        "2026年12月13日22时5分9秒 已完成 2/3"));
  log->setMaximumHeight(60);
  grid->addWidget(log, 3, 0);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 361);
  slider->setValue(180);
  grid->addWidget(slider, 3, 1);
  outer->addWidget(page, 1);

  corvane::ui::SkinDetach(engine, banner);
  auto* bar = new NavigationBar(banner);
  corvane::ui::ConfigureProgramNavigationBar(*bar, banner, nullptr);
  return window;
}

}  // namespace

// Returns 2 for a wrong call, 1 when the directory or a picture could not be written and 0
// otherwise. The argument list includes the program name, so a single DIR makes a size of 2.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: corvane-ui-gallery DIR\n");
    return 2;
  }
  const QDir dir(arguments[1]);
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "corvane-ui-gallery: cannot create %s\n", qPrintable(dir.path()));
    return 1;
  }

  // `&=` evaluates Save even when `ok` is already false, so one failed picture does not stop the
  // later ones; `&&` would skip them.
  bool ok = true;
  ok &= Save(RenderBar([](NavigationBar&) {}), dir, QStringLiteral("navigation_bar_plain.png"));
  ok &= Save(RenderBar([](NavigationBar& bar) {
               SendMouse(&bar, QEvent::MouseMove, TabMiddle(bar, 3), Qt::NoButton);
             }),
             dir, QStringLiteral("navigation_bar_hover.png"));
  ok &= Save(RenderBar([](NavigationBar& bar) {
               SendMouse(&bar, QEvent::MouseMove, TabMiddle(bar, 4), Qt::NoButton);
               // No release follows, so the grab catches the tab while the button is still down.
               // Each RenderBar call makes a new bar, so this state does not reach the next
               // picture.
               SendMouse(&bar, QEvent::MouseButtonPress, TabMiddle(bar, 4), Qt::LeftButton);
             }),
             dir, QStringLiteral("navigation_bar_pressed.png"));
  ok &= Save(RenderBar([](NavigationBar& bar) {
               SendMouse(&bar, QEvent::MouseMove, TabMiddle(bar, 6), Qt::NoButton);
               SendMouse(&bar, QEvent::MouseButtonPress, TabMiddle(bar, 6), Qt::LeftButton);
               SendMouse(&bar, QEvent::MouseButtonRelease, TabMiddle(bar, 6), Qt::LeftButton);
               // Takes the pointer away after the click, so tab 6 is pictured as selected without
               // the pointer still over it.
               QEvent leave(QEvent::Leave);
               QApplication::sendEvent(&bar, &leave);
             }),
             dir, QStringLiteral("navigation_bar_selected.png"));

  // The theme as the program attaches it, then the program's start-up tint and a slider tint.
  const std::unique_ptr<corvane::ui::SkinEngine> engine = corvane::ui::InitialiseSkinEngine();
  const QByteArray theme = corvane::ui::BuiltInThemeDescription();
  // The span only views the bytes of `theme`, which must stay alive and unchanged during the call.
  corvane::ui::SkinAttach(engine.get(), std::as_bytes(std::span(theme.constData(), theme.size())));
  // Declared after `engine` and therefore destroyed before it, so the engine outlives the widgets
  // it was used on.
  const std::unique_ptr<QWidget> window = MakeThemedWindow(engine.get());
  corvane::ui::SkinSetTitleMenuBar(engine.get(), window.get(), 1, 22, 0, 15);
  struct Tint {
    int hue, saturation, brightness;
    const char* name;
  };
  const Tint tints[] = {{0, 0, 0, "themed_controls_untinted.png"},
                        {180, -14, 10, "themed_controls_startup_tint.png"},
                        {100, 10, -8, "themed_controls_slider_tint.png"}};
  for (const Tint& tint : tints) {
    corvane::ui::SkinAdjustHsv(engine.get(), tint.hue, tint.saturation, tint.brightness);
    window->show();
    // main never enters Qt's event loop, so the events pending after the tint and show() are
    // handled here, before the grab.
    QApplication::processEvents();
    ok &= Save(window->grab(), dir, QString::fromLatin1(tint.name));
  }
  return ok ? 0 : 1;
}
