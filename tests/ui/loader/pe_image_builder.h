#pragma once

// PeImageBuilder cuts small PE32 or PE32+ DLL images by hand for the loader's tests, its fuzzer's
// seed corpus and anything else that needs an image with exactly chosen fields. Section and file
// alignment are both one page (4096), so a byte's file offset equals its RVA; the headers fill the
// first page and each section starts on a page of its own.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::ui::testing {

inline constexpr std::uint32_t kPage = 0x1000;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint32_t kCode = 0x60000020;       // code, execute, read
inline constexpr std::uint32_t kReadOnly = 0x40000040;   // initialised data, read
inline constexpr std::uint32_t kReadWrite = 0xC0000040;  // initialised data, read, write
inline constexpr std::uint32_t kDiscardable = 0x02000000;

// Offsets of header fields in a built image, for tests that break one of them.
inline constexpr std::size_t kLfanewField = 0x3C;
inline constexpr std::size_t kNtHeaders = 0x40;
inline constexpr std::size_t kFileHeader = kNtHeaders + 4;
inline constexpr std::size_t kOptionalHeader = kFileHeader + 20;

class PeImageBuilder {
 public:
  PeImageBuilder(bool pe32_plus, std::uint16_t machine)
      : pe32_plus_(pe32_plus), machine_(machine), image_(kPage, 0) {}

  bool pe32_plus() const { return pe32_plus_; }
  std::size_t optional_header_size() const { return pe32_plus_ ? 0xF0 : 0xE0; }
  std::size_t section_table() const { return kOptionalHeader + optional_header_size(); }

  // Adds a section of `pages` zero-filled pages and returns its RVA.
  std::uint32_t AddSection(std::string_view name, std::uint32_t characteristics,
                           std::uint32_t pages = 1) {
    const auto rva = static_cast<std::uint32_t>(image_.size());
    image_.resize(image_.size() + std::size_t{pages} * kPage, 0);
    sections_.push_back({std::string(name.substr(0, 8)), rva, pages * kPage, characteristics});
    return rva;
  }
  void SetDirectory(int index, std::uint32_t rva, std::uint32_t size) {
    directories_[index] = {rva, size};
  }
  void SetEntryPoint(std::uint32_t rva) { entry_point_ = rva; }
  void SetImageBase(std::uint64_t base) { image_base_ = base; }
  void SetCharacteristics(std::uint16_t characteristics) { characteristics_ = characteristics; }

  template <class T>
  void Put(std::uint32_t rva, T value) {
    std::memcpy(image_.data() + rva, &value, sizeof(T));
  }
  void PutBytes(std::uint32_t rva, std::vector<std::uint8_t> bytes) {
    std::memcpy(image_.data() + rva, bytes.data(), bytes.size());
  }
  // Writes `text` and its terminating zero; returns the RVA after it.
  std::uint32_t PutText(std::uint32_t rva, std::string_view text) {
    std::memcpy(image_.data() + rva, text.data(), text.size());
    image_[rva + text.size()] = 0;
    return rva + static_cast<std::uint32_t>(text.size()) + 1;
  }

  // Writes an export directory at `rva` naming each function; the ordinal index of a name is its
  // position in `functions` unless `index_override` says otherwise for that position. Sets the
  // export directory entry and returns the RVA after the table.
  std::uint32_t AddExports(std::uint32_t rva,
                           const std::vector<std::pair<std::string, std::uint32_t>>& functions,
                           std::vector<std::pair<std::size_t, std::uint16_t>> index_override = {}) {
    const auto count = static_cast<std::uint32_t>(functions.size());
    const std::uint32_t addresses = rva + 40;
    const std::uint32_t names = addresses + 4 * count;
    const std::uint32_t ordinals = names + 4 * count;
    std::uint32_t text = ordinals + 2 * count;
    Put<std::uint32_t>(rva + 20, count);  // NumberOfFunctions
    Put<std::uint32_t>(rva + 24, count);  // NumberOfNames
    Put<std::uint32_t>(rva + 28, addresses);
    Put<std::uint32_t>(rva + 32, names);
    Put<std::uint32_t>(rva + 36, ordinals);
    for (std::uint32_t i = 0; i < count; ++i) {
      Put<std::uint32_t>(addresses + 4 * i, functions[i].second);
      Put<std::uint32_t>(names + 4 * i, text);
      Put<std::uint16_t>(ordinals + 2 * i, static_cast<std::uint16_t>(i));
      text = PutText(text, functions[i].first);
    }
    for (const auto& [position, index] : index_override) {
      Put<std::uint16_t>(ordinals + 2 * static_cast<std::uint32_t>(position), index);
    }
    SetDirectory(0, rva, text - rva);
    return text;
  }

