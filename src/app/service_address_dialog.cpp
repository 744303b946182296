#include "app/service_address_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/desktop_seam.h"
#include "app/qt_text.h"

namespace corvane::app {
namespace {

constexpr char kMarkedProperty[] = "corvaneUnusable";

// The caption of each key's box, in the order of kServiceAddressKeys.
const char* Caption(ServiceAddressKey key) {
  switch (key) {
    case ServiceAddressKey::kCredentialBase:
      return "凭据服务地址：";
    case ServiceAddressKey::kGatewayHost:
      return "开放平台网关：";
    case ServiceAddressKey::kProxyHost:
      return "宝贝详情代理（可不填）：";
    case ServiceAddressKey::kItemHost:
      return "宝贝页面主机：";
    case ServiceAddressKey::kMallHost:
      break;
  }
  return "商城页面主机：";
}

void Mark(QLineEdit* box, bool unusable) {
  box->setProperty(kMarkedProperty, unusable);
  box->setStyleSheet(unusable ? QStringLiteral("QLineEdit { border: 2px solid #d03020; }")
                              : QString());
}

}  // namespace

ServiceAddressDialog::ServiceAddressDialog(IniFile* options, const ServiceConfig& current,
                                           DesktopSeam* seam, QWidget* parent)
    : QDialog(parent), options_(options), current_(current), seam_(seam) {
  setWindowTitle(FromUtf8("设置服务地址"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(FromUtf8("请填写服务商给出的服务地址，保存在 options.ini 的 [SERVICE] "
                                   "中。\n凭据服务地址以 http:// 或 https:// 开头；其余填写 "
                                   "主机名 或 主机名:端口。"),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  for (ServiceAddressKey key : kServiceAddressKeys) {
    auto* box = new QLineEdit(FromUtf8(ServiceAddress(current, key)), this);
    box->setObjectName(FromUtf8(std::string(ServiceAddressKeyName(key))));
    box->setMinimumWidth(320);
    box->setAccessibleName(FromUtf8(Caption(key)));
    if (key == ServiceAddressKey::kCredentialBase) {
      box->setPlaceholderText(QStringLiteral("http://127.0.0.1:8765"));
    }
    form->addRow(FromUtf8(Caption(key)), box);
    boxes_[key] = box;
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(FromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(FromUtf8("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &ServiceAddressDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ServiceAddressDialog::reject);
  layout->addWidget(buttons);
}

bool ServiceAddressDialog::IsMarked(const QLineEdit* box) {
  return box->property(kMarkedProperty).toBool();
}

void ServiceAddressDialog::accept() {
  ServiceConfig entered = current_;
  for (const auto& [key, box] : boxes_) ServiceAddress(entered, key) = ToUtf8(box->text());
  const std::vector<ServiceAddressProblem> problems =
      CheckServiceAddresses(NormalizedServiceAddresses(entered));
  for (const auto& [key, box] : boxes_) Mark(box, false);
  if (!problems.empty()) {
    QString text = FromUtf8("以下服务地址不正确，请改正：");
    for (const ServiceAddressProblem& problem : problems) {
      Mark(boxes_.at(problem.key), true);
      text += FromUtf8("\n") + FromUtf8(Caption(problem.key)) + FromUtf8(problem.reason);
    }
    ShowMessage(*seam_, this, FromUtf8("提示"), text);
    boxes_.at(problems.front().key)->setFocus();
    return;
  }
  std::string error;
  if (!SaveServiceAddresses(*options_, entered, &error)) {
    ShowMessage(*seam_, this, FromUtf8("提示"), FromUtf8(error));
    return;
  }
  QDialog::accept();
}

}  // namespace corvane::app
