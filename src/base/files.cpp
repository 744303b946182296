#include "base/files.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "base/file_calls.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

// Writes the bytes to a fresh file beside path and renames it over path, so a reader sees the old
// file or the new one, never half of one. A durable write reaches the disk before the rename.
// False, with *error (when given) saying why; the fresh file is then removed.
bool WriteThroughTemporary(const std::filesystem::path& path, std::string_view bytes, bool durable,
                           std::string* error) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(file_calls::ProcessNumber()) + "-" + std::to_string(counter++);

  file_calls::CallError failure;
  const int fd = file_calls::CreateNew(temp, &failure);
  if (fd < 0) {
    if (error != nullptr) *error = failure.text;
    return false;
  }
  file_calls::KeepPermissions(fd, path);
  bool ok =
      file_calls::WriteAll(fd, bytes, &failure) && (!durable || file_calls::Sync(fd, &failure));
  // A failed close may be the write's own failure reported late: it fails the replacement too.
  file_calls::CallError close_failure;
  if (!file_calls::Close(fd, &close_failure) && ok) {
    ok = false;
    failure = close_failure;
  }
  ok = ok && file_calls::RenameReplacing(temp, path, /*write_through=*/durable, &failure);
  if (!ok) {
    // The failure above is what the caller reports; a fresh file that will not go is only litter.
    file_calls::CallError ignored;
    file_calls::Remove(temp, &ignored);
    if (error != nullptr) *error = failure.text;
  }
  return ok;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  file_calls::CallError failure;
  const int fd = file_calls::OpenForReading(path, &failure);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  long long n = 0;
  while ((n = file_calls::ReadSome(fd, buffer, sizeof(buffer), &failure)) > 0) {
    data.append(buffer, static_cast<size_t>(n));
  }
  file_calls::Close(fd, &failure);
  if (n < 0) return std::nullopt;
  return data;
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error) {
  return WriteThroughTemporary(path, bytes, /*durable=*/true, error);
}

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return WriteThroughTemporary(path, bytes, /*durable=*/false, error);
}

bool RemoveFile(const std::filesystem::path& path, std::string* error) {
  file_calls::CallError failure;
  if (file_calls::Remove(path, &failure)) return true;
  if (error != nullptr) *error = failure.text;
  return false;
}

bool MakeFolderAndParents(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && parent != path && !MakeFolderAndParents(parent, error)) return false;
  std::string reason;
  if (MakeFolder(path, &reason)) return true;
  if (error != nullptr) *error = PathToUtf8(path) + "：" + reason;
  return false;
}

std::string SafeFileName(std::string_view text, size_t max_bytes) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    if (std::strchr("<>:\"/\\|?*", ch) != nullptr) continue;
    out.push_back(ch);
  }
  // Cut on a character boundary: never leave a UTF-8 lead byte without its continuation.
  if (out.size() > max_bytes) {
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<uint8_t>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  const fs::path left = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path right = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return left == right;
}

}  // namespace corvane
