#pragma once

// JobOutcome is how a copy job ended, as one value: whether the package was written (or left
// alone because nothing was copied, or failed, and why), where, the counts, the failed pictures,
// and how the job came to its end. The job delivers it whole to its front end, which words it
// (the window's summary and messages, the CLI's summary lines and exit status) and never derives
// it again from other queries. A plain value: copy it across threads freely.

#include <array>
#include <string>
#include <vector>

namespace corvane {

// The counters the completion summary shows. A resumed job counts the rows it kept from its
// journal in total and success.
struct CompletionSummary {
  int total = 0, success = 0, failure = 0;
  // "下载总数： " + total, "成功下载： " + success, "下载失败： " + failure.
  std::array<std::string, 3> Lines() const;
  // The button that explains failures is shown only when some item failed.
  bool show_failure_help() const { return failure != 0; }
};

struct JobOutcome {
  enum class Ending {
    kNormal,      // every worker ran out of entries
    kStoppedYes,  // Stop "是": the rows finished so far went to the package
    kStoppedNo,   // Stop "否": nothing was written; the journal stays for a resume
    kAbandoned,   // Stop "否" in the window: nothing was written and the journal was removed
  };
  enum class Package {
    kWritten,        // the package file holds the job's rows
    kWriteFailed,    // writing it failed (write_error says why); the entries stay in the list
    kNothingCopied,  // no row at all: no package was written, an existing one is untouched
    kNotWritten,     // stopped with "否"
  };

  Ending ending = Ending::kNormal;
  Package package = Package::kNotWritten;
  std::string package_path;  // the package's absolute path
  std::string write_error;   // for kWriteFailed: the system's reason
  // For kNothingCopied: a package from before lies at the path and was left as it was.
  bool existing_package_kept = false;

  // Entries the job worked on (with the resumed ones), rows in the package (with the resumed
  // ones), entries that gave no row, rows kept from a journal.
  int total = 0, copied = 0, failed = 0, resumed = 0;
  // Pictures that did not end up stored (failed downloads and failed writes), and those of them
  // whose file could not be written: the package refers to files that are not there.
  int failed_pictures = 0, failed_picture_writes = 0;
  // Rows whose title is over the listing's byte limit (the listing tool refuses them), and those
  // of them that were cut to fit because the seller asked for it. Not a failure: the package
  // holds what the item has, and the summary says so.
  int long_titles = 0, shortened_titles = 0;

  // The journal that lets a killed job resume (JobJournal). Its writes that failed (its start,
  // then one per finished row; the first is logged with its reason): a job killed after such a
  // failure copies the unrecorded rows again. A journal that could not be removed at the end
  // (journal_remove_error says why) lies beside the package and would offer the ended job for a
  // resume. Both are failures the front ends show.
  int journal_write_failures = 0;
  bool journal_left = false;
  std::string journal_remove_error;

  bool written() const { return package == Package::kWritten; }
  // True when the journal did everything the job asked of it.
  bool journal_sound() const { return journal_write_failures == 0 && !journal_left; }
  // What the completion summary shows; only meaningful when a package was written or attempted.
  CompletionSummary Summary() const { return {total, copied, failed}; }
  // Every line of the completion summary, as both front ends show it: the three counters, then
  // "图片下载失败： " + the pictures that brought no picture and "图片写入失败： " + those whose
  // file could not be written, each only when it is not 0; then the journal's lines; then
  // "标题超过60字节：N 个" for long titles left as they are and "标题超过60字节已缩短：N 个"
  // for those cut, each only when it is not 0.
  std::vector<std::string> SummaryLines() const;
  // Something the summary names went wrong: an item gave no row, a picture is missing from the
  // package or the journal failed. Shows the failure help and makes corvane-cli's exit status 3.
  bool AnyFailure() const { return failed > 0 || failed_pictures > 0 || !journal_sound(); }
};

}  // namespace corvane
