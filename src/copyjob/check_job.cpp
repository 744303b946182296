#include "copyjob/check_job.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/encoding.h"
#include "base/utf8_path.h"
#include "copyjob/item_failure.h"
#include "copyjob/item_fields.h"
#include "package/item_record.h"
#include "package/package_format.h"
#include "text/time_text.h"
#include "text/xml_path.h"

namespace corvane {
namespace {

using State = ItemCheck::State;

// The job whose thread (its own or a worker) the calling thread is; callbacks run on them.
thread_local const CheckJob* current_job = nullptr;

int CountIf(const std::vector<ItemCheck>& items,
            const std::function<bool(const ItemCheck&)>& test) {
  return static_cast<int>(std::count_if(items.begin(), items.end(), test));
}

// Whether an error answer says the item is gone, not that the call failed.
bool SaysItemDoesNotExist(const XmlPath& xml) {
  const std::string sub_code = xml.GetValue("@1/sub_code");
  return sub_code.find("ITEM_NOT_FOUND") != std::string::npos ||
         xml.GetValue("@1/sub_msg").find("不存在") != std::string::npos ||
         xml.GetValue("@1/msg").find("不存在") != std::string::npos;
}

// The row's fields as the package's own rows hold them (GBK, quoted as written).
std::vector<std::string> RowFields(const std::string& placeholder_row) {
  std::string bytes = Utf8ToGbk(ReplaceQuotePlaceholders(placeholder_row));
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  std::vector<std::string> fields;
  if (!SplitRow(bytes, &spans)) return fields;
  for (const auto& [offset, length] : spans) fields.push_back(bytes.substr(offset, length));
  return fields;
}

std::string FieldText(const std::vector<std::string>& fields, int column) {
  if (column < 0 || static_cast<size_t>(column) >= fields.size()) return {};
  return GbkToUtf8(UnquoteField(fields[column]));
}

}  // namespace

int CheckOutcome::checked() const {
  return CountIf(items, [](const ItemCheck& i) { return i.state != State::kNotChecked; });
}
int CheckOutcome::price_changes() const {
  return CountIf(items, [](const ItemCheck& i) {
    return i.state == State::kChanged && i.changes.price_change();
  });
}
int CheckOutcome::stock_changes() const {
  return CountIf(items, [](const ItemCheck& i) {
    return i.state == State::kChanged && i.changes.stock_change();
  });
}
int CheckOutcome::title_changes() const {
  return CountIf(items, [](const ItemCheck& i) {
    return i.state == State::kChanged && i.changes.title_changed;
  });
}
int CheckOutcome::taken_down() const {
  return CountIf(items, [](const ItemCheck& i) { return i.state == State::kTakenDown; });
}
int CheckOutcome::unchanged() const {
  return CountIf(items, [](const ItemCheck& i) { return i.state == State::kUnchanged; });
}
int CheckOutcome::failed() const {
  return CountIf(items, [](const ItemCheck& i) { return i.state == State::kFailed; });
}
int CheckOutcome::not_checked() const {
  return CountIf(items, [](const ItemCheck& i) { return i.state == State::kNotChecked; });
}

std::string CheckOutcome::SummaryLine() const {
  const auto n = [](int value) { return std::to_string(value); };
  std::string line = "已检查 " + n(checked()) + " 个宝贝：价格变动 " + n(price_changes()) +
                     "，库存变动 " + n(stock_changes()) + "，已下架 " + n(taken_down()) +
                     "，无变化 " + n(unchanged()) + "，无法检查 " + n(failed());
  if (title_changes() > 0) line += "，标题变动 " + n(title_changes());
  if (not_checked() > 0) line += "，未检查 " + n(not_checked());
  return line;
}

std::vector<std::string> CheckOutcome::ItemLines() const {
  std::vector<std::string> lines;
  for (const ItemCheck& item : items) {
    const std::string head = "第" + std::to_string(item.index) + "个宝贝 " + item.title + "：";
    switch (item.state) {
      case State::kChanged:
      case State::kTakenDown:
        lines.push_back(head + DescribeChanges(item.changes));
        break;
      case State::kFailed:
        lines.push_back(head + "无法检查：" + item.failure);
        break;
      case State::kUnchanged:
      case State::kNotChecked:
        break;
    }
  }
  return lines;
}

CheckJob::CheckJob(CopyJobEnvironment environment) : environment_(std::move(environment)) {}

CheckJob::~CheckJob() {
  RequestStop();
  JoinRunner();
}

void CheckJob::set_on_end(std::function<void(const CheckOutcome&)> callback) {
  on_end_ = std::move(callback);
}

std::optional<CheckOutcome> CheckJob::LastOutcome() const {
  MutexLock lock(&control_mutex_);
  return last_;
}

bool CheckJob::running() const {
  MutexLock lock(&control_mutex_);
  return running_;
}

void CheckJob::WaitUntilIdle() {
  // The job's own threads are what the end waits for.
  if (current_job == this) return;
  {
    MutexLock lock(&control_mutex_);
    while (running_) idle_.Wait(&control_mutex_);
  }
  JoinRunner();
}

void CheckJob::RequestStop() {
  stopping_ = true;
  cancel_.Cancel();
}

void CheckJob::JoinRunner() {
  if (runner_.joinable()) runner_.join();
}

void CheckJob::Log(const std::string& text) const {
  if (environment_.log != nullptr) {
    environment_.log->Append(LogTimeStamp(*environment_.clock) + text + "\r\n");
  }
}

CheckStart CheckJob::Start(const std::string& package_path) {
  {
    // running_ stays true until the end callback has returned, so a Start from inside it (or
    // from any other callback of the job) is refused here and never joins its own thread.
    MutexLock control(&control_mutex_);
    if (running_) return {CheckStart::Kind::kBusy, "上一次检查还没有结束"};
  }
  if (environment_.settings == nullptr) return {CheckStart::Kind::kRefused, "检查没有可用的设置"};
  JoinRunner();
  std::string lock_error;
  std::optional<PackageLock> lock = PackageLock::TryLock(package_path, &lock_error);
  if (!lock) return {CheckStart::Kind::kRefused, lock_error};
  total_ = 0;
  next_ = 0;
  done_ = 0;
  stopping_ = false;
  cancel_.Reset();
  {
    MutexLock control(&control_mutex_);
    running_ = true;
  }
  runner_ = std::thread([this, package_path, held = std::move(lock)]() mutable {
    RunJob(package_path, std::move(held));
  });
  return {CheckStart::Kind::kStarted, {}};
}

void CheckJob::RunJob(const std::string& package_path, std::optional<PackageLock> lock) {
  current_job = this;
  CheckOutcome outcome = ReadAndCheck(package_path);
  lock.reset();
  if (outcome.package) Log(" 检查结束：" + outcome.SummaryLine());
  {
    MutexLock control(&control_mutex_);
    last_ = outcome;
  }
  if (on_end_) on_end_(outcome);
  {
    MutexLock control(&control_mutex_);
    running_ = false;
  }
  idle_.NotifyAll();
}

CheckOutcome CheckJob::ReadAndCheck(const std::string& package_path) {
  CheckOutcome outcome;
  outcome.package_path = package_path;
  const std::filesystem::path path = PathFromUtf8(package_path);
  auto read = std::make_shared<PackageRead>(
      environment_.read_package ? environment_.read_package(path) : ReadPackage(path));
  outcome.ending = CheckOutcome::Ending::kRefused;
  switch (read->failure) {
    case PackageRead::Failure::kNone:
      break;
    case PackageRead::Failure::kUnreadable:
    case PackageRead::Failure::kTooLarge:
      outcome.refusal = "无法读取数据包：" + package_path + "：" + read->reason;
      return outcome;
    case PackageRead::Failure::kNotPackage:
      outcome.refusal = "不是 Corvane 生成的数据包（表头既不是4.x也不是5.x格式）：" + package_path;
      return outcome;
    case PackageRead::Failure::kBadRows:
      outcome.refusal = "数据包有 " + std::to_string(read->problems.size()) +
                        " 行无法读取，未检查：" + package_path;
      outcome.problems = read->problems;
      return outcome;
  }
  if (read->rows.empty()) {
    outcome.ending = CheckOutcome::Ending::kEmpty;
    return outcome;
  }
  if (environment_.credentials.empty()) {
    outcome.refusal = "没有可用的应用凭证";
    return outcome;
  }

  package_ = std::move(read);
  const int total = static_cast<int>(package_->rows.size());
  {
    MutexLock results(&results_mutex_);
    results_.assign(total, ItemCheck());
    const PackageColumns columns = ColumnsOf(package_->layout);
    for (int k = 0; k < total; ++k) {
      results_[k].index = k + 1;
      results_[k].item_id = package_->rows[k].Field(columns.num_iid);
      results_[k].title = package_->rows[k].Field(columns.title);
    }
  }
  total_ = total;
  Log(" 开始检查数据包：" + package_path + "（" + std::to_string(total) + " 个宝贝）");
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back([this] { RunWorker(); });
  for (std::thread& worker : workers) worker.join();

  outcome.ending = stopping_ ? CheckOutcome::Ending::kStopped : CheckOutcome::Ending::kFinished;
  outcome.package = package_;
  MutexLock results(&results_mutex_);
  outcome.items = results_;
  return outcome;
}

void CheckJob::RunWorker() {
  current_job = this;
  int credential = 0;
  while (!stopping_) {
    const int item = ++next_;
    if (item > total_) break;
    CheckItem(item, &credential);
  }
}

void CheckJob::CheckItem(int item, int* credential) {
  const int n = static_cast<int>(environment_.credentials.size());
  const auto advance = [credential, n] {
    if (*credential == n) *credential = 0;
    ++*credential;
  };
  const PackageRow& row = package_->rows[item - 1];
  const PackageColumns columns = ColumnsOf(package_->layout);
  ItemCheck check;
  check.index = item;
  check.item_id = row.Field(columns.num_iid);
  check.title = row.Field(columns.title);

  advance();
  XmlPath xml;
  TransferResult answer = FetchItemAnswer(environment_, check.item_id,
                                          environment_.credentials[*credential - 1], &cancel_);
  bool loaded = xml.Load(answer.body);
  // Only an answer that carries an error message is fetched again, with the next pair, at most
  // once per pair, as a copy does.
  for (int retries = 0; !stopping_ && !xml.GetValue("@1/msg").empty() && retries < n; ++retries) {
    advance();
    answer = FetchItemAnswer(environment_, check.item_id, environment_.credentials[*credential - 1],
                             &cancel_);
    loaded = xml.Load(answer.body);
  }
  if (stopping_) return;  // not checked: the stop aborted its request

  const ItemSnapshot before{row.Field(columns.title), row.Field(columns.price),
                            row.Field(columns.num), row.Field(columns.sku_props),
                            row.Field(columns.upload_status) == "200"};
  ItemSnapshot after;
  std::string fault;
  if (!xml.GetValue("@1/msg").empty() && SaysItemDoesNotExist(xml)) {
    after.exists = false;
  } else {
    fault = ItemAnswerFault(answer, xml, loaded);
  }
  if (fault.empty() && after.exists) {
    const SettingsStore& settings = *environment_.settings;
    ItemRecord record;
    record.num_iid = check.item_id;
    ReadBasicFields(xml, settings, &record);
    ReadDescriptionTexts(xml, settings, &record);
    FitRecordToGbk(&record, nullptr);
    FitTitleLength(&record.title, settings.page().shorten_titles);
    if (record.title.empty()) fault = kItemWithoutTitle;
    check.new_fields =
        RowFields(BuildPackageRow(record, package_->layout, environment_.services.mall_host));
    if (fault.empty() && check.new_fields.size() != static_cast<size_t>(columns.count)) {
      fault = kAnswerNotItemData;
    }
    after.title = FieldText(check.new_fields, columns.title);
    after.price = FieldText(check.new_fields, columns.price);
    after.num = FieldText(check.new_fields, columns.num);
    after.sku_props = FieldText(check.new_fields, columns.sku_props);
    after.on_sale = FieldText(check.new_fields, columns.upload_status) == "200";
  }
  if (!fault.empty()) {
    check.state = State::kFailed;
    check.failure = fault;
    check.new_fields.clear();
    Log(" 第" + std::to_string(item) + "个宝贝 无法检查：" + fault);
  } else {
    check.changes = CompareItem(before, after);
    check.state = check.changes.taken_down ? State::kTakenDown
                  : check.changes.any()    ? State::kChanged
                                           : State::kUnchanged;
    if (check.state != State::kChanged) check.new_fields.clear();
  }
  {
    MutexLock results(&results_mutex_);
    results_[item - 1] = std::move(check);
  }
  ++done_;
}

}  // namespace corvane
