#include "copyjob/item_worker.h"

#include <utility>

#include "copyjob/copy_job_environment.h"
#include "copyjob/desc_pictures.h"
#include "copyjob/item_failure.h"
#include "copyjob/item_fields.h"
#include "copyjob/item_pictures.h"
#include "package/item_record.h"
#include "package/package_format.h"
#include "text/time_text.h"

namespace corvane {

namespace {

std::string Number(int value) { return std::to_string(value); }

}  // namespace

ItemWorker::ItemWorker(int worker, const CopyJobEnvironment& environment, ItemWorkerHost& host,
                       const CancelToken* cancel, PictureDownloader* downloader)
    : worker_(worker),
      environment_(environment),
      host_(host),
      cancel_(cancel),
      downloader_(downloader),
      clock_(*environment.clock) {}

void ItemWorker::Run() {
  while (true) {
    AdvanceCredential();
    if (!host_.SafePoint()) return;
    const int item = host_.ClaimNextItem();
    if (item <= 0) break;
    // Set only for a real claim, so the closing 0 never replaces the number given to
    // WorkerFinished.
    last_item_ = item;
    if (!CopyItem(item)) return;
  }
  host_.WorkerFinished(worker_, last_item_);
}

// With three pairs the index goes 1, 2, 3, 1: the wrap to 0 comes before the increment, so a call
// never leaves 0 behind. With an empty list the index ends up above n, which Fetch turns into a
// failure.
void ItemWorker::AdvanceCredential() {
  const int n = static_cast<int>(environment_.credentials.size());
  if (credential_ == n) credential_ = 0;
  ++credential_;
}

TransferResult ItemWorker::Fetch(const std::string& item_id) const {
  const int n = static_cast<int>(environment_.credentials.size());
  if (credential_ < 1 || credential_ > n) return TransferResult::Failure("没有可用的应用凭证");
  const CredentialPair& pair = environment_.credentials[credential_ - 1];
  return FetchItemAnswer(environment_, item_id, pair, cancel_);
}

bool ItemWorker::LoadAnswer(const TransferResult& answer) { return xml_.Load(answer.body); }

void ItemWorker::LogFailure(const std::string& item_text, std::string_view reason) const {
  Log("线程：" + Number(worker_) + "  第" + item_text + "个宝贝 获取失败：" + std::string(reason) +
      "\r\n");
}

void ItemWorker::DiscardPictures(const std::vector<std::string>& pictures,
                                 const std::vector<std::string>& folders,
                                 const std::string& item_text) const {
  for (const std::string& failure : RemovePictureFiles(pictures, folders)) {
    Log("线程：" + Number(worker_) + "  第" + item_text + "个宝贝 图片删除失败：" + failure +
        "\r\n");
  }
}

void ItemWorker::ItemFinished(const std::string& of_total) {
  Log(" 线程：" + Number(worker_) + " 第：" + of_total + " 个宝贝 下载完成！\r\n");
  host_.ItemDone();
}

void ItemWorker::Log(std::string text) const {
  environment_.log->Append(LogTimeStamp(clock_) + std::move(text));
}

bool ItemWorker::CopyItem(int item) {
  const int n = static_cast<int>(environment_.credentials.size());
  const std::string w = Number(worker_);
  const std::string i = Number(item);
  const std::string of_total = i + "/" + Number(host_.TotalCount());
  const SettingsStore& settings = *environment_.settings;

  // The entry as it is now: one the user deleted from the list before it was taken is not copied.
  const std::optional<ItemRow> entry = host_.ItemEntry(item);
  if (!entry) {
    Log("线程：" + w + "  第：" + of_total + " 个宝贝已从列表中删除，不再复制\r\n");
    host_.ItemDone();
    return true;
  }
  const std::string item_id = (*entry)[kIdColumn];
  Log("线程：" + w + "  开始下载 第：" + of_total + " 个宝贝:" + (*entry)[kNameColumn] + "\r\n");
  if (!host_.SafePoint()) return false;

  TransferResult answer = Fetch(item_id);
  // A fetch the stop aborted is abandoned before anything is said about it.
  if (!host_.SafePoint()) return false;
  bool loaded = LoadAnswer(answer);
  // Only an answer that carries an error message is fetched again, each time with the next
  // pair; after n retries the last answer goes on untested.
  int retries = 0;
  while (!xml_.GetValue("@1/msg").empty()) {
    AdvanceCredential();
    ++retries;
    answer = Fetch(item_id);
    if (!host_.SafePoint()) return false;
    Log("线程：" + w + "  第" + i + "个宝贝下载失败！正在重试！\r\n");
    loaded = LoadAnswer(answer);
    if (retries == n) {
      credential_ = 0;
      Log("线程：" + w + "  第" + i +
          "个宝贝下载失败！####################请联系工具开始页下方的在线客服！\r\n");
      break;
    }
  }
  if (!host_.SafePoint()) return false;
  // An answer that holds no item says why in one line, after its retries. The item still passes
  // the field stages, but it starts no picture download and gives no row.
  std::string fault = ItemAnswerFault(answer, xml_, loaded);
  if (!fault.empty()) LogFailure(i, fault);

  ItemRecord record;
  record.num_iid = item_id;
  Log("线程：" + w + "  开始获取 第：" + of_total + " 个宝贝   基本信息！\r\n");
  GbkLosses losses;
  std::vector<std::string> not_numbers;
  ReadBasicFields(xml_, settings, &record, &losses, &not_numbers);
  // Only an item that gives a row has prices worth naming.
  for (const std::string& price : fault.empty() ? not_numbers : std::vector<std::string>()) {
    Log("线程：" + w + "  第" + i + "个宝贝 价格“" + price + "”不是数字，未按价格规则调整\r\n");
  }
  Log("线程：" + w + "  获取成功 第：" + of_total + " 个宝贝   基本信息！\r\n");
  if (!host_.SafePoint()) return false;

  Log("线程：" + w + "  开始获取 第：" + of_total + "  个宝贝   描述信息！\r\n");
  ReadDescriptionTexts(xml_, settings, &record);
  Log("线程：" + w + "  成功获取 第：" + of_total + "  个宝贝   描述信息！\r\n");
  if (!host_.SafePoint()) return false;
  // The title rewrites and the replacement pairs may leave nothing of a title.
  if (fault.empty() && record.title.empty()) {
    fault = kItemWithoutTitle;
    LogFailure(i, fault);
  }
  if (!fault.empty()) {
    ItemFinished(of_total);
    return true;
  }

  std::vector<std::string> pictures;
  std::vector<std::string> picture_folders;
  PictureStageContext context(clock_);
  context.worker = worker_;
  context.item = item;
  context.total = host_.TotalCount();
  context.picture_folder = environment_.output.PictureFolder();
  context.log = environment_.log;
  context.cancel = cancel_;
  context.written_pictures = &pictures;
  context.picture_folders = &picture_folders;
  context.safe_point = [this] { return host_.SafePoint(); };
  context.picture_failed = [this](PictureFailure failure) { host_.PictureFailed(failure); };
  context.fetch_description_picture = environment_.fetch_description_picture;
  context.fetch_item_picture = environment_.fetch_item_picture;

  context.downloader = downloader_;
  context.picture_concurrency = settings.transfer().picture_concurrency;

  // The description, main and property pictures share one queue, so that up to the item's
  // concurrency of them are fetched at once.
  const Settings stored = settings.record();
  PictureQueue queue(context);
  DescriptionPictureStage description(context, stored, matcher_, &record);
  if (stored.DescPictureMode > 0) description.Plan(queue);
  ItemPictureStage item_pictures(context, record);
  item_pictures.Plan(queue, xml_, stored.PackageLayout, settings.page().layout4_selected, &record);
  const bool finished = queue.Run() && host_.SafePoint();

  // The layout is read again here: a settings save during the job changes the later rows.
  const int layout = settings.record().PackageLayout;
  if (finished && !record.title.empty() && (layout == 4 || layout == 5)) {
    FitRecordToGbk(&record, &losses);
    if (!losses.empty()) {
      Log("线程：" + w + "  第" + i + "个宝贝 有" + Number(losses.characters) +
          "个字符无法写入数据包（" + losses.ColumnList() + "），已换成空格\r\n");
    }
    const TitleLength title = FitTitleLength(&record.title, settings.page().shorten_titles);
    if (title.too_long()) {
      Log("线程：" + w + "  第" + i + "个宝贝 标题超过" + Number(kTitleByteLimit) + "字节（" +
          Number(title.bytes) + "字节）" +
          (title.shortened ? "，已缩短为：" + record.title : std::string()) + "\r\n");
      host_.LongTitle(title.shortened);
    }
    host_.AddFinishedRow(BuildPackageRow(record, layout, environment_.services.mall_host), item,
                         pictures);
  } else {
    // No row refers to them (the item stopped, or no layout takes it): nothing of it stays.
    DiscardPictures(pictures, picture_folders, i);
  }
  if (!finished) return false;
  ItemFinished(of_total);
  return true;
}

// The item number belongs to one worker while the counts cover the job: a worker whose last item
// was 7 of 9 may end the job after another has finished item 9, and the line then shows 7/9.
std::string JobDoneLogLine(std::string_view stamp, int worker, int last_item, int total,
                           int success, int failure) {
  return std::string(stamp) + " 线程：" + Number(worker) + " 第：" + Number(last_item) + "/" +
         Number(total) + " 个宝贝 下载完成！成功： " + Number(success) + " 失败：" +
         Number(failure) + " 正在写文件...\r\n";
}

}  // namespace corvane
