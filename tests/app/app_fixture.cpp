#include "app_fixture.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include "ui/navigation_bar.h"
#include "ui/skin_initialiser.h"

namespace corvane::app {

ScriptedSeam::Answer ScriptedSeam::Press(QMessageBox::StandardButton button) {
  return [button](QDialog&) { return static_cast<int>(button); };
}

ScriptedSeam::Answer ScriptedSeam::Accept() {
  return [](QDialog&) { return static_cast<int>(QDialog::Accepted); };
}

ScriptedSeam::Answer ScriptedSeam::ChooseFile(const QString& path, QString* folder) {
  return [path, folder](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return static_cast<int>(QDialog::Rejected);
    if (folder != nullptr) *folder = files->directory().absolutePath();
    files->selectFile(path);
    return static_cast<int>(QDialog::Accepted);
  };
}

ScriptedSeam::Answer ScriptedSeam::CancelInFolder(QString* folder) {
  return [folder](QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      *folder = files->directory().absolutePath();
    }
    return static_cast<int>(QDialog::Rejected);
  };
}

int ScriptedSeam::RunModal(QDialog& dialog) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  QStringList buttons;
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    // The dialog itself is not shown here, so isVisible() would be false for its buttons.
    // isHidden() leaves out just those that were hidden themselves.
    if (!button->isHidden() && !button->text().isEmpty()) buttons << button->text();
  }
  shown.push_back({dialog.windowTitle(), box != nullptr ? box->text() : QString(), buttons});
  if (!answers_.empty()) {
    // Taken off the queue before it runs, so an answer that pumps events and brings up another
    // dialog leaves that one the next answer.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer(dialog);
  }
  if (box != nullptr) {
    return box->button(QMessageBox::Ok) != nullptr ? QMessageBox::Ok : QMessageBox::Cancel;
  }
  return QDialog::Rejected;
}

bool ScriptedSeam::OpenUrl(const QUrl& url) {
  opened.push_back(url);
  return open_succeeds;
}

bool ScriptedSeam::ShowInFolder(const QString& file_path) {
  shown_in_folder.push_back(file_path);
  return open_succeeds;
}

// The condition is tested before any event is processed, so one that already holds returns at
// once. The limit is checked between rounds, so a slow event handler can overrun it.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  PumpUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

AppFixture::AppFixture() = default;

void AppFixture::TearDown() {
  static const QRegularExpression kLatin(QStringLiteral("[A-Za-z]"));
  for (const ScriptedSeam::Shown& dialog : seam_.shown) {
    // A dialog without a title shows the program's lower-case name.
    EXPECT_FALSE(dialog.title.isEmpty()) << dialog.text.toStdString();
    EXPECT_NE(dialog.title, QStringLiteral("corvane"));
    for (const QString& button : dialog.buttons) {
      EXPECT_FALSE(button.contains(kLatin))
          << "dialog \"" << dialog.title.toStdString() << "\" has the button \""
          << button.toStdString() << "\"";
    }
  }
}

AppFixture::~AppFixture() {
  // Each object goes before those it was given pointers to: the sequence points to the window, and
  // the window's context to the session. The skin, clock and seam follow as members.
  sequence_.reset();
  window_.reset();
  session_.reset();
}

sandbox::SandboxOptions AppFixture::QuickOptions() {
  sandbox::SandboxOptions options;
  options.picture_bytes = 2048;
  return options;
}

bool AppFixture::StartProgram(sandbox::SandboxOptions options) {
  std::string error;
  if (!demo_.Start(&error, options)) {
    ADD_FAILURE() << error;
    return false;
  }
  StartupRequest request;
  request.program_dir = home_override_.value_or(home_.path());
  request.home = request.program_dir;
  demo_.ApplyTo(&request);
  if (!startup_.Open(request, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  if (help_addresses_) demo_.ApplyHelpAddresses(&startup_.services());
  return StartWindow(demo_.Addresses());
}

bool AppFixture::StartWindow(std::optional<DemoAddresses> demo) {
  skin_ = ui::InitialiseSkinEngine();
  session_ = std::make_unique<Session>(startup_, clock_);
  WindowContext context;
  context.session = session_.get();
  context.startup = &startup_;
  context.clock = &clock_;
  context.seam = &seam_;
  context.skin = skin_.get();
  context.demo = std::move(demo);
  window_ = std::make_unique<MainWindow>(context);
  sequence_ = std::make_unique<StartupSequence>(window_.get(), &startup_, &seam_);
  QObject::connect(sequence_.get(), &StartupSequence::Finished,
                   [this](bool started) { started_ = started; });
  sequence_->Run();
  EXPECT_TRUE(PumpUntil([this] { return started_.has_value(); }));
  return started_.value_or(false);
}

QPushButton* AppFixture::ButtonNamed(const char* caption) const {
  for (QPushButton* button : window_->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(caption)) return button;
  }
  return nullptr;
}

void AppFixture::PressTab(int tab_number) { window_->navigation_bar()->PressTab(tab_number); }

QLineEdit* AppFixture::AddressBox() const { return Find<QLineEdit>("编辑框1"); }
QLineEdit* AppFixture::OutputBox() const { return Find<QLineEdit>("编辑框3"); }
QLabel* AppFixture::CountLabel() const { return Find<QLabel>("透明标签4"); }

ItemRow AppFixture::ItemEntry(int n) {
  // Item 1 gets 16754100000 + 7919 = 16754107919. The sum is too big for 32 bits, hence the LL.
  const std::string id = std::to_string(16754100000LL + 7919LL * n);
  return {"示例宝贝" + std::to_string(n), "", "http://item.localhost/item.htm?id=" + id, id};
}

}  // namespace corvane::app
