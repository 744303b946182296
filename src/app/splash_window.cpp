#include "app/splash_window.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>

#include "corvane_version.h"

namespace corvane::app {
namespace {

// The splash picture: the program's name over the banner's colours.
QPixmap SplashPicture() {
  QPixmap picture(460, 280);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 460, 280);
  gradient.setColorAt(0, QColor(179, 71, 24));
  gradient.setColorAt(1, QColor(90, 30, 10));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont title = painter.font();
  title.setPixelSize(40);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(0, 70, 460, 60), Qt::AlignCenter,
                   QString::fromUtf8("Corvane V") + QString::fromUtf8(kCorvaneVersion));
  QFont line = title;
  line.setPixelSize(18);
  line.setBold(false);
  painter.setFont(line);
  painter.drawText(QRect(0, 140, 460, 40), Qt::AlignCenter,
                   QString::fromUtf8("淘宝宝贝批量复制 · 淘宝助理数据包"));
  return picture;
}

}  // namespace

// The picture takes the top 280 of 334 pixels; the status line (285 to 301) and the bar (304 to
// 328) share the rest.
SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen) {
  setFixedSize(460, 334);
  auto* picture = new QLabel(this);
  picture->setGeometry(0, 0, 460, 280);
  picture->setPixmap(SplashPicture());
  status_ = new QLabel(this);
  status_->setGeometry(70, 285, 320, 16);
  status_->setAlignment(Qt::AlignCenter);
  progress_ = new QProgressBar(this);
  progress_->setGeometry(16, 304, 427, 24);
  progress_->setRange(0, 100);
  progress_->setValue(0);
}

void SplashWindow::SetStatus(const QString& text) {
  status_->setText(text);
  status_->setAccessibleName(text);
}

// QProgressBar ignores a value outside 0 to 100.
void SplashWindow::SetProgress(int value) { progress_->setValue(value); }

QString SplashWindow::status() const { return status_->text(); }

int SplashWindow::progress() const { return progress_->value(); }

}  // namespace corvane::app
