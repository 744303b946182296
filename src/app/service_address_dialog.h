#pragma once

// ServiceAddressDialog is the small form a first start offers when no service is configured: one
// box per address key of [SERVICE] (credential service, gateway, item-detail proxy, item and mall
// page hosts), filled with the current values. "确定" checks the addresses with the core's rules
// (CheckServiceAddresses), marks each unusable box and names it in a message, and otherwise writes
// them with SaveServiceAddresses, which keeps every other key and section of options.ini; the
// dialog closes only once they are written. Window thread only.

#include <QDialog>
#include <map>

#include "settings/service_addresses.h"

class QLineEdit;
class QPushButton;

namespace corvane {
class IniFile;
}

namespace corvane::app {

class DesktopSeam;

class ServiceAddressDialog : public QDialog {
  Q_OBJECT

 public:
  // The options file and the seam must outlive the dialog.
  ServiceAddressDialog(IniFile* options, const ServiceConfig& current, DesktopSeam* seam,
                       QWidget* parent = nullptr);

  // The box of a key (its object name is the key's name in the file).
  QLineEdit* box(ServiceAddressKey key) const { return boxes_.at(key); }
  QPushButton* ok_button() const { return ok_; }
  // Whether the box is marked as holding an unusable address.
  static bool IsMarked(const QLineEdit* box);

  void accept() override;

 private:
  IniFile* options_;
  ServiceConfig current_;
  DesktopSeam* seam_;
  std::map<ServiceAddressKey, QLineEdit*> boxes_;
  QPushButton* ok_ = nullptr;
};

}  // namespace corvane::app
