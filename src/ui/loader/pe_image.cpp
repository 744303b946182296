#include "ui/loader/pe_image.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little, "PE images are little-endian");

namespace corvane::ui {
namespace {

constexpr std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr std::uint32_t kNtSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kMagicPe32 = 0x010B;
constexpr std::uint16_t kMagicPe32Plus = 0x020B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

}  // namespace

bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

bool TextAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::string_view* out) {
  if (offset >= bytes.size()) return false;
  const void* end = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
  if (end == nullptr) return false;
  *out = std::string_view(reinterpret_cast<const char*>(bytes.data() + offset),
                          static_cast<const std::uint8_t*>(end) - (bytes.data() + offset));
  return true;
}

const char* ParsePeHeaders(std::span<const std::uint8_t> data, PeHeaders* h) {
  std::uint16_t dos_magic = 0;
  if (!ReadAt(data, 0, &dos_magic) || dos_magic != kDosSignature) {
    return "no MZ signature";
  }
  std::uint32_t signature = 0;
  if (!ReadAt(data, 0x3C, &h->nt_offset) || !ReadAt(data, h->nt_offset, &signature) ||
      signature != kNtSignature) {
    return "no PE signature";
  }
  const std::uint64_t file_header = std::uint64_t{h->nt_offset} + 4;
  std::uint16_t section_count = 0;
  std::uint16_t optional_size = 0;
  std::uint16_t magic = 0;
  const std::uint64_t optional = file_header + kFileHeaderSize;
  if (!ReadAt(data, file_header, &h->machine) || !ReadAt(data, file_header + 2, &section_count) ||
      !ReadAt(data, file_header + 16, &optional_size) ||
      !ReadAt(data, file_header + 18, &h->characteristics) || !ReadAt(data, optional, &magic)) {
    return "truncated file header";
  }
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
    return "unknown optional header magic";
  }
  h->pe32_plus = magic == kMagicPe32Plus;
  const std::uint64_t directories_at = h->pe32_plus ? 112 : 96;
  if (optional_size < directories_at || !Fits(optional, optional_size, data.size())) {
    return "truncated optional header";
  }
  const auto in_optional = data.subspan(optional, optional_size);
  std::uint32_t directory_count = 0;
  ReadAt(in_optional, 8, &h->size_of_initialized_data);
  ReadAt(in_optional, 12, &h->size_of_uninitialized_data);
  ReadAt(in_optional, 16, &h->entry_point);
  if (h->pe32_plus) {
    ReadAt(in_optional, 24, &h->image_base);
    h->image_base_field = optional + 24;
  } else {
    std::uint32_t base32 = 0;
    ReadAt(in_optional, 28, &base32);
    h->image_base = base32;
    h->image_base_field = optional + 28;
  }
  ReadAt(in_optional, 56, &h->size_of_image);
  ReadAt(in_optional, 60, &h->size_of_headers);
  ReadAt(in_optional, directories_at - 4, &directory_count);
  // Directories the optional header does not hold are empty.
  const std::uint64_t room = (optional_size - directories_at) / 8;
  const std::uint64_t count = std::min<std::uint64_t>({directory_count, kPeDirectoryCount, room});
  for (std::uint64_t i = 0; i < count; ++i) {
    ReadAt(in_optional, directories_at + i * 8, &h->directories[i].rva);
    ReadAt(in_optional, directories_at + i * 8 + 4, &h->directories[i].size);
  }

  const std::uint64_t table = optional + optional_size;
  const std::uint64_t table_end = table + std::uint64_t{section_count} * kSectionHeaderSize;
  if (h->size_of_image == 0 || h->size_of_headers > h->size_of_image ||
      h->size_of_headers > data.size() || table_end > h->size_of_headers) {
    return "section table or headers do not fit the image";
  }
  h->sections.resize(section_count);
  for (std::size_t i = 0; i < section_count; ++i) {
    const auto header = data.subspan(table + i * kSectionHeaderSize, kSectionHeaderSize);
    PeSection& s = h->sections[i];
    ReadAt(header, 12, &s.virtual_address);
    ReadAt(header, 16, &s.raw_size);
    ReadAt(header, 20, &s.raw_offset);
    ReadAt(header, 36, &s.characteristics);
  }
  if (h->entry_point >= h->size_of_image) {
    return "entry point outside the image";
  }
  return nullptr;
}

const char* CheckPeSections(const PeHeaders& h, std::uint64_t data_size) {
  std::uint64_t end = h.size_of_headers;
  for (const PeSection& s : h.sections) {
    if (s.virtual_address < end) return "sections overlap or are out of order";
    end = std::uint64_t{s.virtual_address} + s.raw_size;
    if (s.raw_size == 0) {
      // A section without data is zero-filled where it is mapped; only its place counts.
      if (s.virtual_address > h.size_of_image) return "section outside the image";
      continue;
    }
    if (!Fits(s.raw_offset, s.raw_size, data_size))
      return "section data beyond the end of the file";
    if (!Fits(s.virtual_address, s.raw_size, h.size_of_image)) return "section outside the image";
  }
  return nullptr;
}

}  // namespace corvane::ui
