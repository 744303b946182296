#include "copyjob/desc_pictures.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/picture_check.h"
#include "net/picture_type.h"
#include "text/md5_text.h"
#include "text/text_replace.h"
#include "text/text_search.h"
#include "text/time_text.h"

namespace corvane {
namespace {

// The three searches over the descriptions. The first group of every pattern is the picture's
// address as written: "http://", "https://" or, as today's descriptions write it, "//" without a
// scheme.
struct Pass {
  const char* pattern;
  std::string ItemRecord::*text;  // the text searched and rewritten
  bool file_prefix;               // local references carry "file://"
  bool log_retry_failed;          // a second failed download gets its own line
};

const Pass kPasses[] = {
    // An image tag whose source is in double quotes.
    {"<IMG .*?\"((?:https?:)?//.*?)\".*?>", &ItemRecord::desc, true, false},
    // The wireless description's own picture element.
    {"\\<img\\>((?:https?:)?//.*?)\\<\\/img\\>", &ItemRecord::wireless_desc, false, false},
    // A background attribute; its quotes were doubled when "&quot;" was decoded.
    {"background=\"\"((?:https?:)?//.*?)\"\"", &ItemRecord::desc, true, true},
};

// The address a picture is fetched from: its "amp;" parts removed, so "&amp;" in the page becomes
// "&", and an address without a scheme read over http, as every address without one is.
std::string DownloadAddress(std::string_view address) {
  std::string fetched = ReplaceAll(address, "amp;", "");
  if (fetched.starts_with("//")) fetched.insert(0, "http:");
  return fetched;
}

// The text a picture's file name is made from: the address without "http://" (so an address
// keeps its name from one package to the next), any other address as written.
std::string_view NameText(std::string_view address) {
  constexpr std::string_view kHttp = "http://";
  if (StartsWithIgnoringAsciiCase(address, kHttp)) {
    address.remove_prefix(kHttp.size());
  }
  return address;
}

constexpr std::string_view kPicture = " 个宝贝 描述图片 ";

// The title as a folder name: the characters that would split or escape a path are removed,
// and what cannot name a folder safely is dropped. Never empty, never "." or "..".
std::string FolderTitle(std::string_view title) {
  std::string name(title);
  for (const char* piece : {"/", "\\", ".", "%", " ", ":"}) name = ReplaceAll(name, piece, "");
  name = SafeFileName(name);
  return name.empty() ? "_" : name;
}

}  // namespace

class DescriptionPictures {
 public:
  DescriptionPictures(const PictureStageContext& context, const Settings& settings,
                      RegexMatcher& matcher, ItemRecord* record)
      : context_(context),
        settings_(settings),
        matcher_(matcher),
        clock_(*context.clock),
        folder_(context.picture_folder + kPathSeparator + FolderTitle(record->title)) {
    for (size_t i = 0; i < std::size(kPasses); ++i) {
      runs_[i].pass = &kPasses[i];
      runs_[i].text = &(record->*kPasses[i].text);
    }
  }

  // Adds the three passes to the queue. A pass searches its text when the queue reaches it; the
  // third searches desc as the first left it, so it waits until the first has finished. The
  // rewrites of a pass are applied when all its pictures have finished, in match order, which
  // leaves the text as rewriting after every picture would.
  void Plan(PictureQueue& queue) {
    for (PassRun& run : runs_) {
      PictureStep expand;
      expand.start = [this, &queue, &run]() -> std::optional<PictureFetch> {
        Expand(queue, run);
        return std::nullopt;
      };
      if (run.pass->log_retry_failed) expand.ready = [this] { return runs_[0].done; };
      expand.picture = false;
      queue.Add(std::move(expand));
    }
  }

 private:
  // What a picture does to the pass's text once the pass has finished.
  struct Edit {
    std::string address;                   // the address as matched
    std::optional<std::string> reference;  // the local reference; nullopt = remove the address
  };

