/*
 * Presents the bar and its tabs to Qt's accessibility framework. A factory makes one
 * NavigationBarAccessible per bar, which creates a NavTabAccessible for a tab when that child is
 * first asked for and remembers its id in tab_ids_. The tab objects store no tab data: every query
 * reads the bar by tab number, and the press action goes back through PressTab. Child indexes
 * start at 0 and tab numbers at 1, so each crossing between them adds or subtracts one.
 */
#include "ui/navigation_bar_accessible.h"

#include <QPointer>
#include <QWindow>

#include "ui/navigation_bar.h"

namespace corvane::ui {
namespace {

// One tab as a push button. It refers to its tab by number and goes invalid when the bar is
// gone or has fewer tabs.
class NavTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  NavTabAccessible(NavigationBar* bar, int tab_number) : bar_(bar), tab_number_(tab_number) {}

  // Evaluated afresh on each call, so an interface kept across a Reset turns valid again once the
  // bar has enough tabs, and then describes the new tab with that number.
  bool isValid() const override { return bar_ != nullptr && bar_->Tab(tab_number_) != nullptr; }
  // A tab is a record inside the bar, not a QObject, so there is none to return.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    // windowHandle() can itself be null while the top-level widget has no native window.
    return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr;
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation /*match*/) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ != nullptr ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    const NavTab* tab = isValid() ? bar_->Tab(tab_number_) : nullptr;
    if (tab == nullptr) return {};
    if (t == QAccessible::Name) return QString::fromStdString(tab->caption);
    if (t == QAccessible::Description) return QString::fromStdString(tab->tooltip);
    return {};
  }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const GdiRectF r = bar_->TabRect(tab_number_);
    const QRect local(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                      static_cast<int>(r.height));
    // Accessibility rectangles are in screen coordinates, while TabRect is relative to the bar.
    return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    QAccessible::State state;
    // Has to come before the queries below, which dereference bar_.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.checkable = true;
    state.checked = bar_->IsTabSelected(tab_number_);
    state.invisible = !bar_->isVisible();
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt finds the press action only through this call. The cast matters: with two base classes
    // the action part lies at a different address from `this`, and a void pointer cannot be
    // adjusted later.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action_name) override {
    if (action_name == pressAction() && isValid()) bar_->PressTab(tab_number_);
  }
  QStringList keyBindingsForAction(const QString& /*action_name*/) const override { return {}; }

 private:
  // Becomes null when the bar is destroyed, so an interface that outlives the bar reports itself
  // invalid.
  QPointer<NavigationBar> bar_;
  int tab_number_;
};

QAccessibleInterface* CreateNavigationBarAccessible(const QString& /*class_name*/,
                                                    QObject* object) {
  // Qt offers objects of other classes to the factory too; null tells it to look elsewhere.
  auto* bar = qobject_cast<NavigationBar*>(object);
  return bar != nullptr ? new NavigationBarAccessible(bar) : nullptr;
}

}  // namespace

NavigationBarAccessible::NavigationBarAccessible(NavigationBar* bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList, QStringLiteral("navigation")) {}

NavigationBarAccessible::~NavigationBarAccessible() {
  for (QAccessible::Id id : tab_ids_) {
    // An id of 0 marks a tab whose interface was never requested.
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
}

NavigationBar* NavigationBarAccessible::Bar() const {
  // The cast holds because the constructor accepts nothing but a NavigationBar.
  return static_cast<NavigationBar*>(widget());
}

int NavigationBarAccessible::childCount() const { return Bar()->TabCount(); }

QAccessibleInterface* NavigationBarAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  const auto i = static_cast<size_t>(index);
  // Grows on demand and fills with 0: asking for child 2 first gives three entries, of which only
  // the last receives an id. Entries are kept when the bar loses tabs and are reused when it gains
  // them again.
  if (tab_ids_.size() <= i) tab_ids_.resize(i + 1, 0);
  if (tab_ids_[i] == 0) {
    // Qt's interface cache owns the tab's interface from here; the destructor deletes it by id.
    auto* tab = new NavTabAccessible(Bar(), index + 1);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the cache owns it, as said above.
    tab_ids_[i] = QAccessible::registerAccessibleInterface(tab);
  }
  return QAccessible::accessibleInterface(tab_ids_[i]);
}

int NavigationBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (int i = 0; i < childCount(); ++i) {
    const auto index = static_cast<size_t>(i);
    // Looks only at interfaces already created; one that was never created cannot be the one
    // passed in.
    if (index < tab_ids_.size() && tab_ids_[index] != 0 &&
        QAccessible::accessibleInterface(tab_ids_[index]) == child) {
      return i;
    }
  }
  return -1;
}

QAccessibleInterface* NavigationBarAccessible::childAt(int x, int y) const {
  const QPoint local = Bar()->mapFromGlobal(QPoint(x, y));
  // HitTest ignores y, so points above or below the bar have to be rejected here.
  if (!Bar()->rect().contains(local)) return nullptr;
  const int n = Bar()->HitTest(static_cast<float>(local.x()));
  return n > 0 ? child(n - 1) : nullptr;
}

void InstallNavigationBarAccessibility() {
  // A static initialiser runs once per process, so constructing further bars does not install the
  // factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&CreateNavigationBarAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace corvane::ui
