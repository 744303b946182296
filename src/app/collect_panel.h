#pragma once

// CollectPanel is the collect page's list side: the address row ("商品地址：", the address box
// "编辑框1", "添加到列表"), the list view "超级列表框1" with its count label "透明标签4", the list
// commands "删除", "清空", "导入列表", "导出列表" and the popup menu "列表菜单". Every command acts
// on the entries the user sees selected (by identity), never on row numbers that another thread
// may have made stale. Reading a list file runs on a pool thread; rows arrive from any thread
// through the list's notifications. The panel makes and drives only its own widgets; the collect
// page (CollectPage) places them beside the job panel's. Window thread only.

#include <QFutureWatcher>
#include <QPointer>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "app/demo_marketplace.h"
#include "collect/address_mode.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/list_commands.h"
#include "collect/list_file.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;

namespace corvane {
class Startup;
}

namespace corvane::app {

class DesktopSeam;
class ItemListModel;

// What the panel works with and does not own; everything must outlive it.
struct CollectPanelContext {
  ItemList* list = nullptr;
  AddressModeSource* mode = nullptr;
  ItemCollector* collector = nullptr;
  // The home folder (the spreadsheet's place) and where the list files' dialogs open.
  const Startup* startup = nullptr;
  DesktopSeam* seam = nullptr;
  std::optional<DemoAddresses> demo;  // the address box's tool tip names the demo's addresses
};

class CollectPanel : public QObject {
  Q_OBJECT

 public:
  explicit CollectPanel(CollectPanelContext context, QObject* parent = nullptr);
  ~CollectPanel() override;

  // The panel's widgets, for the collect page to place; the page's layout takes them over.
  QLabel* address_label() const { return address_label_; }
  QLineEdit* address_box() const { return address_box_; }
  QPushButton* add_button() const { return add_; }
  QTableView* list_view() const { return list_view_; }
  // The count "宝贝数：" and the four list commands in a column.
  QWidget* list_commands() const { return commands_; }

  // A collection tab was chosen: the address label, the hint (replacing the box's text when the
  // mode changes) and the mode the listing threads read.
  void ChooseMode(AddressMode mode);
  AddressMode mode() const;

  ItemListModel* model() const { return model_; }
  // The popup menu "列表菜单", owned by the panel until the next one is made.
  QMenu* ListMenu();
  // What the last "添加到列表" started; ready once its pages have been read.
  const std::shared_future<AddOutcome>& last_add() const { return last_add_; }
  // True while a list file is being read for "导入列表".
  bool importing() const { return import_.isRunning(); }

 signals:
  // "导入列表" has put its rows into the list, or said why not.
  void ImportDone();
  // "导入列表" replaced the list (before its message is shown): what the window showed of an
  // earlier list's job no longer applies.
  void ListImported();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddToList();
  void DeleteSelected();
  void ImportList();
  void ImportRead();
  void ExportList();
  void OpenInSpreadsheet();
  void OpenCurrentAddress();
  void CopyCurrentCell(int column);
  void AddressBoxClicked();
  void AddressBoxLeft();
  // The list file "导入列表" reads or "导出列表" writes; nullopt when the dialog was cancelled.
  std::optional<std::filesystem::path> ChooseListFile(bool save);
  void ShowOutcome(const ListCommandOutcome& outcome);
  void ShowNotice(const QString& title, const QString& text);
  // The view's selection goes to the list, the list's (the copy job marks what it copied)
  // comes back to the view; both by entry.
  void SelectionToList();
  void SelectionFromList();
  std::vector<EntryId> SelectedEntries() const;
  // The cells of the focused entry as the view shows them; empty when none.
  ItemRow CurrentRow() const;
  void UpdateCount();
  // Where the panel's dialogs open: the window its widgets are in.
  QWidget* DialogParent() const;

  CollectPanelContext context_;
  std::shared_future<AddOutcome> last_add_;
  QFutureWatcher<ListRead> import_;
  QString import_path_;
  std::string last_list_file_;  // the list file chosen last; its folder is the dialogs' folder

  QLabel* address_label_ = nullptr;
  QLineEdit* address_box_ = nullptr;  // "编辑框1"
  QPushButton* add_ = nullptr;        // "添加到列表"
  QTableView* list_view_ = nullptr;   // "超级列表框1"
  ItemListModel* model_ = nullptr;
  QLabel* count_label_ = nullptr;  // "透明标签4"
  QWidget* commands_ = nullptr;
  QPointer<QMenu> list_menu_;  // "列表菜单"
  bool syncing_selection_ = false;
};

}  // namespace corvane::app