  struct PassRun {
    const Pass* pass = nullptr;
    std::string* text = nullptr;             // the text searched and rewritten
    std::vector<std::optional<Edit>> edits;  // by match, 0-based
    int left = 0;                            // pictures not finished yet
    bool done = false;                       // the rewrites are applied
  };

  // Searches the pass's text and adds one step per match where the pass stood in the queue.
  void Expand(PictureQueue& queue, PassRun& run) {
    if (!matcher_.Create(run.pass->pattern)) {
      run.done = true;
      return;
    }
    const int m = matcher_.Execute(*run.text);
    if (m > 0) MakeDescriptionFolder();
    run.edits.assign(static_cast<size_t>(m), std::nullopt);
    run.left = m;
    if (m == 0) {
      Complete(run);
      return;
    }
    for (int k = 1; k <= m; ++k) {
      const std::string s = matcher_.SubMatch(k, 1);  // the address as written
      PictureStep step;
      step.start = [this, &run, s, k, m]() -> std::optional<PictureFetch> {
        if (settings_.DescPictureMode == 2 && s.find("taobao") == std::string::npos) {
          Log("  正在下载第:", kPicture, k, m, "  非淘宝空间图片 已跳过");
          Settle(run);
          return std::nullopt;
        }
        Log("  正在下载第:", kPicture, k, m, "");
        return Fetch(s);
      };
      step.finish = [this, &queue, &run, s, k, m](PictureDownload download) {
        FirstOutcome(queue, run, s, k, m, std::move(download));
      };
      queue.AddHere(std::move(step));
    }
  }

  void FirstOutcome(PictureQueue& queue, PassRun& run, const std::string& s, int k, int m,
                    PictureDownload download) {
    if (context_.Stopping()) return;
    const std::string& address = s;
    const std::optional<std::string> failure = PictureDownloadFailure(download);
    if (!failure) {
      Localise(run, s, std::move(download), k, m);
      Settle(run);
      return;
    }
    LogDownloadFailure(*failure, k, m);
    switch (settings_.DescPictureFailurePolicy) {
      case 2:
        run.edits[k - 1] = Edit{address, std::nullopt};
        Log("  第:", " 个宝贝 描述图片 字节集为0 已经删除 ", k, m, "");
        break;
      case 3: {
        Log("  第:", " 个宝贝 描述图片 字节集为0 正在重新下载 ", k, m, "");
        // The second try goes first in the queue, so with one picture at a time it follows at
        // once, as a plain loop would do it.
        PictureStep retry;
        retry.start = [this, address]() -> std::optional<PictureFetch> { return Fetch(address); };
        retry.picture = false;  // part of picture k: no safe point before it
        retry.finish = [this, &run, s, k, m](PictureDownload again) {
          SecondOutcome(run, s, k, m, std::move(again));
        };
        queue.AddFirst(std::move(retry));
        return;
      }
      default:  // 1 keeps the address; an unset policy does the same
        break;
    }
    PictureFailed(PictureFailure::kDownload);
    Settle(run);
  }

  void SecondOutcome(PassRun& run, const std::string& s, int k, int m, PictureDownload download) {
    if (context_.Stopping()) return;
    const std::optional<std::string> failure = PictureDownloadFailure(download);
    if (!failure) {
      Localise(run, s, std::move(download), k, m);
    } else {
      LogDownloadFailure(*failure, k, m);
      run.edits[k - 1] = Edit{s, std::nullopt};
      if (run.pass->log_retry_failed) {
        Log("  第:", " 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 ", k, m, "");
      }
      PictureFailed(PictureFailure::kDownload);
    }
    Settle(run);
  }

  // One picture of the pass has finished; after the last, the pass's rewrites are applied.
  void Settle(PassRun& run) {
    if (--run.left == 0) Complete(run);
  }

