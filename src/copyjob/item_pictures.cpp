#include "copyjob/item_pictures.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/picture_check.h"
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

}  // namespace

class ItemPictures {
 public:
  ItemPictures(const PictureStageContext& context, const ItemRecord& record)
      : context_(context), clock_(*context.clock), title_(record.title), num_iid_(record.num_iid) {}

  // A name no other picture of this item has: the MD5 of the millisecond time stamp, the title
  // and the item number. When two pictures fall in the same millisecond the stamp is taken again
  // a millisecond later; a clock that does not move (a fixed clock in tests) ends in "#" and a
  // counter appended to the digest's input instead. With several pictures at once the counter
  // comes at once: a wait here would hold up the item's other pictures.
  std::string FreshName() {
    std::string name;
    const int tries = context_.picture_concurrency > 1 ? 1 : kStampTries;
    for (int attempt = 0; attempt < tries; ++attempt) {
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

  // Plans the main pictures, then the property pictures, into the queue. A picture joins the list
  // when it is stored, so the list names only files that are there, in document order; the main
  // pictures are numbered in the order they stand among the stored ones, so the first stored
  // picture is the item's main picture even when the first address failed. The done line of a
  // kind follows the last of its pictures.
  void Plan(PictureQueue& queue, const XmlPath& xml, int package_layout, bool layout4_selected,
            std::string* list) {
    list_ = list;
    list->clear();
    main_form_ = package_layout == 4 ? ":0:" : ":1:";
    const std::string main_path = std::string(kItemPath) + "item_imgs";
    PlanKind(queue, kMain, xml.ChildCount(main_path), [=, &xml](int k) {
      return Entry{xml.GetValue(main_path + "/@" + std::to_string(k) + "/url"), {}};
    });
    const std::string property_path = std::string(kItemPath) + "prop_imgs";
    const std::string property_form = layout4_selected ? ":1:0:" : ":2:0:";
    PlanKind(queue, kProperty, xml.ChildCount(property_path), [=, &xml](int k) {
      const std::string prefix = property_path + "/@" + std::to_string(k);
      // The list is a quoted column of the package row: the answer's own quotes are doubled.
      return Entry{xml.GetValue(prefix + "/url"),
                   property_form + DoubleQuotes(xml.GetValue(prefix + "/properties")) + "|;"};
    });
  }

 private:
  static constexpr std::string_view kMain = "宝贝主图数据";
  static constexpr std::string_view kProperty = "销售属性图片数据";

  // A picture's address and, for a property picture, its entry after the name (a main picture's
  // entry is numbered when the list is made).
  struct Entry {
    std::string url;
    std::string tail;
  };
  // A stored picture's part of the list.
  struct Stored {
    std::string name;
    std::string tail;  // empty for a main picture
  };

  // One kind: its start line, n pictures, its done line. entry(k) gives picture k's address and
  // entry.
  void PlanKind(PictureQueue& queue, std::string_view kind, int n,
                std::function<Entry(int)> entry) {
    auto left = std::make_shared<int>(n);
    PictureStep opening;
    opening.start = [this, kind, n]() -> std::optional<PictureFetch> {
      LogItem("  开始下载 第：", kind);
      if (n == 0) LogItem("  下载完毕 第：", kind);
      return std::nullopt;
    };
    opening.picture = false;
    queue.Add(std::move(opening));
    for (int k = 1; k <= n; ++k) {
      const size_t slot = stored_.size();
      stored_.emplace_back();
      auto made = std::make_shared<Stored>();
      PictureStep step;
      auto finish = [this, k, kind, made, slot, left](PictureDownload download) {
        // A download the stop aborted leaves no file and no failure for the abandoned item.
        if (context_.Stopping()) return;
        if (Store(k, kind, made->name, std::move(download))) {
          stored_[slot] = *made;
          RebuildList();
        }
        if (--*left == 0) LogItem("  下载完毕 第：", kind);
      };
      step.start = [this, k, n, kind, made, entry, finish]() -> std::optional<PictureFetch> {
        LogPicture(k, n, kind);
        Entry picture = entry(k);
        *made = Stored{FreshName(), std::move(picture.tail)};
        if (picture.url.empty()) {
          PictureDownload none;
          none.result = TransferResult::Failure("没有图片地址");
          finish(std::move(none));
          return std::nullopt;
        }
        return PictureFetch{picture.url, PictureCall::kTimedRequest, context_.picture_folder,
                            context_.cancel};
      };
      step.finish = finish;
      queue.Add(std::move(step));
    }
  }

  // The list: the stored pictures in document order, main pictures numbered from 0.
  void RebuildList() {
    list_->clear();
    int position = 0;
    for (const std::optional<Stored>& picture : stored_) {
      if (!picture) continue;
      list_->append(picture->name);
      if (picture->tail.empty()) {
        list_->append(main_form_ + std::to_string(position++) + ":|;");
      } else {
        list_->append(picture->tail);
      }
    }
  }

  // Keeps the downloaded picture as name + ".tbi". A download that brought no picture (a failure,
  // an error status, an empty body, a page served in its place, no address) or a failed write
  // leaves no file and no entry in the list, and is logged with its reason after the picture's
  // line and counted: the package never names a file that is not a picture. False when the
  // picture is not stored.
  bool Store(int k, std::string_view kind, const std::string& name, PictureDownload download) {
    if (const std::optional<std::string> failure = PictureDownloadFailure(download)) {
      LogFailure(k, kind, "下载失败：" + *failure);
      PictureFailed(PictureFailure::kDownload);
      return false;
    }
    const std::string path = context_.picture_folder + kPathSeparator + name + ".tbi";
    std::string error = download.write_error;
    if (error.empty() && download.file.CommitAs(path, &error)) {
      if (context_.written_pictures != nullptr) context_.written_pictures->push_back(path);
      return true;
    }
    LogFailure(k, kind, "写入失败：" + path + "：" + error);
    PictureFailed(PictureFailure::kWrite);
    return false;
  }

  void PictureFailed(PictureFailure failure) const {
    if (context_.picture_failed) context_.picture_failed(failure);
  }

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

  void Log(const std::string& text) const {
    if (context_.log != nullptr) context_.log->Append(LogTimeStamp(clock_) + text);
  }

  const PictureStageContext& context_;
  const Clock& clock_;
  const std::string title_;
  const std::string num_iid_;
  std::set<std::string> used_;
  std::string* list_ = nullptr;                // the record's PictureList
  std::string main_form_;                      // ":0:" or ":1:", by the layout
  std::vector<std::optional<Stored>> stored_;  // by picture: set once it is stored
};

ItemPictureStage::ItemPictureStage(const PictureStageContext& context, const ItemRecord& record)
    : impl_(std::make_unique<ItemPictures>(context, record)) {}

ItemPictureStage::~ItemPictureStage() = default;

void ItemPictureStage::Plan(PictureQueue& queue, const XmlPath& xml, int package_layout,
                            bool layout4_selected, ItemRecord* record) {
  impl_->Plan(queue, xml, package_layout, layout4_selected, &record->PictureList);
}

bool DownloadItemPictures(const PictureStageContext& context, const XmlPath& xml,
                          int package_layout, bool layout4_selected, ItemRecord* record) {
  ItemPictureStage pictures(context, *record);
  PictureQueue queue(context);
  pictures.Plan(queue, xml, package_layout, layout4_selected, record);
  return queue.Run();
}

}  // namespace corvane
