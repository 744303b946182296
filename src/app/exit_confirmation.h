#pragma once

// ExitConfirmation is the window "退出程序？" that ends the program: "你是否确定退出程序！" with
// "确 定" (accepted) and "取 消" (rejected). Run modally through the desktop seam by the tab
// "退出系统", the tray menu's "退出程序" and, where the desktop has no tray, the close button.
// Window thread only.

#include <QDialog>

namespace corvane::app {

class ExitConfirmation : public QDialog {
  Q_OBJECT

 public:
  explicit ExitConfirmation(QWidget* parent = nullptr);
};

}  // namespace corvane::app
