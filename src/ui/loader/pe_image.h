#pragma once

// The headers of a Windows DLL image (PE32 or PE32+) read from bytes that are not trusted: every
// field is read through a bounds check against the data, and what does not fit or does not agree
// refuses the image with its reason. Pure functions over the bytes: nothing is mapped, allocated
// outside the result or run. The in-memory loader (memory_library.h) maps what these accept.
// Safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace corvane::ui {

inline constexpr std::uint32_t kPeDirectoryExport = 0;
inline constexpr std::uint32_t kPeDirectoryImport = 1;
inline constexpr std::uint32_t kPeDirectoryRelocation = 5;
inline constexpr std::uint32_t kPeDirectoryCount = 16;

// IMAGE_FILE_RELOCS_STRIPPED in the file header's characteristics.
inline constexpr std::uint16_t kPeRelocsStripped = 0x0001;

// Section characteristics.
inline constexpr std::uint32_t kPeScnInitializedData = 0x00000040;
inline constexpr std::uint32_t kPeScnUninitializedData = 0x00000080;
inline constexpr std::uint32_t kPeScnDiscardable = 0x02000000;
inline constexpr std::uint32_t kPeScnExecute = 0x20000000;
inline constexpr std::uint32_t kPeScnRead = 0x40000000;
inline constexpr std::uint32_t kPeScnWrite = 0x80000000;

// Reads a little-endian value at `offset` of `bytes`; false when it does not fit.
template <class T>
bool ReadAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, T* out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size);

// The zero-terminated text at `offset` of `bytes`; false when it has no terminator inside.
bool TextAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::string_view* out);

struct PeDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

struct PeSection {
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;
};

// What the loader takes from the headers.
struct PeHeaders {
  std::uint32_t nt_offset = 0;  // e_lfanew
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  bool pe32_plus = false;
  std::uint64_t image_base = 0;
  std::uint64_t image_base_field = 0;  // offset of ImageBase in the data
  std::uint32_t entry_point = 0;
  std::uint32_t size_of_image = 0;
  std::uint32_t size_of_headers = 0;
  std::uint32_t size_of_initialized_data = 0;
  std::uint32_t size_of_uninitialized_data = 0;
  // Directories the optional header does not hold (by NumberOfRvaAndSizes or by its size) are
  // empty.
  std::array<PeDirectory, kPeDirectoryCount> directories{};
  std::vector<PeSection> sections;
};

// Reads and checks the headers of the image in `data`: the "MZ" and "PE" signatures, the file
// header, a PE32 or PE32+ optional header inside the data, a section table inside SizeOfHeaders,
// headers inside the data and the image, a SizeOfImage above 0 and an entry point inside the
// image. nullptr when they are usable (*headers holds them), else the reason of the refusal.
const char* ParsePeHeaders(std::span<const std::uint8_t> data, PeHeaders* headers);

// Checks where the sections lie, in their order: each follows the headers and the section before
// it without overlapping (so at most SizeOfImage bytes are copied in all), its data lies inside
// the file's `data_size` bytes and its place inside the image; a section without data needs only
// a place that starts inside the image. nullptr when they do, else the reason of the refusal.
const char* CheckPeSections(const PeHeaders& headers, std::uint64_t data_size);

}  // namespace corvane::ui
