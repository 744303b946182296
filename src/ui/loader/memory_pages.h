#pragma once

// The system's virtual memory in the terms the in-memory loader (memory_library.cpp) needs:
// private zero-filled mappings, page protections, decommitting. One form per platform, chosen by
// the folder's CMakeLists.txt: memory_pages_posix.cpp (mmap, mprotect) and memory_pages_win.cpp
// (VirtualAlloc, VirtualProtect). Plain functions; safe from any thread for distinct mappings.

#include <cstddef>
#include <cstdint>

namespace corvane::ui::pages {

// Page protection bits, as LoadedLibrary::page_protection keeps them per page.
inline constexpr std::uint8_t kRead = 1;
inline constexpr std::uint8_t kWrite = 2;
inline constexpr std::uint8_t kExecute = 4;

// The size of one page (the unit of Protect and Decommit).
std::size_t PageSize();

// A readable and writable zero-filled mapping of `size` bytes at exactly `address`, or nullptr
// when that range is not free (an existing mapping is never replaced).
std::uint8_t* MapAt(std::uintptr_t address, std::size_t size);

// A readable and writable zero-filled mapping of `size` bytes wherever the system puts it, or
// nullptr.
std::uint8_t* MapAnywhere(std::size_t size);

// Releases a whole mapping made by MapAt or MapAnywhere.
void Unmap(std::uint8_t* base, std::size_t size);

// Sets the protection of whole pages to `bits` (kRead | kWrite | kExecute; 0 is no access). A
// writable page is readable too.
void Protect(std::uint8_t* address, std::size_t size, std::uint8_t bits);

// Gives whole pages back to the system; they read as no access afterwards.
void Decommit(std::uint8_t* address, std::size_t size);

}  // namespace corvane::ui::pages
