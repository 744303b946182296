#include "app/unfinished_job_offer.h"

#include <QtConcurrent/QtConcurrentRun>

#include "app/desktop_seam.h"
#include "app/qt_text.h"
#include "startup/session.h"
#include "text/time_text.h"

namespace corvane::app {

UnfinishedJobOffer::UnfinishedJobOffer(Session* session, DesktopSeam* seam, QWidget* window)
    : QObject(window), session_(session), seam_(seam), window_(window) {
  connect(&search_, &QFutureWatcher<std::vector<UnfinishedJob>>::finished, this,
          &UnfinishedJobOffer::Found);
}

// The task uses the session through a plain pointer, so it must not outlive this object.
UnfinishedJobOffer::~UnfinishedJobOffer() { search_.waitForFinished(); }

void UnfinishedJobOffer::Start(const std::filesystem::path& package_folder) {
  Session* session = session_;
  search_.setFuture(QtConcurrent::run([session, package_folder] {
    // The kept list first: a job's entries are compared with what the list holds.
    session->KeepList();
    std::vector<std::string> problems;
    std::vector<UnfinishedJob> jobs =
        FindUnfinishedJobs(package_folder, &session->unfinished_paths(), &problems);
    for (const std::string& problem : problems) {
      session->log().Append(LogTimeStamp(session->clock()) + "  " + problem + "\r\n");
    }
    return jobs;
  }));
}

void UnfinishedJobOffer::Found() {
  const std::vector<UnfinishedJob> jobs = search_.result();
  ActivityLog& log = session_->log();
  const Clock& clock = session_->clock();
  for (const UnfinishedJob& job : jobs) {
    if (!job.problem.empty()) {
      log.Append(LogTimeStamp(clock) + "  未完成的任务无法继续：" + job.package_path + "：" +
                 job.problem + "\r\n");
      continue;
    }
    const QMessageBox::StandardButton answer =
        Ask(*seam_, window_, FromUtf8("提示"),
            FromUtf8("发现未完成的任务：\n") + FromUtf8(job.package_path) + FromUtf8("\n已完成 ") +
                QString::number(job.finished_count) +
                FromUtf8(" 个宝贝，是否继续？\n\n点< 是 >---把未完成的宝贝放回列表，"
                         "点“生成数据包”继续\n点< 否 >---以后再说"),
            QMessageBox::Yes | QMessageBox::No);
    // A refused job is only passed over here; nothing is removed or logged.
    if (answer != QMessageBox::Yes) continue;
    const int restored = RestoreJobEntries(job, &session_->list());
    log.Append(LogTimeStamp(clock) + "  继续未完成的任务：" + job.package_path + "，已完成 " +
               std::to_string(job.finished_count) + " 个宝贝，放回列表 " +
               std::to_string(restored) + " 个宝贝\r\n");
    emit Accepted(FromUtf8(job.package_path));
    break;
  }
  emit Finished();
}

}  // namespace corvane::app
