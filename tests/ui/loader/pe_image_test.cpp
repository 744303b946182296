#include "ui/loader/pe_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/loader/pe_image_builder.h"
#include "ui/loader/sample_image.h"

namespace corvane::ui {
namespace {

using testing::kCode;
using testing::kData;
using testing::kDiscardable;
using testing::kFileHeader;
using testing::kImageSize;
using testing::kImports;
using testing::kMachineAmd64;
using testing::kMachineI386;
using testing::kOptionalHeader;
using testing::kPage;
using testing::kRdata;
using testing::kReadOnly;
using testing::kReloc;
using testing::kText;

constexpr std::uint64_t kBase = 0x30000000;

class PeHeaderFormatTest : public ::testing::TestWithParam<bool> {};

TEST_P(PeHeaderFormatTest, EveryFieldTheLoaderUsesIsReadFromItsPlace) {
  const bool pe32_plus = GetParam();
  testing::PeImageBuilder builder =
      testing::SampleImage(pe32_plus, pe32_plus ? kMachineAmd64 : kMachineI386, kBase);
  builder.SetEntryPoint(kText + 0x10);
  const std::vector<std::uint8_t> bytes = builder.Build();
  PeHeaders h;
  ASSERT_EQ(ParsePeHeaders(bytes, &h), nullptr);
  EXPECT_EQ(h.nt_offset, testing::kNtHeaders);
  EXPECT_EQ(h.machine, pe32_plus ? kMachineAmd64 : kMachineI386);
  EXPECT_EQ(h.pe32_plus, pe32_plus);
  EXPECT_EQ(h.characteristics, 0x2022);
  EXPECT_EQ(h.image_base, kBase);
  EXPECT_EQ(h.image_base_field, kOptionalHeader + (pe32_plus ? 24 : 28));
  EXPECT_EQ(h.entry_point, kText + 0x10);
  EXPECT_EQ(h.size_of_image, kImageSize);
  EXPECT_EQ(h.size_of_headers, kPage);
  EXPECT_EQ(h.directories[kPeDirectoryImport].rva, kImports);
  EXPECT_EQ(h.directories[kPeDirectoryImport].size, 40u);
  EXPECT_EQ(h.directories[kPeDirectoryRelocation].rva, kReloc);
  EXPECT_EQ(h.directories[kPeDirectoryRelocation].size, 12u);
  EXPECT_EQ(h.directories[kPeDirectoryExport].rva, kRdata);
  ASSERT_EQ(h.sections.size(), 4u);
  EXPECT_EQ(h.sections[0].virtual_address, kText);
  EXPECT_EQ(h.sections[0].raw_offset, kText);
  EXPECT_EQ(h.sections[0].raw_size, kPage);
  EXPECT_EQ(h.sections[0].characteristics, kCode);
  EXPECT_EQ(h.sections[3].virtual_address, kReloc);
  EXPECT_EQ(h.sections[3].characteristics, kReadOnly | kDiscardable);
  EXPECT_EQ(CheckPeSections(h, bytes.size()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, PeHeaderFormatTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

TEST(PeHeadersTest, DirectoriesTheOptionalHeaderDoesNotHoldAreEmpty) {
  const struct {
    const char* name;
    std::uint32_t count;          // NumberOfRvaAndSizes
    std::uint16_t optional_size;  // SizeOfOptionalHeader
    bool import_held;             // directory 1
    bool relocation_held;         // directory 5
  } kCases[] = {
      {"all sixteen", 16, 0xF0, true, true},
      {"a count of two", 2, 0xF0, true, false},
      {"a count above sixteen", 0xFFFFFFFF, 0xF0, true, true},
      {"room for two", 16, 112 + 2 * 8, true, false},
      {"room for none", 16, 112, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = testing::SampleImage(true, kMachineAmd64, kBase).Build();
    std::memcpy(&bytes[kOptionalHeader + 108], &c.count, sizeof(c.count));
    std::memcpy(&bytes[kFileHeader + 16], &c.optional_size, sizeof(c.optional_size));
    PeHeaders h;
    ASSERT_EQ(ParsePeHeaders(bytes, &h), nullptr);
    EXPECT_EQ(h.directories[kPeDirectoryImport].rva != 0, c.import_held);
    EXPECT_EQ(h.directories[kPeDirectoryRelocation].rva != 0, c.relocation_held);
  }
}

TEST(PeSectionsTest, EachSectionFollowsTheOneBeforeAndFitsTheFileAndTheImage) {
  const struct {
    const char* name;
    std::vector<PeSection> sections;
    std::uint64_t data_size;
    std::string reason;  // "": accepted
  } kCases[] = {
      {"in order, one after the other",
       {{0x1000, 0x1000, 0x1000, 0}, {0x2000, 0x800, 0x2000, 0}},
       0x3000,
       ""},
      {"over the headers",
       {{0x800, 0x100, 0x800, 0}},
       0x3000,
       "sections overlap or are out of order"},
      {"overlapping",
       {{0x1000, 0x1000, 0x1000, 0}, {0x1800, 0x100, 0x2000, 0}},
       0x3000,
       "sections overlap or are out of order"},
      {"out of order",
       {{0x2000, 0x100, 0x1000, 0}, {0x1000, 0x100, 0x1100, 0}},
       0x3000,
       "sections overlap or are out of order"},
      {"data past the file",
       {{0x1000, 0x1000, 0x2800, 0}},
       0x3000,
       "section data beyond the end of the file"},
      {"past the image", {{0x4800, 0x1000, 0x1000, 0}}, 0x3000, "section outside the image"},
      {"without data, starting at the image's end", {{0x5000, 0, 0, 0}}, 0x1000, ""},
      {"without data, past the image's end",
       {{0x5001, 0, 0, 0}},
       0x1000,
       "section outside the image"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PeHeaders h;
    h.size_of_headers = kPage;
    h.size_of_image = kImageSize;
    h.sections = c.sections;
    const char* reason = CheckPeSections(h, c.data_size);
    EXPECT_EQ(reason == nullptr ? "" : std::string(reason), c.reason);
  }
}

TEST(PeImageTest, ReadsStayInsideTheBytes) {
  const std::vector<std::uint8_t> bytes = {'M', 'Z', 0, 'a', 'b'};
  std::uint16_t value = 0;
  EXPECT_TRUE(ReadAt(std::span<const std::uint8_t>(bytes), 3, &value));
  EXPECT_FALSE(ReadAt(std::span<const std::uint8_t>(bytes), 4, &value));
  EXPECT_FALSE(ReadAt(std::span<const std::uint8_t>(bytes), ~std::uint64_t{0}, &value));
  std::string_view text;
  EXPECT_TRUE(TextAt(bytes, 0, &text));
  EXPECT_EQ(text, "MZ");
  EXPECT_FALSE(TextAt(bytes, 3, &text));  // no terminator before the end
  EXPECT_TRUE(Fits(2, 3, 5));
  EXPECT_FALSE(Fits(2, 4, 5));
  EXPECT_FALSE(Fits(6, 0, 5));
  EXPECT_FALSE(Fits(1, ~std::uint64_t{0}, 5));  // no wrap-around
}

}  // namespace
}  // namespace corvane::ui
