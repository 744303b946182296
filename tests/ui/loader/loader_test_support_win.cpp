// The Windows form of the address-space views of loader_test_support.h: VirtualAlloc reserves,
// VirtualQuery tells what a page is; permissions are spelled as /proc/self/maps spells them, so
// the tests expect the same texts on both platforms.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ui/loader/loader_test_support.h"

namespace corvane::ui::testing {

OccupiedRange::OccupiedRange(std::uintptr_t address, std::size_t size) : size_(size) {
  void* want = reinterpret_cast<void*>(address);
  void* got = VirtualAlloc(want, size, MEM_RESERVE, PAGE_NOACCESS);
  if (got != nullptr && got != want) {
    VirtualFree(got, 0, MEM_RELEASE);
    got = nullptr;
  }
  address_ = got;
}

OccupiedRange::~OccupiedRange() {
  if (address_ != nullptr) VirtualFree(address_, 0, MEM_RELEASE);
}

std::uintptr_t FreeAddress(std::size_t size) {
  void* got = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  VirtualFree(got, 0, MEM_RELEASE);
  return reinterpret_cast<std::uintptr_t>(got);
}

bool IsMapped(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  return VirtualQuery(address, &info, sizeof(info)) == sizeof(info) && info.State != MEM_FREE;
}

std::string Permissions(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof(info)) != sizeof(info) || info.State == MEM_FREE) {
    return "";
  }
  if (info.State != MEM_COMMIT) return "---p";  // reserved or decommitted
  switch (info.Protect & 0xFF) {
    case PAGE_READONLY:
      return "r--p";
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
      return "rw-p";
    case PAGE_EXECUTE:
      return "--xp";
    case PAGE_EXECUTE_READ:
      return "r-xp";
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return "rwxp";
    default:
      return "---p";
  }
}

}  // namespace corvane::ui::testing
