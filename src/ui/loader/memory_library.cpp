#include "ui/loader/memory_library.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ui/loader/memory_pages.h"
#include "ui/loader/pe_image.h"

// The machine whose code this build can call, and the calling convention of Windows code on it
// (the convention is the default one in a Windows build and says so explicitly elsewhere).
#if defined(__x86_64__)
#define CORVANE_WINAPI __attribute__((ms_abi))
#define CORVANE_HOST_MACHINE 0x8664
#endif

namespace corvane::ui {
namespace {

constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kExportDirectorySize = 40;

constexpr std::uint32_t kRelocationHighLow = 3;
constexpr std::uint32_t kRelocationDir64 = 10;

constexpr std::uint32_t kDllProcessDetach = 0;
constexpr std::uint32_t kDllProcessAttach = 1;

// Page protection bits kept per page in LoadedLibrary::page_protection.
constexpr std::uint8_t kPageRead = pages::kRead;
constexpr std::uint8_t kPageWrite = pages::kWrite;
constexpr std::uint8_t kPageExecute = pages::kExecute;

using pages::Decommit;
using pages::MapAnywhere;
using pages::MapAt;
using pages::PageSize;
using pages::Protect;
using pages::Unmap;

// --- Calling Windows code. ---

#ifdef CORVANE_WINAPI
using Slot = std::intptr_t;
template <std::size_t>
using SlotAt = Slot;
using Caller = std::int32_t (*)(const void*, const Slot*);

template <std::size_t... I>
std::int32_t CallWithSlots(const void* function, const Slot* slots, std::index_sequence<I...>) {
  using Function = std::int32_t(CORVANE_WINAPI*)(SlotAt<I>...);
  return reinterpret_cast<Function>(const_cast<void*>(function))(slots[I]...);
}

template <std::size_t N>
std::int32_t CallWith(const void* function, const Slot* slots) {
  return CallWithSlots(function, slots, std::make_index_sequence<N>{});
}

template <std::size_t... N>
constexpr std::array<Caller, sizeof...(N)> MakeCallers(std::index_sequence<N...>) {
  return {&CallWith<N>...};
}

// kCallers[n] calls a function with n arguments.
constexpr auto kCallers = MakeCallers(std::make_index_sequence<kMaxCallArguments + 1>{});

using EntryPoint = std::int32_t(CORVANE_WINAPI*)(void*, std::uint32_t, void*);

std::int32_t CallEntryPoint(const LoadedLibrary& library, std::uint32_t reason) {
  const auto entry = reinterpret_cast<EntryPoint>(library.base + library.entry_point);
  return entry(library.base, reason, nullptr);
}
constexpr bool kCanCall = true;
#else
std::int32_t CallEntryPoint(const LoadedLibrary&, std::uint32_t) { return 0; }
constexpr bool kCanCall = false;
#endif

bool HostRuns(std::uint16_t machine, bool pe32_plus) {
#ifdef CORVANE_HOST_MACHINE
  return kCanCall && machine == CORVANE_HOST_MACHINE && pe32_plus == (sizeof(void*) == 8);
#else
  (void)machine;
  (void)pe32_plus;
  return false;
#endif
}

LoadedLibraryPtr Refuse(std::string* error, std::string_view why) {
  if (error != nullptr) *error = why;
  return nullptr;
}

// The mapped image during the load: everything is readable and writable until protections are
// set, so checking against the image size is enough.
std::span<std::uint8_t> Image(LoadedLibrary& library) { return {library.base, library.size}; }

// Copies the sections' data into the mapping; CheckPeSections has found that each fits.
void CopySections(LoadedLibrary& library, std::span<const std::uint8_t> data, const PeHeaders& h) {
  for (const PeSection& s : h.sections) {
    // A section without data is zero-filled; the mapping already is (writing the zeros again
    // would touch up to SectionAlignment bytes per section).
    if (s.raw_size == 0) continue;
    std::memcpy(library.base + s.virtual_address, data.data() + s.raw_offset, s.raw_size);
  }
}

void Relocate(LoadedLibrary& library, const PeHeaders& h, std::uint64_t delta, const char** why) {
  const PeDirectory& directory = h.directories[kPeDirectoryRelocation];
  if (delta == 0 || directory.size == 0) return;
  if (!Fits(directory.rva, directory.size, library.size)) {
    *why = "relocation directory outside the image";
    return;
  }
  const auto image = Image(library);
  const auto blocks = std::span<const std::uint8_t>(image).subspan(directory.rva, directory.size);
  std::uint64_t at = 0;
  // Every block is at least 8 bytes long, so the walk ends within the directory.
  while (at < blocks.size()) {
    std::uint32_t page = 0;
    std::uint32_t block_size = 0;
    if (!ReadAt(blocks, at, &page) || page == 0) break;
    if (!ReadAt(blocks, at + 4, &block_size) || block_size < 8 ||
        !Fits(at, block_size, blocks.size())) {
      *why = "malformed relocation block";
      return;
    }
    const std::uint64_t entries = (block_size - 8) / 2;
    for (std::uint64_t i = 0; i < entries; ++i) {
      std::uint16_t entry = 0;
      ReadAt(blocks, at + 8 + i * 2, &entry);
      const std::uint32_t type = entry >> 12;
      const std::uint64_t target = std::uint64_t{page} + (entry & 0x0FFF);
      if (type == kRelocationHighLow && !h.pe32_plus) {
        std::uint32_t value = 0;
        if (!ReadAt(std::span<const std::uint8_t>(image), target, &value)) {
          *why = "relocation outside the image";
          return;
        }
        value += static_cast<std::uint32_t>(delta);
        std::memcpy(image.data() + target, &value, sizeof(value));
      } else if (type == kRelocationDir64 && h.pe32_plus) {
        std::uint64_t value = 0;
        if (!ReadAt(std::span<const std::uint8_t>(image), target, &value)) {
          *why = "relocation outside the image";
          return;
        }
        value += delta;
        std::memcpy(image.data() + target, &value, sizeof(value));
      }
    }
    at += block_size;
  }
}

void ResolveImports(LoadedLibrary& library, const PeHeaders& h, const ImportResolver& resolver,
                    std::string* detail, const char** why) {
  const PeDirectory& directory = h.directories[kPeDirectoryImport];
  if (directory.size == 0) return;
  const auto image = Image(library);
  const std::span<const std::uint8_t> view(image);
  const std::uint64_t width = h.pe32_plus ? 8 : 4;
  const std::uint64_t ordinal_flag = h.pe32_plus ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
  // Descriptors end at the first with no name, or at the end of the image.
  for (std::uint64_t d = directory.rva; Fits(d, kImportDescriptorSize, library.size);
       d += kImportDescriptorSize) {
    std::uint32_t lookup_table = 0;
    std::uint32_t name_rva = 0;
    std::uint32_t address_table = 0;
    ReadAt(view, d, &lookup_table);
    ReadAt(view, d + 12, &name_rva);
    ReadAt(view, d + 16, &address_table);
    if (name_rva == 0) return;
    ImportSymbol symbol;
    if (!TextAt(view, name_rva, &symbol.library)) {
      *why = "import library name outside the image";
      return;
    }
    void* handle = resolver ? resolver(symbol) : nullptr;
    if (handle == nullptr) {
      *detail = std::string(symbol.library);
      *why = "import library not supplied: ";
      return;
    }
    library.module_handles.push_back(handle);
    if (lookup_table == 0) lookup_table = address_table;
    for (std::uint64_t i = 0;; ++i) {
      std::uint64_t thunk = 0;
      const std::uint64_t slot = address_table + i * width;
      if (!Fits(lookup_table + i * width, width, library.size) ||
          !Fits(slot, width, library.size)) {
        *why = "import thunks run past the image";
        return;
      }
      std::memcpy(&thunk, view.data() + lookup_table + i * width, width);
      if (thunk == 0) break;
      if (thunk & ordinal_flag) {
        symbol.kind = ImportSymbol::Kind::kByOrdinal;
        symbol.ordinal = static_cast<std::uint16_t>(thunk & 0xFFFF);
        symbol.name = {};
      } else {
        symbol.kind = ImportSymbol::Kind::kByName;
        symbol.ordinal = 0;
        if (thunk > 0xFFFFFFFFu || !TextAt(view, thunk + 2, &symbol.name)) {
          *why = "import name outside the image";
          return;
        }
      }
      void* function = resolver(symbol);
      if (function == nullptr) {
        *detail = std::string(symbol.library) + (symbol.kind == ImportSymbol::Kind::kByName
                                                     ? "!" + std::string(symbol.name)
                                                     : "#" + std::to_string(symbol.ordinal));
        *why = "import not supplied: ";
        return;
      }
      const auto address = reinterpret_cast<std::uintptr_t>(function);
      if (width == 8) {
        const std::uint64_t value = address;
        std::memcpy(image.data() + slot, &value, 8);
      } else {
        const auto value = static_cast<std::uint32_t>(address);
        std::memcpy(image.data() + slot, &value, 4);
      }
    }
  }
}

void SetPages(LoadedLibrary& library, std::uint64_t rva, std::uint64_t size, std::uint8_t bits,
              bool decommit) {
  if (size == 0 || rva >= library.size) return;
  size = std::min<std::uint64_t>(size, library.size - rva);
  const std::size_t page = PageSize();
  const std::size_t first = rva / page;
  const std::size_t last = (rva + size - 1) / page;
  std::uint8_t* start = library.base + first * page;
  const std::size_t length = (last - first + 1) * page;
  if (decommit) {
    Decommit(start, length);
  } else {
    Protect(start, length, bits);
  }
  for (std::size_t p = first; p <= last; ++p) library.page_protection[p] = bits;
}

void ProtectSections(LoadedLibrary& library, const PeHeaders& h, bool allow_execution) {
  for (const PeSection& s : h.sections) {
    if (s.characteristics & kPeScnDiscardable) {
      SetPages(library, s.virtual_address, s.raw_size, 0, true);
      continue;
    }
    std::uint8_t bits = 0;
    // A writable page can always be read (write-copy on Windows).
    if (s.characteristics & (kPeScnRead | kPeScnWrite)) bits |= kPageRead;
    if (s.characteristics & kPeScnWrite) bits |= kPageWrite;
    if ((s.characteristics & kPeScnExecute) && allow_execution) bits |= kPageExecute;
    std::uint64_t size = s.raw_size;
    if (size == 0) {
      if (s.characteristics & kPeScnInitializedData) {
        size = h.size_of_initialized_data;
      } else if (s.characteristics & kPeScnUninitializedData) {
        size = h.size_of_uninitialized_data;
      }
    }
    SetPages(library, s.virtual_address, size, bits, false);
  }
}

// True when [rva, rva + length) lies inside the image in pages that can be read now.
bool Readable(const LoadedLibrary& library, std::uint64_t rva, std::uint64_t length) {
  if (length == 0 || !Fits(rva, length, library.size)) return false;
  const std::size_t page = PageSize();
  for (std::uint64_t p = rva / page; p <= (rva + length - 1) / page; ++p) {
    if (!(library.page_protection[p] & kPageRead)) return false;
  }
  return true;
}

template <class T>
bool ReadMapped(const LoadedLibrary& library, std::uint64_t rva, T* out) {
  if (!Readable(library, rva, sizeof(T))) return false;
  std::memcpy(out, library.base + rva, sizeof(T));
  return true;
}

bool Executable(const LoadedLibrary& library, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto base = reinterpret_cast<std::uintptr_t>(library.base);
  if (at < base || at - base >= library.size) return false;
  return (library.page_protection[(at - base) / PageSize()] & kPageExecute) != 0;
}

}  // namespace

LoadedLibraryPtr LoadLibraryFromMemory(std::span<const std::uint8_t> data,
                                       const ImportResolver& resolver, const LoadOptions& options,
                                       std::string* error) {
  PeHeaders h;
  const char* why = ParsePeHeaders(data, &h);
  if (why != nullptr) return Refuse(error, why);
  if (h.size_of_image > options.max_image_size) return Refuse(error, "image too large");

  const std::size_t page = PageSize();
  const std::size_t mapping_size = (std::size_t{h.size_of_image} + page - 1) / page * page;
  std::uint8_t* base = nullptr;
  if (h.image_base != 0 && h.image_base % page == 0 && h.image_base <= UINTPTR_MAX - mapping_size) {
    base = MapAt(static_cast<std::uintptr_t>(h.image_base), mapping_size);
  }
  if (base == nullptr) base = MapAnywhere(mapping_size);
  if (base == nullptr) return Refuse(error, "no room to map the image");

  LoadedLibraryPtr library(new LoadedLibrary);
  library->base = base;
  library->size = h.size_of_image;
  library->machine = h.machine;
  library->pe32_plus = h.pe32_plus;
  library->entry_point = h.entry_point;
  library->export_directory = h.directories[kPeDirectoryExport].rva;
  library->export_directory_size = h.directories[kPeDirectoryExport].size;
  library->runnable = options.allow_execution && HostRuns(h.machine, h.pe32_plus);
  library->page_protection.assign(mapping_size / page, kPageRead | kPageWrite);

  std::memcpy(base, data.data(), h.size_of_headers);
  library->headers = base + h.nt_offset;
  const std::uint64_t delta = reinterpret_cast<std::uintptr_t>(base) - h.image_base;
  if (h.pe32_plus) {
    const std::uint64_t actual = reinterpret_cast<std::uintptr_t>(base);
    std::memcpy(base + h.image_base_field, &actual, sizeof(actual));
  } else {
    const auto actual = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base));
    std::memcpy(base + h.image_base_field, &actual, sizeof(actual));
  }

  why = CheckPeSections(h, data.size());
  if (why != nullptr) return Refuse(error, why);
  CopySections(*library, data, h);
  if (delta != 0 && (h.characteristics & kPeRelocsStripped)) {
    return Refuse(error, "image must be relocated but has no relocations");
  }
  Relocate(*library, h, delta, &why);
  if (why != nullptr) return Refuse(error, why);
  std::string detail;
  ResolveImports(*library, h, resolver, &detail, &why);
  if (why != nullptr) return Refuse(error, std::string(why) + detail);
  ProtectSections(*library, h, library->runnable);

  if (h.entry_point == 0 || !library->runnable || !options.run_entry_point) return library;
  if (!Executable(*library, base + h.entry_point)) {
    return Refuse(error, "entry point is not in executable pages");
  }
  if (CallEntryPoint(*library, kDllProcessAttach) == 0) {
    return Refuse(error, "entry point refused to attach");
  }
  library->initialised = true;
  return library;
}

