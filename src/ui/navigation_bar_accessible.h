#pragma once

// NavigationBarAccessible is what screen readers and UI automation (AT-SPI on Linux) see of a
// NavigationBar: the bar with one child per tab, each a push button named by its caption (the
// tooltip is its description; "checked" marks the selected tab) whose press action clicks the
// tab. Qt creates it through the factory that InstallNavigationBarAccessibility installs and
// owns it; used on the GUI thread only.

#include <QAccessibleWidget>
#include <vector>

namespace corvane::ui {

class NavigationBar;

class NavigationBarAccessible : public QAccessibleWidget {
 public:
  explicit NavigationBarAccessible(NavigationBar* bar);
  ~NavigationBarAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

 private:
  NavigationBar* Bar() const;

  // Registered tab interfaces by tab index, made on first use; deleted with this interface.
  mutable std::vector<QAccessible::Id> tab_ids_;
};

// Installs the factory that gives every NavigationBar its accessible interface; once is enough.
void InstallNavigationBarAccessibility();

}  // namespace corvane::ui
