#pragma once

// Maps a Windows DLL image (PE32 or PE32+) that is held in memory, without a file and without the
// system loader: headers and sections are copied into a private mapping, base relocations are
// applied, imports are resolved through a resolver the caller supplies, section protections are
// set and the entry point is run. Functions are then found by name in the image's export table
// and called with the Windows calling convention. Used by the skin initialiser to map a skin
// engine image; load, lookups and calls happen on one thread (the GUI thread), and a
// LoadedLibrary must not be used from two threads at once.
//
// The image bytes are not trusted. Every header field, RVA, directory, name, thunk and relocation
// block is checked against the size of the data and of the mapping: a truncated or hostile image
// is refused (no record), never read or written out of bounds, and every walk is bounded. The
// headers and the sections' places are read and checked before anything is copied, by the pure
// functions of pe_image.h; this file maps, relocates, resolves imports, protects and calls.
//
// Code runs only when the image's machine is the machine this program runs on (x86-64 images on
// x86-64, called through the Windows x64 convention on other systems too). An image for another
// machine (an i386 DLL on x86-64) is mapped and its exports can be found, but neither its entry
// point nor any export is ever called, and none of its pages is executable. Outside Windows an
// image's code runs correctly only when it calls nothing but what the resolver supplies: there is
// no Windows system beneath it.
//
// Deliberate choices beyond a plain mapping of the image:
// - the relocation walk ends at the end of the relocation directory or at a block for page 0; a
//   block smaller than its 8-byte header or running past the directory refuses the image (a
//   block size of 0 would otherwise repeat the same block forever);
// - an image that must be relocated but says its relocations were stripped is refused;
// - an image larger than LoadOptions::max_image_size is refused;
// - sections must follow the headers and each other in ascending order without overlapping;
// - only SizeOfHeaders bytes of headers are copied, and the section headers in the mapping keep
//   their sizes (no addresses are written into them);
// - a writable section is readable too (as write-copy pages are on Windows); "not cached" has no
//   equivalent outside Windows and is ignored;
// - the entry point and CallExport's function must lie in executable pages of the image.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ui {

// One question the loader asks while resolving the image's imports: first whether `library`
// can be used at all (kLibrary, once per imported library, in import order), then for each of
// its functions, by name or by ordinal.
struct ImportSymbol {
  enum class Kind { kLibrary, kByName, kByOrdinal };
  Kind kind = Kind::kLibrary;
  std::string_view library;   // as the image spells it, e.g. "KERNEL32.dll"
  std::string_view name;      // kByName only
  std::uint16_t ordinal = 0;  // kByOrdinal only: the low 16 bits of the import thunk
};

// Answers an ImportSymbol: for kLibrary any non-null handle when the library is known (it is
// kept in LoadedLibrary::module_handles), for a function its address. nullptr refuses the load.
// Functions handed to x86-64 code must use the Windows x64 calling convention
// (__attribute__((ms_abi)) outside Windows). What the resolver hands out must stay valid as long
// as the library is loaded; the loader never releases it.
using ImportResolver = std::function<void*(const ImportSymbol&)>;

struct LoadOptions {
  // Calls the entry point with DLL_PROCESS_ATTACH after mapping (and DLL_PROCESS_DETACH when
  // freeing). When false the entry point is not run and initialised stays false.
  bool run_entry_point = true;
  // When false no page of the image is executable and CallExport refuses every call, whatever
  // the image's machine: the image is only mapped (used by the fuzzer).
  bool allow_execution = true;
  // Images whose SizeOfImage is larger are refused.
  std::size_t max_image_size = std::size_t{256} << 20;
};

// The record LoadLibraryFromMemory returns. Owned by the caller and released with
// FreeLoadedLibrary (LoadedLibraryPtr does that).
struct LoadedLibrary {
  std::uint8_t* base = nullptr;       // address of the mapped image
  std::size_t size = 0;               // SizeOfImage, the size of the mapping
  const void* headers = nullptr;      // the NT headers inside the mapped image
  std::vector<void*> module_handles;  // resolver handles of the imported libraries, in order
  bool initialised = false;           // the entry point accepted DLL_PROCESS_ATTACH
  bool runnable = false;              // the image's code may be called on this host

  // Read from the headers at load time; the copy inside the mapping is the image's own.
  std::uint16_t machine = 0;
  bool pe32_plus = false;
  std::uint32_t entry_point = 0;       // AddressOfEntryPoint
  std::uint32_t export_directory = 0;  // RVA of the export directory
  std::uint32_t export_directory_size = 0;
  std::vector<std::uint8_t> page_protection;  // per page: readable 1, writable 2, executable 4
};

void FreeLoadedLibrary(LoadedLibrary* library);

struct LoadedLibraryDeleter {
  void operator()(LoadedLibrary* library) const { FreeLoadedLibrary(library); }
};
using LoadedLibraryPtr = std::unique_ptr<LoadedLibrary, LoadedLibraryDeleter>;

// Maps the DLL image in `data`. Returns nullptr when the image is refused: no "MZ" or "PE"
// signature (nothing is allocated then), a truncated or inconsistent header, section, relocation
// or import table, an import the resolver does not supply, no room for the mapping, or an entry
// point that returns 0. When given, *error receives the reason of a refusal. Nothing of a refused
// image stays mapped.
LoadedLibraryPtr LoadLibraryFromMemory(std::span<const std::uint8_t> data,
                                       const ImportResolver& resolver,
                                       const LoadOptions& options = {},
                                       std::string* error = nullptr);

// The address of the function the image exports under exactly `name` (case-sensitive), or
// nullptr when there is none, its ordinal index is not below NumberOfFunctions, or the export
// table lies outside the image or in pages that cannot be read.
void* FindExport(const LoadedLibrary& library, std::string_view name);

// One argument of CallExport; only present arguments are passed, in their order.
struct CallArgument {
  std::int64_t value = 0;
  bool present = false;
};
inline constexpr std::size_t kMaxCallArguments = 15;

// Calls `function` (an address inside the library's executable pages, usually from FindExport)
// with the present arguments, in order, using the Windows calling convention, and stores its
// 32-bit result in *result when given. Returns false without calling when the library's code
// cannot run on this host or was loaded without execution, when `function` is not inside an
// executable page of the image, or when more than kMaxCallArguments arguments are present.
bool CallExport(const LoadedLibrary& library, const void* function,
                std::span<const CallArgument> arguments, std::int32_t* result);

}  // namespace corvane::ui
