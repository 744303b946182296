#pragma once

// Helpers shared by the loader's tests: a resolver that supplies a small "host.dll" of our own
// functions and records what it was asked, and views of the process's address space.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/memory_library.h"

namespace corvane::ui::testing {

// The functions host.dll exports; x86-64 Windows code calls them with its own convention.
__attribute__((ms_abi)) inline std::int32_t HostAdd(std::int32_t a, std::int32_t b) {
  return a * 100 + b;
}
__attribute__((ms_abi)) inline std::int32_t HostScale(std::int32_t a) { return a * 7; }

struct Notice {
  std::uintptr_t base;
  std::uint32_t reason;
  bool operator==(const Notice&) const = default;
};
inline std::vector<Notice>& Notices() {
  static std::vector<Notice> notices;
  return notices;
}
__attribute__((ms_abi)) inline void HostNotify(void* base, std::uint32_t reason) {
  Notices().push_back({reinterpret_cast<std::uintptr_t>(base), reason});
}

// Supplies host.dll: HostAdd and HostNotify by name, HostScale by ordinal 7 only. Records every
// question as "library", "library!name" or "library#ordinal".
class HostResolver {
 public:
  ImportResolver resolver() {
    return [this](const ImportSymbol& symbol) -> void* {
      const std::string library(symbol.library);
      switch (symbol.kind) {
        case ImportSymbol::Kind::kLibrary:
          asked.push_back(library);
          return library == "host.dll" ? this : nullptr;
        case ImportSymbol::Kind::kByName:
          asked.push_back(library + "!" + std::string(symbol.name));
          if (symbol.name == "HostAdd") return reinterpret_cast<void*>(&HostAdd);
          if (symbol.name == "HostNotify") return reinterpret_cast<void*>(&HostNotify);
          return nullptr;
        case ImportSymbol::Kind::kByOrdinal:
          asked.push_back(library + "#" + std::to_string(symbol.ordinal));
          return symbol.ordinal == 7 ? reinterpret_cast<void*>(&HostScale) : nullptr;
      }
      return nullptr;
    };
  }
  std::vector<std::string> asked;
};

// Holds [address, address + size) mapped, so that an image preferring it must go elsewhere.
class OccupiedRange {
 public:
  OccupiedRange(std::uintptr_t address, std::size_t size) : size_(size) {
    void* got = mmap(reinterpret_cast<void*>(address), size, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got != MAP_FAILED && got != reinterpret_cast<void*>(address)) {
      munmap(got, size);
      got = MAP_FAILED;
    }
    address_ = got == MAP_FAILED ? nullptr : got;
  }
  ~OccupiedRange() {
    if (address_ != nullptr) munmap(address_, size_);
  }
  OccupiedRange(const OccupiedRange&) = delete;
  OccupiedRange& operator=(const OccupiedRange&) = delete;
  bool held() const { return address_ != nullptr; }

 private:
  void* address_;
  std::size_t size_;
};

// An address where `size` bytes are free right now.
inline std::uintptr_t FreeAddress(std::size_t size) {
  void* got = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  munmap(got, size);
  return reinterpret_cast<std::uintptr_t>(got);
}

inline bool IsMapped(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  return msync(start, page, MS_ASYNC) == 0;
}

// The permissions of the mapping that holds `address` as /proc/self/maps shows them ("r-xp"),
// or "" when nothing holds it.
inline std::string Permissions(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range;
    std::string permissions;
    fields >> range >> permissions;
    const std::size_t dash = range.find('-');
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (at >= start && at < end) return permissions;
  }
  return "";
}

}  // namespace corvane::ui::testing
