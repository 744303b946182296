/*
 * Lays out a fixed-size question whose two buttons end it as accepted or rejected; it ends nothing
 * itself, the caller acts on the result. Closing it with Escape or the title bar also counts as
 * rejected.
 */
#include "app/exit_confirmation.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace corvane::app {

ExitConfirmation::ExitConfirmation(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("退出程序？"));
  setFixedSize(273, 163);
  auto* picture = new QLabel(this);
  picture->setGeometry(16, 27, 40, 40);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(40, 40));
  auto* text = new QLabel(QString::fromUtf8("你是否确定退出程序！"), this);
  text->setGeometry(68, 20, 168, 40);
  auto* ok = new QPushButton(QString::fromUtf8("确 定"), this);
  ok->setGeometry(88, 89, 72, 26);
  ok->setAccessibleName(ok->text());
  auto* cancel = new QPushButton(QString::fromUtf8("取 消"), this);
  cancel->setGeometry(168, 90, 72, 26);
  cancel->setAccessibleName(cancel->text());
  // Pressing Enter as soon as the dialog opens therefore cancels, so leaving the program takes a
  // deliberate choice.
  cancel->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace corvane::app
