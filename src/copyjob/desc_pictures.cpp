#include "copyjob/desc_pictures.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "net/com_http_client.h"
#include "net/picture_type.h"
#include "text/md5_text.h"
#include "text/text_replace.h"
#include "text/text_search.h"
#include "text/time_text.h"

namespace corvane {
namespace {

// The three searches over the descriptions. The first group of every pattern is the picture's
// address without its "http://".
struct Pass {
  const char* pattern;
  std::string ItemRecord::*text;  // the text searched and rewritten
  bool file_prefix;               // local references carry "file://"
  bool log_retry_failed;          // a second failed download gets its own line
};

const Pass kPasses[] = {
    // An image tag whose source is in double quotes.
    {"<IMG .*?\"http://(.*?)\".*?>", &ItemRecord::desc, true, false},
    // The wireless description's own picture element.
    {"\\<img\\>http://(.*?)\\<\\/img\\>", &ItemRecord::wireless_desc, false, false},
    // A background attribute; its quotes were doubled when "&quot;" was decoded.
    {"background=\"\"http://(.*?)\"\"", &ItemRecord::desc, true, true},
};

constexpr std::string_view kPicture = " 个宝贝 描述图片 ";
// Limits of one description picture: the whole download, and a host slower than this many bytes
// a second for the phase limit (15 seconds).
constexpr int kPictureTimeLimitSeconds = 90;
constexpr long kPictureLowSpeedBytes = 1024;

// The title as a folder name: the characters that would split or escape a path are removed,
// and what cannot name a folder safely is dropped. Never empty, never "." or "..".
std::string FolderTitle(std::string_view title) {
  std::string name(title);
  for (const char* piece : {"/", "\\", ".", "%", " ", ":"}) name = ReplaceAll(name, piece, "");
  name = SafeFileName(name);
  return name.empty() ? "_" : name;
}

class DescriptionPictures {
 public:
  DescriptionPictures(const PictureStageContext& context, const Settings& settings,
                      ItemRecord* record)
      : context_(context),
        settings_(settings),
        clock_(*context.clock),
        folder_(context.picture_folder + "/" + FolderTitle(record->title)) {}

  // Runs one pass over its text; false when a safe point said stop.
  bool Run(const Pass& pass, RegexMatcher& matcher, std::string* text) {
    if (!matcher.Create(pass.pattern)) return true;
    const int m = matcher.Execute(*text);
    if (m > 0) MakeDescriptionFolder();
    for (int k = 1; k <= m; ++k) {
      if (context_.safe_point && !context_.safe_point()) return false;
      const std::string s = matcher.SubMatch(k, 1);
      if (settings_.DescPictureMode == 2 && s.find("taobao") == std::string::npos) {
        Log("  正在下载第:", kPicture, k, m, "  非淘宝空间图片 已跳过");
        continue;
      }
      Log("  正在下载第:", kPicture, k, m, "");
      const std::string address = "http://" + s;
      TransferResult download = Download(address);
      // A download the stop aborted is no failed picture: the item is abandoned as it stands.
      if (context_.Stopping()) return false;
      if (!download.body.empty()) {
        Localise(pass, s, download.body, k, m, text);
        continue;
      }
      LogDownloadFailure(download, k, m);
      switch (settings_.DescPictureFailurePolicy) {
        case 2:
          *text = ReplaceIgnoringAsciiCase(*text, address, "");
          Log("  第:", " 个宝贝 描述图片 字节集为0 已经删除 ", k, m, "");
          break;
        case 3:
          Log("  第:", " 个宝贝 描述图片 字节集为0 正在重新下载 ", k, m, "");
          download = Download(address);
          if (context_.Stopping()) return false;
          if (!download.body.empty()) {
            Localise(pass, s, download.body, k, m, text);
            continue;
          }
          LogDownloadFailure(download, k, m);
          *text = ReplaceIgnoringAsciiCase(*text, address, "");
          if (pass.log_retry_failed) {
            Log("  第:", " 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 ", k, m, "");
          }
          break;
        default:  // 1 keeps the address; an unset policy does the same
          break;
      }
      PictureFailed(PictureFailure::kDownload);
    }
    return true;
  }