void FreeLoadedLibrary(LoadedLibrary* library) {
  if (library == nullptr) return;
  if (library->initialised) {
    library->initialised = false;
    CallEntryPoint(*library, kDllProcessDetach);
  }
  if (library->base != nullptr) {
    Unmap(library->base, library->page_protection.size() * PageSize());
  }
  delete library;
}

void* FindExport(const LoadedLibrary& library, std::string_view name) {
  if (library.export_directory_size == 0 || name.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  const std::uint64_t directory = library.export_directory;
  std::uint32_t function_count = 0;
  std::uint32_t name_count = 0;
  std::uint32_t functions = 0;
  std::uint32_t names = 0;
  std::uint32_t ordinals = 0;
  if (!Readable(library, directory, kExportDirectorySize)) return nullptr;
  ReadMapped(library, directory + 20, &function_count);
  ReadMapped(library, directory + 24, &name_count);
  ReadMapped(library, directory + 28, &functions);
  ReadMapped(library, directory + 32, &names);
  ReadMapped(library, directory + 36, &ordinals);
  if (function_count == 0 || name_count == 0 ||
      !Readable(library, names, std::uint64_t{name_count} * 4) ||
      !Readable(library, ordinals, std::uint64_t{name_count} * 2)) {
    return nullptr;
  }
  // Both arrays were found readable as a whole above.
  for (std::uint64_t i = 0; i < name_count; ++i) {
    std::uint32_t name_rva = 0;
    std::memcpy(&name_rva, library.base + names + i * 4, sizeof(name_rva));
    if (!Readable(library, name_rva, name.size() + 1) ||
        std::memcmp(library.base + name_rva, name.data(), name.size()) != 0 ||
        library.base[name_rva + name.size()] != 0) {
      continue;
    }
    std::uint16_t index = 0;
    std::uint32_t function_rva = 0;
    std::memcpy(&index, library.base + ordinals + i * 2, sizeof(index));
    if (index >= function_count ||
        !ReadMapped(library, functions + std::uint64_t{index} * 4, &function_rva) ||
        function_rva >= library.size) {
      return nullptr;
    }
    return library.base + function_rva;
  }
  return nullptr;
}

bool CallExport(const LoadedLibrary& library, const void* function,
                std::span<const CallArgument> arguments, std::int32_t* result) {
#ifdef CORVANE_WINAPI
  if (!library.runnable || !Executable(library, function)) return false;
  std::array<Slot, kMaxCallArguments> slots{};
  std::size_t count = 0;
  for (const CallArgument& argument : arguments) {
    if (!argument.present) continue;
    if (count == kMaxCallArguments) return false;
    slots[count++] = static_cast<Slot>(argument.value);
  }
  const std::int32_t value = kCallers[count](function, slots.data());
  if (result != nullptr) *result = value;
  return true;
#else
  (void)library;
  (void)function;
  (void)arguments;
  (void)result;
  return false;
#endif
}

}  // namespace corvane::ui
