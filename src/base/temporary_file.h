#pragma once

// TemporaryFile is a file being written under a hidden temporary name in the folder it will end
// up in, then renamed into place (or removed): a download streamed to disk never shows as a
// half-written picture. The object owns the file: destroying it without CommitAs removes it.
// Movable, not copyable; one thread at a time. Paths are UTF-8 text, as the core holds them.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a new empty file with a name no other file has in the folder. False, with *error
  // (when given) saying why, when the file cannot be made (the folder is missing, say).
  bool Create(std::string_view folder, std::string* error = nullptr);

  // Appends the bytes. False, with *error, when they could not all be written.
  bool Write(std::string_view bytes, std::string* error = nullptr);

  // Closes the file and renames it to path, replacing what is there. On failure the temporary
  // file is removed, path is unchanged and *error says why. The object is empty afterwards.
  bool CommitAs(std::string_view path, std::string* error = nullptr);

  // Closes and removes the file; the object is empty afterwards.
  void Discard();

  bool is_open() const { return fd_ >= 0; }
  // The temporary file's own path while it is open.
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace corvane