 private:
  // The address is fetched with its "amp;" parts removed, so "&amp;" in the page becomes "&".
  TransferResult Download(const std::string& address) const {
    const std::string url = ReplaceAll(address, "amp;", "");
    if (context_.fetch_description_picture) return context_.fetch_description_picture(url);
    ComHttpOptions options;
    options.cancel = context_.cancel;
    // As for main pictures: no picture holds a worker longer than this, however slowly its host
    // sends.
    options.total_limit_seconds = kPictureTimeLimitSeconds;
    options.low_speed_bytes_per_second = kPictureLowSpeedBytes;
    return ComHttpClientResult(url, options);
  }

  // The folder is made when a pass finds pictures; a failure is logged once per item, and the
  // writes into the missing folder then fail, are logged and counted one by one.
  void MakeDescriptionFolder() {
    std::string error;
    if (MakeFolder(folder_, &error) || folder_failure_logged_) return;
    folder_failure_logged_ = true;
    Line(" 个宝贝 描述图片 文件夹创建失败：" + folder_ + "：" + error);
  }

  // Why picture k of m came back without bytes, right after the line of the attempt.
  void LogDownloadFailure(const TransferResult& download, int k, int m) const {
    const std::string reason = download.ok() ? "没有收到数据" : download.error;
    Log("  第:", kPicture, k, m, " 下载失败：" + reason);
  }

  void PictureFailed(PictureFailure failure) const {
    if (context_.picture_failed) context_.picture_failed(failure);
  }

  // Points every occurrence of the address at the local copy and stores the bytes there. The
  // name comes from the address as written in the text; a failed write leaves the text
  // rewritten all the same, and is logged and counted.
  void Localise(const Pass& pass, const std::string& s, const std::string& bytes, int k, int m,
                std::string* text) const {
    const std::string name = Md5Text(s, /*middle=*/true) + "." + PictureType(bytes);
    const std::string path = folder_ + "/" + name;
    std::string reference = path;
    if (pass.file_prefix) reference = (path.starts_with("/") ? "file://" : "file:///") + path;
    *text = ReplaceIgnoringAsciiCase(*text, "http://" + s, reference);
    std::string error;
    if (!WriteFileWhole(path, bytes, &error)) {
      Log("  第:", kPicture, k, m, " 写入失败：" + path + "：" + error);
      PictureFailed(PictureFailure::kWrite);
    } else if (context_.written_pictures != nullptr) {
      context_.written_pictures->push_back(path);
    }
  }

  // A line about the item as a whole: time stamp, " 线程：", worker, "  第:", item "/" total,
  // the text.
  void Line(std::string_view text) const {
    if (context_.log == nullptr) return;
    context_.log->Append(LogTimeStamp(clock_) + " 线程：" + std::to_string(context_.worker) +
                         "  第:" + std::to_string(context_.item) + "/" +
                         std::to_string(context_.total) + std::string(text) + "\r\n");
  }

  // One log line: time stamp, " 线程：", worker, lead, item "/" total, middle, k "/" m, tail.
  void Log(std::string_view lead, std::string_view middle, int k, int m,
           std::string_view tail) const {
    if (context_.log == nullptr) return;
    std::string line = LogTimeStamp(clock_);
    line += " 线程：" + std::to_string(context_.worker);
    line += lead;
    line += std::to_string(context_.item) + "/" + std::to_string(context_.total);
    line += middle;
    line += std::to_string(k) + "/" + std::to_string(m);
    line += tail;
    line += "\r\n";
    context_.log->Append(std::move(line));
  }

  const PictureStageContext& context_;
  const Settings& settings_;
  const Clock& clock_;
  const std::string folder_;
  bool folder_failure_logged_ = false;
};

}  // namespace

bool LocaliseDescriptionPictures(const PictureStageContext& context, const Settings& settings,
                                 RegexMatcher& matcher, ItemRecord* record) {
  DescriptionPictures pictures(context, settings, record);
  for (const Pass& pass : kPasses) {
    if (!pictures.Run(pass, matcher, &(record->*pass.text))) return false;
  }
  return true;
}

}  // namespace corvane
