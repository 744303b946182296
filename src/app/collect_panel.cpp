#include "app/collect_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/banner_strip.h"
#include "app/desktop_seam.h"
#include "app/item_list_model.h"
#include "app/qt_text.h"
#include "base/utf8_path.h"
#include "startup/startup.h"

namespace corvane::app {
namespace {

constexpr char kNoticeTitle[] = "提示";
// How many unusable lines the import message names; the rest are counted.
constexpr size_t kNamedProblems = 8;

// The button is made without a parent; the layout it is added to gives it one. The fixed width
// keeps the column of buttons even.
QPushButton* Button(const char* caption) {
  auto* button = new QPushButton(FromUtf8(caption));
  button->setAccessibleName(button->text());
  button->setFixedWidth(92);
  return button;
}

// Reads a list file for "导入列表" on a pool thread: the file may be huge, slow or not a file at
// all (a pipe or a device would keep the reader waiting for ever, so only a regular file is read).
// One job's worth of entries is loaded; the core counts the rest.
ListRead ReadImportFile(const std::filesystem::path& path) {
  ListReadLimits limits = ListReadLimits::OneJob();
  limits.max_named_problems = kNamedProblems;
  return ReadListForJob({.path = path, .regular_file_only = true}, limits);
}

// Why the file gave no list to take; empty when it was read.
QString FailureText(const ListRead& read, const QString& path) {
  switch (read.failure) {
    case ListRead::Failure::kNone:
      return {};
    case ListRead::Failure::kMissing:
    case ListRead::Failure::kNotRegularFile:
      return FromUtf8("不是可以读取的宝贝列表文件：") + path;
    case ListRead::Failure::kUnreadable:
      return FromUtf8("无法读取宝贝列表文件：") + path;
    case ListRead::Failure::kTooLarge:
      return FromUtf8("宝贝列表文件太大（超过 ") +
             QString::number(read.limits.max_total_bytes / (1024 * 1024)) +
             FromUtf8(" MiB），列表未改动：") + path;
    case ListRead::Failure::kReadError:
      return FromUtf8("读取宝贝列表文件时出错，列表未改动：") + path;
  }
  return {};
}

// "第 3 行：reason" for each named line, then how many more there were.
QString ProblemLines(const ListRead& read) {
  QString text;
  for (const ListLineProblem& problem : read.problems) {
    text += FromUtf8("\n第 ") + QString::number(problem.line) + FromUtf8(" 行：") +
            FromUtf8(problem.Reason());
  }
  if (read.bad_lines > read.problems.size()) {
    text += FromUtf8("\n……另有 ") + QString::number(read.bad_lines - read.problems.size()) +
            FromUtf8(" 行无法使用");
  }
  return text;
}

}  // namespace

CollectPanel::CollectPanel(CollectPanelContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  address_label_ = new QLabel(FromUtf8(LabelOfMode(AddressMode::kNone)));
  address_box_ = new QLineEdit(FromUtf8(HintOfMode(AddressMode::kItem)));
  address_box_->setObjectName(FromUtf8("编辑框1"));
  address_box_->setAccessibleName(address_label_->text());
  address_label_->setBuddy(address_box_);
  address_box_->installEventFilter(this);
  add_ = Button("添加到列表");
  connect(add_, &QPushButton::clicked, this, &CollectPanel::AddToList);
  connect(address_box_, &QLineEdit::returnPressed, this, &CollectPanel::AddToList);

  model_ = new ItemListModel(context_.list, this);
  list_view_ = new QTableView;
  list_view_->setObjectName(FromUtf8("超级列表框1"));
  list_view_->setModel(model_);
  list_view_->setAccessibleName(FromUtf8("名称 价格 宝贝地址 ID"));
  list_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_view_->setWordWrap(false);
  list_view_->verticalHeader()->setDefaultSectionSize(20);
  list_view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_view_->horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < 4; ++c) list_view_->setColumnWidth(c, ItemListModel::kColumnWidths[c]);
  connect(list_view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ListMenu()->popup(list_view_->viewport()->mapToGlobal(at)); });
  connect(list_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CollectPanel::SelectionToList);
  connect(model_, &ItemListModel::Refreshed, this, [this] {
    SelectionFromList();
    UpdateCount();
  });

  commands_ = new QWidget;
  auto* column = new QVBoxLayout(commands_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(new QLabel(FromUtf8("宝贝数：")));
  count_label_ = new QLabel(FromUtf8("0"));
  count_label_->setObjectName(FromUtf8("透明标签4"));
  count_row->addWidget(count_label_, 1);
  column->addLayout(count_row);
  QPushButton* remove = Button("删除");
  QPushButton* clear = Button("清空");
  QPushButton* import = Button("导入列表");
  QPushButton* export_list = Button("导出列表");
  connect(remove, &QPushButton::clicked, this, &CollectPanel::DeleteSelected);
  connect(clear, &QPushButton::clicked, this, [this] { corvane::ClearList(*context_.list); });
  connect(import, &QPushButton::clicked, this, &CollectPanel::ImportList);
  connect(export_list, &QPushButton::clicked, this, &CollectPanel::ExportList);
  for (QPushButton* button : {remove, clear, import, export_list}) column->addWidget(button);

  connect(&import_, &QFutureWatcher<ListRead>::finished, this, &CollectPanel::ImportRead);
  UpdateCount();
}

