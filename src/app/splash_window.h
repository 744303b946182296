#pragma once

// SplashWindow is the 460 × 334 window without a title that start-up shows while it prepares:
// the program's picture, a status line and a progress bar (0 to 100). Window thread only.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace corvane::app {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  void SetStatus(const QString& text);
  void SetProgress(int value);
  QString status() const;
  int progress() const;

 private:
  QLabel* status_;
  QProgressBar* progress_;
};

}  // namespace corvane::app
