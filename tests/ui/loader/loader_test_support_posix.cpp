// The POSIX form of the address-space views of loader_test_support.h.

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ui/loader/loader_test_support.h"

namespace corvane::ui::testing {

OccupiedRange::OccupiedRange(std::uintptr_t address, std::size_t size) : size_(size) {
  // MAP_FIXED_NOREPLACE makes the call fail when the range is already in use, where plain
  // MAP_FIXED would silently replace what is there.
  void* got = mmap(reinterpret_cast<void*>(address), size, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // A kernel that doesn't know the flag treats the address as a hint and may map elsewhere; such a
  // mapping is given back and counts as not held.
  if (got != MAP_FAILED && got != reinterpret_cast<void*>(address)) {
    munmap(got, size);
    got = MAP_FAILED;
  }
  address_ = got == MAP_FAILED ? nullptr : got;
}

OccupiedRange::~OccupiedRange() {
  if (address_ != nullptr) munmap(address_, size_);
}

std::uintptr_t FreeAddress(std::size_t size) {
  void* got = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The range is released at once, so the result is an address that was free a moment ago, not a
  // reservation.
  munmap(got, size);
  return reinterpret_cast<std::uintptr_t>(got);
}

bool IsMapped(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // msync needs a page-aligned start: with 4096-byte pages 0x12345 becomes 0x12000. It fails for
  // an unmapped page.
  void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  return msync(start, page, MS_ASYNC) == 0;
}

std::string Permissions(const void* address) {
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
    // The end of a maps range is exclusive.
    if (at >= start && at < end) return permissions;
  }
  return "";
}

}  // namespace corvane::ui::testing
