#include "copyjob/unfinished_job_paths.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

// "" when the line is a usable package path; otherwise why not.
std::string LineProblem(std::string_view line) {
  if (!IsValidUtf8(line)) return "不是 UTF-8 文字";
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "含有控制字符";
  }
  if (!PathFromUtf8(std::string(line)).is_absolute()) return "不是完整路径";
  return "";
}

constexpr char kUnreadable[] = "文件无法读取";

// A file that cannot be read is never replaced: what it holds would be lost.
bool Unreadable(std::string* error) {
  *error = kUnreadable;
  return false;
}

}  // namespace

UnfinishedJobPaths::UnfinishedJobPaths(std::filesystem::path file) : file_(std::move(file)) {}

UnfinishedJobPaths::Contents UnfinishedJobPaths::Read() const {
  MutexLock lock(&mutex_);
  return ReadLocked();
}

UnfinishedJobPaths::Contents UnfinishedJobPaths::ReadLocked() const {
  Contents contents;
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return contents;
  const std::optional<std::string> text = ReadWholeFile(file_);
  if (!text) {
    contents.problems.push_back(kUnreadable);
    contents.unreadable = true;
    return contents;
  }
  size_t start = 0;
  for (int number = 1; start < text->size(); ++number) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line = std::string_view(*text).substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (IsBlankText(line)) continue;
    if (const std::string problem = LineProblem(line); !problem.empty()) {
      contents.problems.push_back("第 " + std::to_string(number) + " 行：" + problem);
      continue;
    }
    std::string path(line);
    if (std::find(contents.paths.begin(), contents.paths.end(), path) == contents.paths.end()) {
      contents.paths.push_back(std::move(path));
    }
  }
  return contents;
}

bool UnfinishedJobPaths::WriteLocked(const std::vector<std::string>& paths,
                                     std::string* error) const {
  std::string text;
  for (const std::string& path : paths) text += path + "\n";
  return ReplaceFileAtomically(file_, text, error);
}

bool UnfinishedJobPaths::Add(const std::string& package_path, std::string* error) {
  MutexLock lock(&mutex_);
  Contents contents = ReadLocked();
  if (contents.unreadable) return Unreadable(error);
  const bool known =
      std::find(contents.paths.begin(), contents.paths.end(), package_path) != contents.paths.end();
  // Unusable lines are dropped by any write; a known path alone changes nothing.
  if (known && contents.problems.empty()) return true;
  if (!known) contents.paths.push_back(package_path);
  return WriteLocked(contents.paths, error);
}

bool UnfinishedJobPaths::Forget(const std::string& package_path, std::string* error) {
  MutexLock lock(&mutex_);
  Contents contents = ReadLocked();
  if (contents.unreadable) return Unreadable(error);
  const auto found = std::find(contents.paths.begin(), contents.paths.end(), package_path);
  if (found == contents.paths.end()) return true;
  contents.paths.erase(found);
  return WriteLocked(contents.paths, error);
}

}  // namespace corvane