CollectPanel::~CollectPanel() {
  // Blocks until a list file that is still being read is finished, so closing the panel can take
  // as long as that read.
  import_.waitForFinished();
  // The model subscribes to the list; it goes before the panel's owner drops the list.
  delete model_;
}

// ---------------------------------------------------------------------------------------------
// The address row

void CollectPanel::ChooseMode(AddressMode mode) {
  address_label_->setText(FromUtf8(LabelOfMode(mode)));
  address_box_->setAccessibleName(address_label_->text());
  // The old mode has to be compared before Set stores the new one; afterwards the two would always
  // be equal and the hint would never change. Choosing the same tab again keeps an address already
  // typed.
  if (context_.mode->Get() != mode) address_box_->setText(FromUtf8(HintOfMode(mode)));
  context_.mode->Set(mode);
  if (context_.demo) {
    // Any mode other than kItem and kCategory gets the shop example.
    const std::string& example = mode == AddressMode::kItem       ? context_.demo->item
                                 : mode == AddressMode::kCategory ? context_.demo->category
                                                                  : context_.demo->shop;
    address_box_->setToolTip(FromUtf8("演示地址：") + FromUtf8(example));
  }
}

AddressMode CollectPanel::mode() const { return context_.mode->Get(); }

void CollectPanel::AddToList() {
  // Without a mode the collector could not be told how to take the address, so the user is sent to
  // the tabs first and the text in the box stays.
  if (context_.mode->Get() == AddressMode::kNone) {
    ShowNotice(FromUtf8(kNoticeTitle),
               FromUtf8("请先点击上方的“单个采集”、“列表采集”或“店铺采集”选择采集方式，"
                        "再输入地址并点击“添加到列表”。"));
    return;
  }
  // The collector reads pages on threads of its own; rows and log lines come back through the
  // list's and the log's notifications.
  last_add_ = context_.collector->AddToList(ToUtf8(address_box_->text()), context_.mode->Get());
}

void CollectPanel::AddressBoxClicked() {
  const QString text = address_box_->text();
  // All three hints are compared, not just that of the current mode: at the start the box shows
  // the item hint while the mode is still kNone. Any other text counts as typed and survives the
  // click.
  for (AddressMode mode : {AddressMode::kItem, AddressMode::kCategory, AddressMode::kShop}) {
    if (text == FromUtf8(HintOfMode(mode))) {
      address_box_->clear();
      return;
    }
  }
}

void CollectPanel::AddressBoxLeft() {
  if (address_box_->text().isEmpty()) {
    // Before a mode is chosen the hint is "", so a box left empty then stays empty.
    address_box_->setText(FromUtf8(HintOfMode(context_.mode->Get())));
  }
}

