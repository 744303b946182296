// The POSIX form of ui/loader/memory_pages.h: mmap and mprotect (memory_pages_win.cpp is the
// Windows form).

#include <sys/mman.h>
#include <unistd.h>

#include "ui/loader/memory_pages.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0  // a hint only; MapAt checks where the mapping landed
#endif

namespace corvane::ui::pages {

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::uint8_t* MapAt(std::uintptr_t address, std::size_t size) {
  void* want = reinterpret_cast<void*>(address);
  // MAP_FIXED_NOREPLACE never replaces an existing mapping; older kernels take it as a hint.
  void* got = mmap(want, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  if (got != want) {
    munmap(got, size);
    return nullptr;
  }
  return static_cast<std::uint8_t*>(got);
}

std::uint8_t* MapAnywhere(std::size_t size) {
  void* got = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return got == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(got);
}

void Unmap(std::uint8_t* base, std::size_t size) { munmap(base, size); }

void Protect(std::uint8_t* address, std::size_t size, std::uint8_t bits) {
  int prot = PROT_NONE;
  if (bits & kRead) prot |= PROT_READ;
  if (bits & kWrite) prot |= PROT_WRITE;
  if (bits & kExecute) prot |= PROT_EXEC;
  mprotect(address, size, prot);
}

void Decommit(std::uint8_t* address, std::size_t size) {
  madvise(address, size, MADV_DONTNEED);
  mprotect(address, size, PROT_NONE);
}

}  // namespace corvane::ui::pages
