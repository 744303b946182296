#pragma once

// The hand-cut sample DLL of the loader's tests and of its fuzzer's seed corpus: where its
// sections lie and what they hold.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/loader/pe_image_builder.h"

namespace corvane::ui::testing {

inline constexpr std::uint32_t kText = 0x1000;
inline constexpr std::uint32_t kRdata = 0x2000;
inline constexpr std::uint32_t kImports = kRdata + 0x400;
inline constexpr std::uint32_t kData = 0x3000;
inline constexpr std::uint32_t kReloc = 0x4000;
inline constexpr std::uint32_t kImageSize = 0x5000;
inline constexpr std::uint64_t kFill = 0x1111111111111111;

// x86-64: mov eax, ecx; add eax, edx; ret. Adds the first two Windows x64 arguments.
inline const std::vector<std::uint8_t> kAddCode = {0x89, 0xC8, 0x01, 0xD0, 0xC3};
// mov eax, imm32; ret.
inline std::vector<std::uint8_t> ReturnCode(std::int32_t value) {
  std::vector<std::uint8_t> code = {0xB8, 0, 0, 0, 0, 0xC3};
  std::memcpy(code.data() + 1, &value, 4);
  return code;
}
// int3: a test that runs this dies.
inline const std::vector<std::uint8_t> kTrap = {0xCC, 0xCC};

// A DLL with code, exports, imports from host.dll (one by name, one by ordinal), a pointer in
// .data with its relocation, and a discardable .reloc section.
inline PeImageBuilder SampleImage(bool pe32_plus, std::uint16_t machine, std::uint64_t base) {
  PeImageBuilder b(pe32_plus, machine);
  b.SetImageBase(base);
  b.AddSection(".text", kCode);
  b.AddSection(".rdata", kReadOnly);
  b.AddSection(".data", kReadWrite);
  b.AddSection(".reloc", kReadOnly | kDiscardable);
  b.PutBytes(kText, kAddCode);
  b.PutBytes(kText + 0x10, ReturnCode(1));
  b.AddExports(kRdata, {{"Add", kText}, {"One", kText + 0x10}});
  b.AddImports(kImports, "host.dll", {{"HostAdd"}, {"", 7}});
  b.Put<std::uint64_t>(kData, kFill);
  b.Put<std::uint64_t>(kData + 8, kFill);
  b.Put<std::uint32_t>(kReloc, kData);
  b.Put<std::uint32_t>(kReloc + 4, 12);
  b.Put<std::uint16_t>(kReloc + 8, pe32_plus ? 0xA000 : 0x3000);
  b.SetDirectory(5, kReloc, 12);
  return b;
}

}  // namespace corvane::ui::testing
