// The Windows form of ui/loader/memory_pages.h: VirtualAlloc and VirtualProtect
// (memory_pages_posix.cpp is the POSIX form).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ui/loader/memory_pages.h"

namespace corvane::ui::pages {

std::size_t PageSize() {
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return size;
}

std::uint8_t* MapAt(std::uintptr_t address, std::size_t size) {
  void* want = reinterpret_cast<void*>(address);
  // VirtualAlloc fails on a range in use, but rounds an address down to its allocation
  // granularity: a mapping that did not land exactly there is given back.
  void* got = VirtualAlloc(want, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (got == nullptr) return nullptr;
  if (got != want) {
    VirtualFree(got, 0, MEM_RELEASE);
    return nullptr;
  }
  return static_cast<std::uint8_t*>(got);
}

std::uint8_t* MapAnywhere(std::size_t size) {
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void Unmap(std::uint8_t* base, std::size_t /*size*/) { VirtualFree(base, 0, MEM_RELEASE); }

void Protect(std::uint8_t* address, std::size_t size, std::uint8_t bits) {
  // Private memory cannot be write-copy: a writable page is read-write.
  static constexpr DWORD kTable[8] = {
      PAGE_NOACCESS, PAGE_READONLY,     PAGE_READWRITE,         PAGE_READWRITE,
      PAGE_EXECUTE,  PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_READWRITE};
  DWORD old = 0;
  VirtualProtect(address, size, kTable[bits & 7], &old);
}

void Decommit(std::uint8_t* address, std::size_t size) { VirtualFree(address, size, MEM_DECOMMIT); }

}  // namespace corvane::ui::pages