  // Every address is replaced as a whole address in one pass, so an address that begins
  // another (".../pa.jpg" and ".../pa.jpg_430x430q90.jpg") never rewrites the other's beginning.
  void Complete(PassRun& run) {
    std::vector<AddressReplacement> replacements;
    for (const std::optional<Edit>& edit : run.edits) {
      if (edit) replacements.push_back({edit->address, edit->reference.value_or("")});
    }
    if (!replacements.empty()) *run.text = ReplaceWholeAddresses(*run.text, replacements);
    run.done = true;
  }

  PictureFetch Fetch(const std::string& address) const {
    return PictureFetch{DownloadAddress(address), PictureCall::kComHttpClient, folder_,
                        context_.cancel};
  }

  // The folder is made when a pass finds pictures; a failure is logged once per item, and the
  // writes into the missing folder then fail, are logged and counted one by one.
  void MakeDescriptionFolder() {
    std::string error;
    if (MakeFolder(PathFromUtf8(folder_), &error)) {
      if (context_.picture_folders != nullptr) context_.picture_folders->push_back(folder_);
      return;
    }
    if (folder_failure_logged_) return;
    folder_failure_logged_ = true;
    Line(" 个宝贝 描述图片 文件夹创建失败：" + folder_ + "：" + error);
  }

  // Why picture k of m brought no picture, right after the line of the attempt.
  void LogDownloadFailure(const std::string& reason, int k, int m) const {
    Log("  第:", kPicture, k, m, " 下载失败：" + reason);
  }

  void PictureFailed(PictureFailure failure) const {
    if (context_.picture_failed) context_.picture_failed(failure);
  }

  // Points the address at the local copy (when the pass is finished) and stores the bytes
  // there. The name comes from the address as written in the text; a failed write leaves the
  // text rewritten all the same, and is logged and counted. The reference is the path as HTML
  // text that GBK holds exactly (a character GBK lacks, a double quote or "&" in the package
  // folder's path written as a character reference), so the package names the very file written
  // here and a quote in the path cannot end the row's field.
  void Localise(PassRun& run, const std::string& s, PictureDownload download, int k, int m) {
    const std::string name =
        Md5Text(NameText(s), /*middle=*/true) + "." + PictureType(download.head);
    // The system's separator throughout: the listing tool reads these references on Windows,
    // where the folder path is written with backslashes.
    const std::string path = folder_ + kPathSeparator + name;
    std::string reference = HtmlTextForGbk(path);
    if (run.pass->file_prefix) {
      reference = (path.starts_with("/") ? "file://" : "file:///") + reference;
    }
    run.edits[k - 1] = Edit{s, reference};
    std::string error = download.write_error;
    if (error.empty() && download.file.CommitAs(path, &error)) {
      if (context_.written_pictures != nullptr) context_.written_pictures->push_back(path);
      return;
    }
    Log("  第:", kPicture, k, m, " 写入失败：" + path + "：" + error);
    PictureFailed(PictureFailure::kWrite);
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
  RegexMatcher& matcher_;
  const Clock& clock_;
  const std::string folder_;
  bool folder_failure_logged_ = false;
  std::array<PassRun, std::size(kPasses)> runs_;
};

DescriptionPictureStage::DescriptionPictureStage(const PictureStageContext& context,
                                                 const Settings& settings, RegexMatcher& matcher,
                                                 ItemRecord* record)
    : impl_(std::make_unique<DescriptionPictures>(context, settings, matcher, record)) {}

DescriptionPictureStage::~DescriptionPictureStage() = default;

void DescriptionPictureStage::Plan(PictureQueue& queue) { impl_->Plan(queue); }

bool LocaliseDescriptionPictures(const PictureStageContext& context, const Settings& settings,
                                 RegexMatcher& matcher, ItemRecord* record) {
  DescriptionPictureStage pictures(context, settings, matcher, record);
  PictureQueue queue(context);
  pictures.Plan(queue);
  return queue.Run();
}

}  // namespace corvane