bool CollectPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == address_box_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      AddressBoxClicked();
    } else if (event->type() == QEvent::FocusOut) {
      AddressBoxLeft();
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The list and its commands

std::vector<EntryId> CollectPanel::SelectedEntries() const {
  std::vector<EntryId> entries;
  for (const QModelIndex& index : list_view_->selectionModel()->selectedRows()) {
    // A row for which the model has no entry is left out, so callers get only entries they can act
    // on.
    if (const EntryId entry = model_->EntryAt(index.row())) entries.push_back(entry);
  }
  return entries;
}

void CollectPanel::SelectionToList() {
  if (syncing_selection_) return;
  // While the flag is set SelectionFromList returns at once. Otherwise a refresh arriving between
  // ClearSelection and the last SelectEntry could copy a half-built selection back to the view.
  syncing_selection_ = true;
  context_.list->ClearSelection();
  for (EntryId entry : SelectedEntries()) context_.list->SelectEntry(entry);
  syncing_selection_ = false;
}

void CollectPanel::SelectionFromList() {
  if (syncing_selection_) return;
  std::vector<int> wanted_rows;
  for (EntryId entry : context_.list->SelectedEntries()) {
    const int shown = model_->RowOf(entry);
    if (shown >= 0) wanted_rows.push_back(shown);
  }
  std::sort(wanted_rows.begin(), wanted_rows.end());
  QItemSelectionModel* selection = list_view_->selectionModel();
  std::vector<int> shown_rows;
  for (const QModelIndex& index : selection->selectedRows()) shown_rows.push_back(index.row());
  std::sort(shown_rows.begin(), shown_rows.end());
  if (shown_rows == wanted_rows) return;
  syncing_selection_ = true;
  QItemSelection wanted;
  for (int row : wanted_rows) wanted.select(model_->index(row, 0), model_->index(row, 3));
  selection->select(wanted, QItemSelectionModel::ClearAndSelect);
  syncing_selection_ = false;
}

void CollectPanel::UpdateCount() {
  // Counts the rows the model shows, so the number agrees with the view even if the list has
  // already moved on.
  const QString count = QString::number(model_->rowCount());
  count_label_->setText(count);
  count_label_->setAccessibleName(FromUtf8("宝贝数：") + count);
}

// Entries rather than rows are handed over, so rows that shift in the meantime do not change what
// is deleted.
void CollectPanel::DeleteSelected() { context_.list->DeleteEntries(SelectedEntries()); }

ItemRow CollectPanel::CurrentRow() const {
  // This is the entry with the keyboard focus, which need not be the only selected one. Without a
  // focus the row returned has empty cells, which OpenCurrentAddress tests for.
  const QModelIndex current = list_view_->selectionModel()->currentIndex();
  return current.isValid() ? model_->RowAt(current.row()) : ItemRow{};
}

QWidget* CollectPanel::DialogParent() const { return list_view_->window(); }

void CollectPanel::ShowNotice(const QString& title, const QString& text) {
  ShowMessage(*context_.seam, DialogParent(), title, text);
}

void CollectPanel::ShowOutcome(const ListCommandOutcome& outcome) {
  // The list commands' messages have no title.
  if (!outcome.message.empty()) ShowNotice(QString(), FromUtf8(outcome.message));
}

std::optional<std::filesystem::path> CollectPanel::ChooseListFile(bool save) {
  // In the folder of the list file chosen last (at first the package folder), never the folder
  // the program was started from.
  QFileDialog dialog(DialogParent(), FromUtf8(save ? "导出列表" : "导入列表"),
                     QtFromPath(context_.startup->DialogFolder(last_list_file_)),
                     FromUtf8("宝贝列表文件(*.txt)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseLabels(dialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  std::filesystem::path chosen = PathFromQt(dialog.selectedFiles().first());
  last_list_file_ = PathToUtf8(chosen);
  return chosen;
}

void CollectPanel::ImportList() {
  // One import at a time: the watcher and import_path_ hold a single file, so a click during a
  // read does nothing.
  if (import_.isRunning()) return;
  const std::optional<std::filesystem::path> path = ChooseListFile(/*save=*/false);
  if (!path) return;
  // Kept for ImportRead, whose message for a file without usable rows names the path.
  import_path_ = QtFromPath(*path);
  // The task holds its own copy of the path and no pointer to the panel, so the pool thread
  // touches no widget and no member.
  import_.setFuture(QtConcurrent::run([file = *path] { return ReadImportFile(file); }));
}

void CollectPanel::ImportRead() {
  ListRead read = import_.result();
  if (const QString failure = FailureText(read, import_path_); !failure.isEmpty()) {
    ShowNotice(FromUtf8(kNoticeTitle), failure);
  } else if (read.rows.empty()) {
    ShowNotice(FromUtf8(kNoticeTitle), FromUtf8("宝贝列表文件中没有可以使用的宝贝，列表未改动：") +
                                           import_path_ + ProblemLines(read));
  } else if (const int shown = context_.list->RowCount();
             shown > 0 &&
             Ask(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle),
                 FromUtf8("列表中已有 ") + QString::number(shown) +
                     FromUtf8(" 个宝贝，导入将用文件中的 ") + QString::number(read.rows.size()) +
                     FromUtf8(" 个宝贝替换它们。\n\n是否导入？"),
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    // 否: the list stays as it is.
  } else {
    QString text = FromUtf8("已经成功导入宝贝列表！");
    if (read.bad_lines > 0 || read.entries_left_out > 0) {
      text += FromUtf8("\n导入 ") + QString::number(read.rows.size()) + FromUtf8(" 个宝贝");
      if (read.entries_left_out > 0) {
        text += FromUtf8("；文件中另有 ") + QString::number(read.entries_left_out) +
                FromUtf8(" 个宝贝没有导入（每次最多复制") + QString::number(kJobEntryLimit) +
                FromUtf8("个），可以把它们放到另一个列表文件中，另做一次任务复制");
      }
      if (read.bad_lines > 0) {
        text += FromUtf8("，") + QString::number(read.bad_lines) + FromUtf8(" 行无法使用：") +
                ProblemLines(read);
      }
    }
    // The file replaces the list, as it was exported, in one step.
    context_.list->ReplaceAll(std::move(read.rows));
    emit ListImported();
    ShowNotice(FromUtf8("温馨提示："), text);
  }
  emit ImportDone();
}

void CollectPanel::ExportList() {
  // An empty list asks for no file.
  if (context_.list->RowCount() == 0) return;
  if (const std::optional<std::filesystem::path> path = ChooseListFile(/*save=*/true)) {
    // The namespace is needed: inside the class the plain name would find the member ExportList,
    // which takes no arguments.
    ShowOutcome(corvane::ExportList(*context_.list, *path));
  }
}

void CollectPanel::OpenInSpreadsheet() {
  const std::filesystem::path path = context_.startup->home() / kWorkbookFileName;
  const ListCommandOutcome outcome = WriteListWorkbook(*context_.list, path);
  if (outcome.status != ListCommandOutcome::Status::kDone) {
    ShowOutcome(outcome);
    return;
  }
  OpenOrSay(*context_.seam, DialogParent(), QUrl::fromLocalFile(QtFromPath(path)));
}

void CollectPanel::OpenCurrentAddress() {
  const std::string address = CurrentRow()[kAddressColumn];
  if (address.empty()) {
    ShowNotice(FromUtf8(kNoticeTitle), FromUtf8("请先在列表中选中一个有地址的宝贝。"));
    return;
  }
  OpenOrSay(*context_.seam, DialogParent(), QUrl(FromUtf8(address)));
}

void CollectPanel::CopyCurrentCell(int column) {
  QApplication::clipboard()->setText(FromUtf8(CurrentRow()[static_cast<size_t>(column)]));
}

QMenu* CollectPanel::ListMenu() {
  delete list_menu_;
  auto* menu = new QMenu(FromUtf8("列表菜单"), list_view_);
  list_menu_ = menu;
  menu->setObjectName(FromUtf8("列表菜单"));
  connect(menu->addAction(FromUtf8("导出宝贝列表")), &QAction::triggered, this,
          &CollectPanel::ExportList);
  connect(menu->addAction(FromUtf8("用IE打开宝贝链接")), &QAction::triggered, this,
          &CollectPanel::OpenCurrentAddress);
  connect(menu->addAction(FromUtf8("用EXCEL打开宝贝列表")), &QAction::triggered, this,
          &CollectPanel::OpenInSpreadsheet);
  menu->addSeparator();
  connect(menu->addAction(FromUtf8("复制宝贝地址")), &QAction::triggered, this,
          [this] { CopyCurrentCell(kAddressColumn); });
  connect(menu->addAction(FromUtf8("复制宝贝名称")), &QAction::triggered, this,
          [this] { CopyCurrentCell(kNameColumn); });
  connect(menu->addAction(FromUtf8("删除选中宝贝")), &QAction::triggered, this,
          &CollectPanel::DeleteSelected);
  menu->addSeparator();
  return menu;
}

}  // namespace corvane::app
