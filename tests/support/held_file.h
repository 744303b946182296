#pragma once

// Another program's open of a file, for the tests of what Corvane does while a virus scanner, a
// backup tool or a search indexer reads one of its files: one form per platform
// (platform_posix.cpp, platform_win.cpp). On Windows the file is opened for reading the way most
// programs open it (the C runtime's fopen: reading and writing shared, deletion not), which
// refuses a rename over the file and its deletion while it is open; a POSIX system refuses
// neither. One thread owns an object; Release may be called from another.

#include <atomic>
#include <filesystem>

namespace corvane::testing_support {

class HeldFile {
 public:
  // Opens the existing file; is_open() says whether that worked.
  explicit HeldFile(const std::filesystem::path& path);
  ~HeldFile();  // Releases the file.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool is_open() const;
  // Closes the file (once; later calls do nothing).
  void Release();

  // True where such an open stops a rename over the file and its deletion (Windows).
  static bool RefusesReplacement();

 private:
  std::atomic<long long> handle_;  // the system's handle or descriptor; -1 once released
};

}  // namespace corvane::testing_support
