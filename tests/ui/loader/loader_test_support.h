#pragma once

// Helpers shared by the loader's tests: a resolver that supplies a small "host.dll" of our own
// functions and records what it was asked, and views of the process's address space (one form
// per platform: loader_test_support_posix.cpp over mmap and /proc/self/maps,
// loader_test_support_win.cpp over VirtualAlloc and VirtualQuery).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/loader/memory_library.h"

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
  OccupiedRange(std::uintptr_t address, std::size_t size);
  ~OccupiedRange();
  OccupiedRange(const OccupiedRange&) = delete;
  OccupiedRange& operator=(const OccupiedRange&) = delete;
  bool held() const { return address_ != nullptr; }

 private:
  void* address_;
  std::size_t size_;
};

// An address where `size` bytes are free right now.
std::uintptr_t FreeAddress(std::size_t size);

// True when the page that holds `address` belongs to a mapping (even one with no access).
bool IsMapped(const void* address);

// The permissions of the page that holds `address` in the form /proc/self/maps shows them
// ("r-xp"; "---p" for a page with no access), or "" when nothing holds it.
std::string Permissions(const void* address);

}  // namespace corvane::ui::testing
