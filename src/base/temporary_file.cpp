#include "base/temporary_file.h"

#include <atomic>
#include <utility>

#include "base/file_calls.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

// Sets *error (when given) to the failure's text; false, for the caller to return.
bool Failed(std::string* error, const file_calls::CallError& failure) {
  if (error != nullptr) *error = failure.text;
  return false;
}

bool NotOpen(std::string* error) {
  return Failed(error, {file_calls::CallError::Kind::kOther, "the temporary file is not open"});
}

}  // namespace

TemporaryFile::~TemporaryFile() { Discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  // A moved-from path may still hold its text, and then other's destructor would remove the file
  // that now belongs to this object.
  other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  // Without this test, assigning an object to itself would delete its own file.
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

bool TemporaryFile::Create(std::string_view folder, std::string* error) {
  Discard();
  static std::atomic<unsigned> counter{0};
  // A name left by a crashed run with the same process number is taken: the next one is tried.
  file_calls::CallError failure;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path =
        PathFromUtf8(folder) / (".part" + std::to_string(file_calls::ProcessNumber()) + "-" +
                                std::to_string(counter.fetch_add(1)));
    const int fd = file_calls::CreateNew(path, &failure);
    if (fd >= 0) {
      fd_ = fd;
      path_ = std::move(path);
      return true;
    }
    if (failure.kind != file_calls::CallError::Kind::kExists) break;
  }
  return Failed(error, failure);
}

bool TemporaryFile::Write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) return NotOpen(error);
  file_calls::CallError failure;
  return file_calls::WriteAll(fd_, bytes, &failure) || Failed(error, failure);
}

bool TemporaryFile::CommitAs(const std::string& path, std::string* error) {
  return CommitAs(PathFromUtf8(path), error);
}

bool TemporaryFile::CommitAs(const std::filesystem::path& path, std::string* error) {
  if (fd_ < 0) return NotOpen(error);
  file_calls::CallError failure;
  const bool ok = file_calls::Close(std::exchange(fd_, -1), &failure) &&
                  file_calls::RenameReplacing(path_, path, /*write_through=*/false, &failure);
  if (!ok) {
    // The failure above is the one to report; a part that will not go is only litter.
    file_calls::CallError ignored;
    file_calls::Remove(path_, &ignored);
    Failed(error, failure);
  }
  path_.clear();
  return ok;
}

void TemporaryFile::Discard() {
  file_calls::CallError ignored;
  if (fd_ >= 0) file_calls::Close(std::exchange(fd_, -1), &ignored);
  if (!path_.empty()) file_calls::Remove(path_, &ignored);
  path_.clear();
}

}  // namespace corvane
