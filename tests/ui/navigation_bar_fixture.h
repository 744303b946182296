#pragma once

// A banner like the program's: a 736 × 64 host in a window as wide, with the program's bar
// attached to it and every click recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "ui/navigation_bar.h"
#include "ui/program_navigation.h"

namespace corvane::ui {

class NavigationBarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(736, 64);
    host_ = new QWidget(&window_);
    host_->setGeometry(0, 0, 736, 64);
    bar_ = new NavigationBar(host_);
    ConfigureProgramNavigationBar(*bar_, host_, [this](int n) { clicks_.push_back(n); });
  }

  void Send(QEvent::Type type, int x, int y = 30) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton;
    QMouseEvent event(type, QPointF(x, y), bar_->mapToGlobal(QPointF(x, y)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(bar_, &event);
  }
  void Click(int press_x, int release_x, int release_y = 30) {
    Send(QEvent::MouseMove, press_x);
    Send(QEvent::MouseButtonPress, press_x);
    Send(QEvent::MouseMove, release_x, release_y);
    Send(QEvent::MouseButtonRelease, release_x, release_y);
  }
  // The bar as it shows now (the first grab builds the off-screen buffer).
  QImage Render() { return bar_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static int TabLeft(int n) { return (n - 1) * 65 + 5 * n; }
  static int Middle(int n) { return TabLeft(n) + 32; }

  QWidget window_;
  QWidget* host_ = nullptr;
  NavigationBar* bar_ = nullptr;
  std::vector<int> clicks_;
};

}  // namespace corvane::ui
