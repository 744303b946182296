#include "copyjob/item_pictures.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/files.h"
#include "net/timed_request.h"
#include "text/md5_text.h"
#include "text/time_text.h"

namespace corvane {
namespace {

constexpr std::string_view kItemPath = "item_get_response/item/";

// Tries of a fresh time stamp before a name that is already taken falls back to a counter.
constexpr int kStampTries = 5;

std::string DoubleQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

class ItemPictures {
 public:
  ItemPictures(const PictureStageContext& context, const ItemRecord& record)
      : context_(context), clock_(*context.clock), title_(record.title), num_iid_(record.num_iid) {}

  // A name no other picture of this item has: the MD5 of the millisecond time stamp, the title
  // and the item number. When two pictures fall in the same millisecond the stamp is taken again
  // a millisecond later; a clock that does not move (a fixed clock in tests) ends in "#" and a
  // counter appended to the digest's input instead.
  std::string FreshName() {
    std::string name;
    for (int attempt = 0; attempt < kStampTries; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      name = Md5Text(UnixTimeText(/*in_seconds=*/false, clock_) + title_ + num_iid_);
      if (used_.insert(name).second) return name;
    }
    const std::string stamp = UnixTimeText(/*in_seconds=*/false, clock_);
    for (int counter = 1;; ++counter) {
      name = Md5Text(stamp + title_ + num_iid_ + "#" + std::to_string(counter));
      if (used_.insert(name).second) return name;
    }
  }

  // Downloads the address and writes the bytes to name + ".tbi", empty when the download failed
  // or there is no address. A failed download or write keeps the entry in the list; it is logged
  // with its reason after the picture's line and counted. False when the job is stopping: a
  // download the stop aborted leaves no file (and no failure) for the abandoned item.
  bool Store(int k, std::string_view kind, const std::string& name, const std::string& url) const {
    TransferResult download = TransferResult::Failure("没有图片地址");
    if (!url.empty()) {
      if (context_.fetch_item_picture) {
        download = context_.fetch_item_picture(url);
      } else {
        TimedRequestOptions options;
        options.cancel = context_.cancel;
        options.max_body_bytes = kMaxPictureBytes;
        // Besides the 90-second limit: a host that only trickles gives the worker back early.
        options.low_speed_bytes_per_second = 1024;
        download = TimedRequestResult(url, options);
      }
    }
    if (context_.Stopping()) return false;
    std::optional<PictureFailure> failed;
    if (!download.ok() || download.body.empty()) {
      LogFailure(k, kind, "下载失败：" + (download.ok() ? "没有收到数据" : download.error));
      failed = PictureFailure::kDownload;
    }
    const std::string path = context_.picture_folder + "/" + name + ".tbi";
    std::string error;
    if (!WriteFileWhole(path, download.body, &error)) {
      LogFailure(k, kind, "写入失败：" + path + "：" + error);
      failed = PictureFailure::kWrite;
    } else if (context_.written_pictures != nullptr) {
      context_.written_pictures->push_back(path);
    }
    if (failed && context_.picture_failed) context_.picture_failed(*failed);
    return true;
  }

  bool SafePoint() const { return !context_.safe_point || context_.safe_point(); }

  // The start and done lines of one kind: time stamp, verb, item "/" total, kind.
  void LogItem(std::string_view verb, std::string_view kind) const {
    Log(std::string(verb) + std::to_string(context_.item) + "/" + std::to_string(context_.total) +
        "  个宝贝   " + std::string(kind) + "！\r\n");
  }

  // The line of one picture: time stamp, k "/" n, kind.
  void LogPicture(int k, int n, std::string_view kind) const {
    Log("  正在下载 第：" + std::to_string(k) + "/" + std::to_string(n) + "  张 " +
        std::string(kind) + "... \r\n");
  }

  // Why picture k of the kind failed. The picture lines carry no worker or item, so this one does.
  void LogFailure(int k, std::string_view kind, const std::string& reason) const {
    Log(" 线程：" + std::to_string(context_.worker) + "  第" + std::to_string(context_.item) +
        "个宝贝 第" + std::to_string(k) + "张 " + std::string(kind) + " " + reason + "\r\n");
  }

 private:
  void Log(const std::string& text) const {
    if (context_.log != nullptr) context_.log->Append(LogTimeStamp(clock_) + text);
  }

  const PictureStageContext& context_;
  const Clock& clock_;
  const std::string title_;
  const std::string num_iid_;
  std::set<std::string> used_;
};

}  // namespace

bool DownloadItemPictures(const PictureStageContext& context, const XmlPath& xml,
                          int package_layout, bool layout4_selected, ItemRecord* record) {
  ItemPictures pictures(context, *record);
  std::string& list = record->PictureList;
  list.clear();

  constexpr std::string_view kMain = "宝贝主图数据";
  pictures.LogItem("  开始下载 第：", kMain);
  const std::string main_path = std::string(kItemPath) + "item_imgs";
  const int main_count = xml.ChildCount(main_path);
  const char* main_form = package_layout == 4 ? ":0:" : ":1:";
  for (int k = 1; k <= main_count; ++k) {
    if (!pictures.SafePoint()) return false;
    pictures.LogPicture(k, main_count, kMain);
    const std::string name = pictures.FreshName();
    list += name + main_form + std::to_string(k - 1) + ":|;";
    if (!pictures.Store(k, kMain, name,
                        xml.GetValue(main_path + "/@" + std::to_string(k) + "/url"))) {
      return false;
    }
  }
  pictures.LogItem("  下载完毕 第：", kMain);

  constexpr std::string_view kProperty = "销售属性图片数据";
  pictures.LogItem("  开始下载 第：", kProperty);
  const std::string property_path = std::string(kItemPath) + "prop_imgs";
  const int property_count = xml.ChildCount(property_path);
  const char* property_form = layout4_selected ? ":1:0:" : ":2:0:";
  for (int k = 1; k <= property_count; ++k) {
    if (!pictures.SafePoint()) return false;
    pictures.LogPicture(k, property_count, kProperty);
    const std::string name = pictures.FreshName();
    const std::string prefix = property_path + "/@" + std::to_string(k);
    // The list is a quoted column of the package row: the answer's own quotes are doubled.
    list += name + property_form + DoubleQuotes(xml.GetValue(prefix + "/properties")) + "|;";
    if (!pictures.Store(k, kProperty, name, xml.GetValue(prefix + "/url"))) return false;
  }
  pictures.LogItem("  下载完毕 第：", kProperty);
  return true;
}

}  // namespace corvane