  // One imported function: by name, or by ordinal when `name` is empty.
  struct Import {
    std::string name;
    std::uint16_t ordinal = 0;
  };
  // Writes one import descriptor at `rva` (followed by the terminating zero descriptor) for
  // `library`, with a lookup table, an address table and the names after it. Sets the import
  // directory entry and returns the RVA of the address table.
  std::uint32_t AddImports(std::uint32_t rva, std::string_view library,
                           const std::vector<Import>& imports) {
    const std::uint32_t width = pe32_plus_ ? 8 : 4;
    const auto slots = static_cast<std::uint32_t>(imports.size() + 1);
    const std::uint32_t lookup = rva + 40;
    const std::uint32_t addresses = lookup + slots * width;
    std::uint32_t text = addresses + slots * width;
    Put<std::uint32_t>(rva + 0, lookup);
    Put<std::uint32_t>(rva + 16, addresses);
    Put<std::uint32_t>(rva + 12, text);
    text = PutText(text, library);
    for (std::uint32_t i = 0; i < imports.size(); ++i) {
      std::uint64_t thunk = 0;
      if (imports[i].name.empty()) {
        thunk = (pe32_plus_ ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31) | imports[i].ordinal;
      } else {
        thunk = text;
        text = PutText(text + 2, imports[i].name);
      }
      std::memcpy(image_.data() + lookup + i * width, &thunk, width);
      std::memcpy(image_.data() + addresses + i * width, &thunk, width);
    }
    SetDirectory(1, rva, 40);
    return addresses;
  }

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> out = image_;
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    auto put64 = [&](std::size_t at, std::uint64_t v) { std::memcpy(out.data() + at, &v, 8); };
    std::memset(out.data(), 0, kPage);
    put16(0, 0x5A4D);
    put32(kLfanewField, kNtHeaders);
    put32(kNtHeaders, 0x00004550);
    put16(kFileHeader + 0, machine_);
    put16(kFileHeader + 2, static_cast<std::uint16_t>(sections_.size()));
    put16(kFileHeader + 16, static_cast<std::uint16_t>(optional_header_size()));
    put16(kFileHeader + 18, characteristics_);
    const std::size_t o = kOptionalHeader;
    put16(o + 0, pe32_plus_ ? 0x020B : 0x010B);
    put32(o + 16, entry_point_);
    if (pe32_plus_) {
      put64(o + 24, image_base_);
    } else {
      put32(o + 28, static_cast<std::uint32_t>(image_base_));
    }
    put32(o + 32, kPage);                                   // SectionAlignment
    put32(o + 36, kPage);                                   // FileAlignment
    put32(o + 56, static_cast<std::uint32_t>(out.size()));  // SizeOfImage
    put32(o + 60, kPage);                                   // SizeOfHeaders
    const std::size_t directories = o + (pe32_plus_ ? 112 : 96);
    put32(directories - 4, 16);
    for (int i = 0; i < 16; ++i) {
      put32(directories + i * 8, directories_[i].first);
      put32(directories + i * 8 + 4, directories_[i].second);
    }
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const std::size_t at = section_table() + i * 40;
      const Section& s = sections_[i];
      std::memcpy(out.data() + at, s.name.data(), s.name.size());
      put32(at + 8, s.size);   // VirtualSize
      put32(at + 12, s.rva);   // VirtualAddress
      put32(at + 16, s.size);  // SizeOfRawData
      put32(at + 20, s.rva);   // PointerToRawData
      put32(at + 36, s.characteristics);
    }
    return out;
  }

 private:
  struct Section {
    std::string name;
    std::uint32_t rva;
    std::uint32_t size;
    std::uint32_t characteristics;
  };
  bool pe32_plus_;
  std::uint16_t machine_;
  std::uint16_t characteristics_ = 0x2022;  // DLL, executable image, large address aware
  std::uint32_t entry_point_ = 0;
  std::uint64_t image_base_ = 0x10000000;
  std::vector<std::uint8_t> image_;
  std::vector<Section> sections_;
  std::pair<std::uint32_t, std::uint32_t> directories_[16] = {};
};

}  // namespace corvane::ui::testing
