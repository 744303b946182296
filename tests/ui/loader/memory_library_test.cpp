#include "ui/loader/memory_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/loader/loader_test_support.h"
#include "ui/loader/pe_image_builder.h"
#include "ui/loader/sample_image.h"

namespace corvane::ui {
namespace {

using testing::FreeAddress;
using testing::HostResolver;
using testing::kAddCode;
using testing::kCode;
using testing::kData;
using testing::kDiscardable;
using testing::kFileHeader;
using testing::kFill;
using testing::kImageSize;
using testing::kImports;
using testing::kMachineAmd64;
using testing::kMachineI386;
using testing::kOptionalHeader;
using testing::kPage;
using testing::kRdata;
using testing::kReadOnly;
using testing::kReadWrite;
using testing::kReloc;
using testing::kText;
using testing::kTrap;
using testing::OccupiedRange;
using testing::PeImageBuilder;
using testing::Permissions;
using testing::ReturnCode;

// A PE32 header has just 32 bits for the image base, and a probed address may lie above 4 GiB, so
// that format gets a fixed low base. The PE32+ probe may answer differently on each call: a test
// that compares against the base must keep one result and set it in the builder itself.
std::uint64_t PeBase(bool pe32_plus) { return pe32_plus ? FreeAddress(kImageSize) : 0x20000000; }

// The sample image at a free preferred base.
PeImageBuilder Sample(bool pe32_plus = true, std::uint16_t machine = kMachineAmd64) {
  return testing::SampleImage(pe32_plus, machine, PeBase(pe32_plus));
}

// Keeps the resolver alive as long as the library, since the library's module_handles point back
// at it.
struct Loaded {
  LoadedLibraryPtr library;
  std::string error;
  HostResolver host;
};

std::unique_ptr<Loaded> Load(const std::vector<std::uint8_t>& bytes,
                             const LoadOptions& options = {}) {
  // Allocated on the heap so that the host keeps its address when the result is returned; the
  // resolver and module_handles refer to that address.
  auto loaded = std::make_unique<Loaded>();
  loaded->library = LoadLibraryFromMemory(bytes, loaded->host.resolver(), options, &loaded->error);
  return loaded;
}

// Copies the bytes out, so the rva needs no alignment for T. Nothing is range-checked: rva +
// sizeof(T) must stay inside the image, on readable pages.
template <class T>
T At(const LoadedLibrary& library, std::uint32_t rva) {
  T value;
  std::memcpy(&value, library.base + rva, sizeof(T));
  return value;
}

// Patches the built file in place, in the host's byte order. The damage cases index the file with
// the same constants that serve as RVAs elsewhere, which works because the sample's file offsets
// equal its RVAs.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  std::memcpy(&b[at], &v, 2);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  std::memcpy(&b[at], &v, 4);
}

TEST(MemoryLibraryTest, MapsAtThePreferredBaseResolvesImportsAndFindsExports) {
  PeImageBuilder builder = Sample();
  // Sample() has already chosen a base of its own; this one replaces it so that the test knows
  // which address to expect.
  const std::uint64_t preferred = PeBase(true);
  builder.SetImageBase(preferred);
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;

  EXPECT_EQ(reinterpret_cast<std::uint64_t>(lib.base), preferred);
  EXPECT_EQ(0, std::memcmp(lib.base + kText, kAddCode.data(), kAddCode.size()));
  EXPECT_EQ(FindExport(lib, "Add"), lib.base + kText);
  EXPECT_EQ(FindExport(lib, "One"), lib.base + kText + 0x10);
  EXPECT_EQ(lib.headers, lib.base + testing::kNtHeaders);
  EXPECT_EQ(At<std::uint64_t>(lib, kOptionalHeader + 24), preferred);
  // A zero delta leaves the relocated pointer as it was.
  EXPECT_EQ(At<std::uint64_t>(lib, kData), kFill);
  // The library is asked for first, then its functions in table order. A name is recorded after
  // '!', an ordinal after '#'.
  EXPECT_EQ(loaded->host.asked,
            (std::vector<std::string>{"host.dll", "host.dll!HostAdd", "host.dll#7"}));
  ASSERT_EQ(lib.module_handles.size(), 1u);
  EXPECT_EQ(lib.module_handles[0], &loaded->host);
  // The address table holds what the resolver supplied, in order.
  const std::uint32_t iat = kImports + 40 + 3 * 8;
  // The offset of the address table comes from what precedes it: two 20-byte descriptors, the
  // second being the terminator, make 40 bytes, and the lookup table takes three 8-byte entries,
  // two imports and a zero.
  EXPECT_EQ(At<std::uint64_t>(lib, iat), reinterpret_cast<std::uint64_t>(&testing::HostAdd));
  EXPECT_EQ(At<std::uint64_t>(lib, iat + 8), reinterpret_cast<std::uint64_t>(&testing::HostScale));
  EXPECT_TRUE(lib.runnable);
  EXPECT_FALSE(lib.initialised);  // no entry point
}

TEST(MemoryLibraryTest, CallExportPassesOnlyPresentArgumentsInOrder) {
  const auto loaded = Load(Sample().Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;
  void* add = FindExport(lib, "Add");
  std::int32_t result = 0;
  const CallArgument both[] = {{2, true}, {40, true}};
  ASSERT_TRUE(CallExport(lib, add, both, &result));
  EXPECT_EQ(result, 42);
  // The absent values must be dropped, not passed as zero: what remains is -3 and 45, which add up
  // to 42. Passing the first two slots as they stand would give 2.
  const CallArgument gaps[] = {{5, false}, {-3, true}, {9, false}, {45, true}, {100, false}};
  ASSERT_TRUE(CallExport(lib, add, gaps, &result));
  EXPECT_EQ(result, 42);

  // A marker that the refused calls below must leave alone; it is checked once after all of them.
  result = -1;
  // One present argument more than the fifteen that a call can carry.
  std::vector<CallArgument> sixteen(16, {1, true});
  EXPECT_FALSE(CallExport(lib, add, sixteen, &result));
  EXPECT_FALSE(CallExport(lib, lib.base + kRdata, both, &result));  // not code
  // The first address past the image, so an inclusive bounds check would let it through.
  EXPECT_FALSE(CallExport(lib, lib.base + kImageSize, both, &result));
  EXPECT_FALSE(CallExport(lib, nullptr, both, &result));
  EXPECT_EQ(result, -1);
}

class RelocationTest : public ::testing::TestWithParam<bool> {};

TEST_P(RelocationTest, TakenPreferredBaseMapsElsewhereAndRelocates) {
  const bool pe32_plus = GetParam();
  PeImageBuilder builder = Sample(pe32_plus);
  const std::uint64_t preferred = PeBase(pe32_plus);
  builder.SetImageBase(preferred);
  // Stores an absolute pointer to kRdata as a linker would, valid for the preferred base alone, so
  // the loader has to adjust it after moving the image.
  builder.Put<std::uint64_t>(kData, preferred + kRdata);
  // One held page is enough, because the image needs its whole range from that address on. The
  // object lives to the end of the test, so the base stays taken during the load.
  OccupiedRange taken(preferred, kPage);
  ASSERT_TRUE(taken.held());
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;
  const auto base = reinterpret_cast<std::uint64_t>(lib.base);
  ASSERT_NE(base, preferred);
  if (pe32_plus) {
    EXPECT_EQ(At<std::uint64_t>(lib, kData), base + kRdata);
  } else {
    // PE32 relocations patch four bytes, so the expected pointer is cut to 32 bits even if the
    // image landed above 4 GiB. The upper half must still hold what Put wrote: the preferred base
    // is 0x20000000, so that is zero.
    EXPECT_EQ(At<std::uint32_t>(lib, kData), static_cast<std::uint32_t>(base + kRdata));
    EXPECT_EQ(At<std::uint32_t>(lib, kData + 4), static_cast<std::uint32_t>(preferred >> 32));
  }
  // The neighbouring value has no relocation entry and shows that the fix did not spill over.
  EXPECT_EQ(At<std::uint64_t>(lib, kData + 8), kFill);
}

INSTANTIATE_TEST_SUITE_P(Formats, RelocationTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// Loads `builder` with its preferred base taken, so that relocation runs; *preferred (when
// given) receives that base.
std::unique_ptr<Loaded> LoadMoved(PeImageBuilder& builder, bool pe32_plus = true,
                                  std::uint64_t* preferred = nullptr) {
  const std::uint64_t base = PeBase(pe32_plus);
  if (preferred != nullptr) *preferred = base;
  builder.SetImageBase(base);
  // Held until this function returns, which is after the load has finished; the caller gets a
  // moved library and the old base is free again.
  OccupiedRange taken(base, kPage);
  EXPECT_TRUE(taken.held());
  return Load(builder.Build());
}

// A block size of zero is refused once relocation runs, as the RelocationBlockOfZeroBytes case
// shows. Loading here therefore proves that an image at its preferred base skips the table
// altogether.
TEST(MemoryLibraryTest, ZeroDeltaNeverWalksTheRelocations) {
  PeImageBuilder builder = Sample();
  builder.Put<std::uint32_t>(kReloc + 4, 0);  // a block that could not be walked
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_EQ(At<std::uint64_t>(*loaded->library, kData), kFill);
}

class ShortBlockTest : public ::testing::TestWithParam<std::uint32_t> {};

// A block starts with an 8-byte header followed by 2-byte entries, so both sizes give (size - 8) /
// 2 = 0 entries. Rounding up, or always reading one entry, would take bytes of the next block for
// a relocation.
TEST_P(ShortBlockTest, BlockOfEightOrNineBytesHasNoEntries) {
  const std::uint32_t short_size = GetParam();
  PeImageBuilder builder = Sample();
  // The next block starts right after the short one, at page kData + 0xA0: read as an entry of
  // the short block, its first byte would make a DIR64 entry for kData + 0.
  constexpr std::uint32_t kPageOfNext = kData + 0xA0;
  builder.Put<std::uint64_t>(kPageOfNext, kFill);
  // Clears the sample's own block first. For size 9 the spare byte at kReloc + 8 is then 0 and the
  // following byte is 0xA0, which read together as an entry give 0xA000: type 10 at offset 0, a
  // change to kData that the test would notice.
  builder.PutBytes(kReloc, std::vector<std::uint8_t>(64, 0));
  builder.Put<std::uint32_t>(kReloc, kData);
  builder.Put<std::uint32_t>(kReloc + 4, short_size);
  // With size 9 the second block starts at an odd address, so its header and entry have to be read
  // without assuming alignment.
  const std::uint32_t next = kReloc + short_size;
  builder.Put<std::uint32_t>(next, kPageOfNext);
  // Ten bytes are the header plus a single entry; 0xA000 is type 10 with offset 0, so its target
  // is kPageOfNext itself.
  builder.Put<std::uint32_t>(next + 4, 10);
  builder.Put<std::uint16_t>(next + 8, 0xA000);
  // Directory 5 is the base relocation table. Its size has to cover both blocks, 18 or 19 bytes,
  // or the second one would never be reached.
  builder.SetDirectory(5, kReloc, short_size + 10);
  std::uint64_t preferred = 0;
  const auto loaded = LoadMoved(builder, true, &preferred);
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;
  EXPECT_EQ(At<std::uint64_t>(lib, kData), kFill);
  // The second block must still be applied: skipping the short one may not end the walk.
  EXPECT_EQ(At<std::uint64_t>(lib, kPageOfNext),
            kFill + (reinterpret_cast<std::uint64_t>(lib.base) - preferred));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortBlockTest, ::testing::Values(8u, 9u));

// One relocation type in one format, with whether it should change the value at kData.
struct TypeCase {
  const char* name;
  bool pe32_plus;
  std::uint16_t type;
  bool applied;
};

class RelocationTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(RelocationTypeTest, OnlyTheFormatsOwnTypeIsApplied) {
  const TypeCase& c = GetParam();
  PeImageBuilder builder = Sample(c.pe32_plus);
  // The type sits in the top four bits of an entry and the page offset in the lower twelve: type 3
  // becomes 0x3000, type 10 becomes 0xA000, both at offset 0. This overwrites the first entry,
  // just behind the 8-byte block header.
  builder.Put<std::uint16_t>(kReloc + 8, static_cast<std::uint16_t>(c.type << 12));
  const auto loaded = LoadMoved(builder, c.pe32_plus);
  ASSERT_TRUE(loaded->library) << loaded->error;
  // A type foreign to the format is passed over without failing the load, hence the library is
  // asserted first. Comparing all eight bytes also notices a PE32 fix, which touches four of them.
  EXPECT_EQ(At<std::uint64_t>(*loaded->library, kData) != kFill, c.applied);
}

INSTANTIATE_TEST_SUITE_P(Types, RelocationTypeTest,
                         ::testing::Values(TypeCase{"HighLowInPe32", false, 3, true},
                                           TypeCase{"Dir64InPe32", false, 10, false},
                                           TypeCase{"Dir64InPe32Plus", true, 10, true},
                                           TypeCase{"HighLowInPe32Plus", true, 3, false},
                                           TypeCase{"AbsoluteInPe32Plus", true, 0, false},
                                           TypeCase{"HighInPe32Plus", true, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `damage` edits the finished file bytes, and `reason` is a part of the expected error text, not
// the whole of it.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  const char* reason;
  bool moved = false;  // load with the preferred base taken, so relocation runs
};

class DamagedImageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImageTest, IsRefusedForItsReason) {
  const DamageCase& c = GetParam();
  std::vector<std::uint8_t> bytes = Sample().Build();
  std::uint64_t preferred = 0;
  // Read before the damage is done, because a case may empty the file or cut it short. The field
  // is eight bytes wide, as Sample() builds PE32+ by default.
  std::memcpy(&preferred, &bytes[kOptionalHeader + 24], sizeof(preferred));
  c.damage(bytes);
  // Optional, so that the base is taken just for the cases that need relocation, yet stays taken
  // until the test ends.
  std::optional<OccupiedRange> taken;
  if (c.moved) taken.emplace(preferred, kPage);
  const auto loaded = Load(bytes);
  EXPECT_FALSE(loaded->library);
  EXPECT_NE(loaded->error.find(c.reason), std::string::npos) << loaded->error;
}

// A PE32+ optional header has 112 bytes before its directories, then sixteen directories of 8
// bytes: 112 + 128 = 0xF0, where the section table begins. Each section header takes 40 bytes.
constexpr std::size_t kSections = kOptionalHeader + 0xF0;
constexpr std::size_t kDirectories = kOptionalHeader + 112;

// Many values sit right at a limit. LfanewPastTheEnd leaves two bytes for the four-byte signature,
// and LfanewHuge plus 4 wraps to 2 in 32-bit arithmetic, so a sum computed in that width would
// pass. Seven bytes are one short of a relocation block header, and a relocation of eight bytes at
// kImageSize - 4 would end four past the image. Cases that end in `true` load with the base taken,
// since the relocation table is not looked at otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImageTest,
    ::testing::Values(
        DamageCase{"NoMz", [](auto& b) { b[0] = 'X'; }, "no MZ signature"},
        DamageCase{"Empty", [](auto& b) { b.clear(); }, "no MZ signature"},
        DamageCase{"NoPe", [](auto& b) { b[testing::kNtHeaders + 1] = 'X'; }, "no PE signature"},
        DamageCase{"LfanewPastTheEnd", [](auto& b) { Put32(b, 0x3C, b.size() - 2); },
                   "no PE signature"},
        DamageCase{"LfanewHuge", [](auto& b) { Put32(b, 0x3C, 0xFFFFFFFE); }, "no PE signature"},
        DamageCase{"UnknownMagic", [](auto& b) { Put16(b, kOptionalHeader, 0x107); },
                   "unknown optional header magic"},
        DamageCase{"OptionalHeaderTooShort", [](auto& b) { Put16(b, kFileHeader + 16, 0x60); },
                   "truncated optional header"},
        DamageCase{"OptionalHeaderPastTheEnd",
                   [](auto& b) {
                     // The header claims 0xFFFF bytes while the file holds 0x1000, so the size
                     // must be checked against the file before the fields are read.
                     Put16(b, kFileHeader + 16, 0xFFFF);
                     b.resize(0x1000);
                   },
                   "truncated optional header"},
        DamageCase{"SectionTablePastHeaders", [](auto& b) { Put16(b, kFileHeader + 2, 200); },
                   "section table or headers"},
        DamageCase{"HeadersLargerThanImage",
                   [](auto& b) { Put32(b, kOptionalHeader + 60, kImageSize + kPage); },
                   "section table or headers"},
        DamageCase{"ZeroImageSize", [](auto& b) { Put32(b, kOptionalHeader + 56, 0); },
                   "section table or headers"},
        DamageCase{"EntryPointOutside", [](auto& b) { Put32(b, kOptionalHeader + 16, kImageSize); },
                   "entry point outside"},
        DamageCase{"SectionDataPastTheFile", [](auto& b) { Put32(b, kSections + 20, kImageSize); },
                   "section data beyond"},
        DamageCase{"SectionOutsideImage",
                   [](auto& b) { Put32(b, kSections + 12, kImageSize - 16); },
                   "section outside the image"},
        DamageCase{"SectionOverHeaders", [](auto& b) { Put32(b, kSections + 12, 0x800); },
                   "sections overlap or are out of order"},
        DamageCase{"SectionsOverlap", [](auto& b) { Put32(b, kSections + 40 + 12, kText + 0x800); },
                   "sections overlap or are out of order"},
        DamageCase{"EmptySectionOutsideImage",
                   [](auto& b) {
                     // A section without file data copies nothing, but its address still has to be
                     // checked.
                     Put32(b, kSections + 16, 0);
                     Put32(b, kSections + 12, kImageSize + 1);
                   },
                   "section outside the image"},
        DamageCase{"ImportLibraryNameOutside", [](auto& b) { Put32(b, kImports + 12, kImageSize); },
                   "import library name outside"},
        DamageCase{"ImportLibraryNameUnterminated",
                   [](auto& b) {
                     // The name starts inside the image and fills its last four bytes without a
                     // terminator, so the search for the end must stop at the image's limit.
                     Put32(b, kImports + 12, kImageSize - 4);
                     Put32(b, kImageSize - 4, 0x41414141);
                   },
                   "import library name outside"},
        DamageCase{"ImportThunksPastTheImage",
                   [](auto& b) { Put32(b, kImports + 0, kImageSize - 4); },
                   "import thunks run past"},
        DamageCase{"ImportNameOutside", [](auto& b) { Put32(b, kImports + 40, 0x7FFFFFF0); },
                   "import name outside"},
        DamageCase{"RelocationBlockOfZeroBytes", [](auto& b) { Put32(b, kReloc + 4, 0); },
                   "malformed relocation block", true},
        DamageCase{"RelocationBlockOfSevenBytes", [](auto& b) { Put32(b, kReloc + 4, 7); },
                   "malformed relocation block", true},
        DamageCase{"RelocationBlockPastTheDirectory", [](auto& b) { Put32(b, kReloc + 4, 14); },
                   "malformed relocation block", true},
        DamageCase{"RelocationTargetOutside", [](auto& b) { Put32(b, kReloc, kImageSize - 4); },
                   "relocation outside the image", true},
        DamageCase{"RelocationDirectoryOutside",
                   [](auto& b) { Put32(b, kDirectories + 5 * 8, kImageSize - 4); },
                   "relocation directory outside", true},
        DamageCase{"RelocationsStrippedButMoved",
                   [](auto& b) { Put16(b, kFileHeader + 18, 0x2023); }, "has no relocations",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryLibraryTest, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> full = Sample().Build();
  // Every cut inside the headers and near each section's start, and every 61st byte elsewhere.
  for (std::size_t size = 0; size < full.size();
       size += (size % kPage < 0x40 || size < kPage) ? 1 : 61) {
    // An exact-size copy, so that a read past its end is caught by the address sanitizer.
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + size);
    // Each shortened file must be refused, including one that has complete headers but lacks part
    // of a section's data.
    const auto loaded = Load(cut);
    ASSERT_FALSE(loaded->library) << size;
  }
  // The uncut file loads, which shows that the refusals above came from the cut and not from the
  // sample.
  EXPECT_TRUE(Load(full)->library);
}

TEST(MemoryLibraryTest, ImageLargerThanTheLimitIsRefused) {
  LoadOptions options;
  // One byte below what the sample needs, so the size limit alone decides.
  options.max_image_size = kImageSize - 1;
  const auto loaded = Load(Sample().Build(), options);
  EXPECT_FALSE(loaded->library);
  EXPECT_EQ(loaded->error, "image too large");
}

class OrdinalImportTest : public ::testing::TestWithParam<bool> {};

TEST_P(OrdinalImportTest, ThunkWithTheFlagIsResolvedByItsLow16Bits) {
  const bool pe32_plus = GetParam();
  PeImageBuilder builder = Sample(pe32_plus, pe32_plus ? kMachineAmd64 : kMachineI386);
  // Thunks are as wide as the format's pointers. The lookup table follows 40 bytes of descriptors
  // and its first entry is HostAdd, so one width further is the second import.
  const std::uint32_t width = pe32_plus ? 8 : 4;
  // Bits 16..30 are set too; read as a name they would point at the text "HostAdd".
  const std::uint32_t lookup = kImports + 40 + width;
  if (pe32_plus) {
    builder.Put<std::uint64_t>(lookup, (std::uint64_t{1} << 63) | 0x00010007);
  } else {
    builder.Put<std::uint32_t>(lookup, 0x80010007u);
  }
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  // Ordinal 7 shows that the extra bit was masked off; without the mask 0x10007 would be asked for
  // as 65543.
  EXPECT_EQ(loaded->host.asked,
            (std::vector<std::string>{"host.dll", "host.dll!HostAdd", "host.dll#7"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, OrdinalImportTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// `error` is the complete message here, since it must name the library and the function that could
// not be supplied.
struct ImportCase {
  const char* name;
  const char* library;
  std::vector<PeImageBuilder::Import> imports;
  const char* error;
};

class UnsuppliedImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(UnsuppliedImportTest, RefusesTheLoadAndFreesWhatWasMapped) {
  const ImportCase& c = GetParam();
  PeImageBuilder builder = Sample();
  // Wipes the sample's import tables, so that no descriptor or thunk of the old set is left behind
  // the new, possibly shorter one.
  builder.PutBytes(kImports, std::vector<std::uint8_t>(0x200, 0));
  builder.AddImports(kImports, c.library, c.imports);
  const auto loaded = Load(builder.Build());
  EXPECT_FALSE(loaded->library);
  EXPECT_EQ(loaded->error, c.error);
}

// A library without functions must still be supplied, and a known first import does not hide a
// missing second one. An empty name with a number stands for an import by ordinal.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsuppliedImportTest,
    ::testing::Values(
        ImportCase{
            "UnknownLibrary", "nope.dll", {{"HostAdd"}}, "import library not supplied: nope.dll"},
        ImportCase{"UnknownLibraryWithoutFunctions",
                   "nope.dll",
                   {},
                   "import library not supplied: nope.dll"},
        ImportCase{"UnknownName",
                   "host.dll",
                   {{"HostAdd"}, {"Missing"}},
                   "import not supplied: host.dll!Missing"},
        ImportCase{"UnknownOrdinal", "host.dll", {{"", 8}}, "import not supplied: host.dll#8"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a resolver the first library counts as not supplied, with the same message as for an
// unknown one.
TEST(MemoryLibraryTest, MissingResolverRefusesImageWithImports) {
  std::string error;
  EXPECT_FALSE(LoadLibraryFromMemory(Sample().Build(), nullptr, {}, &error));
  EXPECT_EQ(error, "import library not supplied: host.dll");
}

// The rva is signed and wider than a real one, which leaves -1 free to mark a name that must not
// be found.
struct ExportCase {
  const char* name;
  const char* lookup;
  std::int64_t rva;  // -1: not found
};

class ExportNameTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportNameTest, MatchesExactNamesOnly) {
  const auto loaded = Load(Sample().Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;
  const ExportCase& c = GetParam();
  EXPECT_EQ(FindExport(lib, c.lookup), c.rva < 0 ? nullptr : lib.base + c.rva);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    ::testing::Values(ExportCase{"Exact", "Add", kText}, ExportCase{"Second", "One", kText + 0x10},
                      ExportCase{"OtherCase", "add", -1}, ExportCase{"Prefix", "Ad", -1},
                      ExportCase{"Longer", "AddX", -1}, ExportCase{"Empty", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The explicit length of 7 keeps the zero and what follows in the view. A comparison that stops at
// the zero would see "Add" and wrongly match.
TEST(MemoryLibraryTest, EmbeddedZeroNeverMatchesAShorterName) {
  const auto loaded = Load(Sample().Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_EQ(FindExport(*loaded->library, std::string_view("Add\0One", 7)), nullptr);
}

// A name leads to a function through an index, and with two functions the valid indexes are 0 and
// 1. The bad entry spoils the lookup of that name alone: the image loads and "One" is still found.
TEST(MemoryLibraryTest, ExportIndexMustBeBelowNumberOfFunctions) {
  PeImageBuilder builder = Sample();
  // "Add" gets index 2 (= NumberOfFunctions), "One" index 1 (the last valid one).
  builder.AddExports(kRdata, {{"Add", kText}, {"One", kText + 0x10}}, {{0, 2}, {1, 1}});
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_EQ(FindExport(*loaded->library, "Add"), nullptr);
  EXPECT_EQ(FindExport(*loaded->library, "One"), loaded->library->base + kText + 0x10);
}

// One 32-bit field of the export directory and the value that replaces it.
struct BrokenExportCase {
  const char* name;
  std::uint32_t offset;  // inside the export directory
  std::uint32_t value;
};

class BrokenExportTableTest : public ::testing::TestWithParam<BrokenExportCase> {};

// The image still loads, so the lookup itself must cope with the damaged table and return null.
TEST_P(BrokenExportTableTest, FindsNothingAndReadsNothingOutside) {
  const BrokenExportCase& c = GetParam();
  PeImageBuilder builder = Sample();
  builder.Put<std::uint32_t>(kRdata + c.offset, c.value);
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_EQ(FindExport(*loaded->library, "Add"), nullptr);
}

// 0x40000000 names of four bytes each make 2^32, which wraps to 0 in 32-bit arithmetic and would
// slip past a check done in that width. At kImageSize - 2 a four-byte entry lies half outside.
// kReloc is inside the image, but its pages are no longer accessible after loading, so a range
// check alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrokenExportTableTest,
    ::testing::Values(BrokenExportCase{"NoFunctions", 20, 0}, BrokenExportCase{"NoNames", 24, 0},
                      BrokenExportCase{"NameCountPastTheImage", 24, 0x40000000},
                      BrokenExportCase{"NamesOutside", 32, kImageSize - 2},
                      BrokenExportCase{"OrdinalsOutside", 36, 0xFFFFFFFF},
                      BrokenExportCase{"FunctionsOutside", 28, kImageSize},
                      BrokenExportCase{"NamesInDiscardedPages", 32, kReloc}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole directory lies in .reloc, whose pages lose all access once loading is done; the lookup
// must return null instead of touching them.
TEST(MemoryLibraryTest, ExportDirectoryInADiscardedSectionFindsNothing) {
  PeImageBuilder builder = Sample();
  builder.AddExports(kReloc + 0x100, {{"Add", kText}});
  const auto loaded = Load(builder.Build());
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_EQ(FindExport(*loaded->library, "Add"), nullptr);
}

// The expected texts have the form of /proc/self/maps, where the final p marks a private mapping.
struct ProtectionCase {
  const char* name;
  bool pe32_plus;
  std::uint16_t machine;
  bool allow_execution;
  const char* text;  // permissions of .text, .rdata, .data, .reloc
  const char* rdata;
  const char* data;
  const char* reloc;
};

class ProtectionTest : public ::testing::TestWithParam<ProtectionCase> {};

TEST_P(ProtectionTest, SectionsGetTheirOwnProtection) {
  const ProtectionCase& c = GetParam();
  LoadOptions options;
  options.allow_execution = c.allow_execution;
  const auto loaded = Load(Sample(c.pe32_plus, c.machine).Build(), options);
  ASSERT_TRUE(loaded->library) << loaded->error;
  const std::uint8_t* base = loaded->library->base;
  EXPECT_EQ(Permissions(base), "rw-p");  // headers
  EXPECT_EQ(Permissions(base + kText), c.text);
  EXPECT_EQ(Permissions(base + kRdata), c.rdata);
  EXPECT_EQ(Permissions(base + kData), c.data);
  EXPECT_EQ(Permissions(base + kReloc), c.reloc);
}

// Code becomes executable just when execution is allowed and the image fits the host: ForeignImage
// allows it and still gets "r--p". The .reloc section ends up with no access in each case.
INSTANTIATE_TEST_SUITE_P(Cases, ProtectionTest,
                         ::testing::Values(ProtectionCase{"HostImage", true, kMachineAmd64, true,
                                                          "r-xp", "r--p", "rw-p", "---p"},
                                           ProtectionCase{"MappingOnly", true, kMachineAmd64, false,
                                                          "r--p", "r--p", "rw-p", "---p"},
                                           ProtectionCase{"ForeignImage", false, kMachineI386, true,
                                                          "r--p", "r--p", "rw-p", "---p"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An image whose entry point returns `value` (or traps when `value` is absent).
std::vector<std::uint8_t> WithEntryPoint(PeImageBuilder builder,
                                         const std::vector<std::uint8_t>& code) {
  // Placed past the starts of Add at kText and One at kText + 0x10. The builder came in by value,
  // so the caller's copy stays as it was.
  builder.PutBytes(kText + 0x40, code);
  builder.SetEntryPoint(kText + 0x40);
  return builder.Build();
}

TEST(MemoryLibraryTest, EntryPointThatAcceptsInitialisesTheLibrary) {
  const auto loaded = Load(WithEntryPoint(Sample(), ReturnCode(1)));
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_TRUE(loaded->library->initialised);
}

// A failed load returns no library to ask for its address, so the base is fixed beforehand and
// probed afterwards.
TEST(MemoryLibraryTest, EntryPointThatRefusesUnmapsEverything) {
  PeImageBuilder builder = Sample();
  const std::uint64_t preferred = PeBase(true);
  builder.SetImageBase(preferred);
  const auto loaded = Load(WithEntryPoint(builder, ReturnCode(0)));
  EXPECT_FALSE(loaded->library);
  EXPECT_EQ(loaded->error, "entry point refused to attach");
  EXPECT_FALSE(testing::IsMapped(reinterpret_cast<void*>(preferred)));
}

// kRdata lies inside the image and so passes the range check that EntryPointOutside trips; it is
// refused because its pages are not executable.
TEST(MemoryLibraryTest, EntryPointOutsideCodeIsNeverCalled) {
  PeImageBuilder builder = Sample();
  builder.SetEntryPoint(kRdata);
  const auto loaded = Load(builder.Build());
  EXPECT_FALSE(loaded->library);
  EXPECT_EQ(loaded->error, "entry point is not in executable pages");
}

// A foreign image is no error: it maps and its exports can be found, but the entry code, which
// would trap, is skipped and calls are refused without touching the result.
TEST(MemoryLibraryTest, ForeignMachineIsMappedAndFoundButNeverRun) {
  const auto loaded = Load(WithEntryPoint(Sample(false, kMachineI386), kTrap));
  ASSERT_TRUE(loaded->library) << loaded->error;
  const LoadedLibrary& lib = *loaded->library;
  EXPECT_FALSE(lib.runnable);
  EXPECT_FALSE(lib.initialised);
  void* add = FindExport(lib, "Add");
  EXPECT_EQ(add, lib.base + kText);
  std::int32_t result = -1;
  const CallArgument arguments[] = {{1, true}};
  EXPECT_FALSE(CallExport(lib, add, arguments, &result));
  EXPECT_EQ(result, -1);
}

TEST(MemoryLibraryTest, MappingOnlyRunsNothing) {
  // Two separate switches: the first keeps the trapping entry point from running during the load,
  // the second leaves the code pages non-executable, so that CallExport refuses as well.
  LoadOptions options;
  options.run_entry_point = false;
  options.allow_execution = false;
  const auto loaded = Load(WithEntryPoint(Sample(), kTrap), options);
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_FALSE(loaded->library->initialised);
  const CallArgument arguments[] = {{1, true}, {2, true}};
  EXPECT_FALSE(
      CallExport(*loaded->library, FindExport(*loaded->library, "Add"), arguments, nullptr));
}

TEST(MemoryLibraryTest, SkippedEntryPointIsNotCalledOnFreeEither) {
  LoadOptions options;
  // Execution stays allowed here, so nothing but the skipped attach keeps the entry point from
  // being called on free.
  options.run_entry_point = false;
  auto loaded = Load(WithEntryPoint(Sample(), kTrap), options);
  ASSERT_TRUE(loaded->library) << loaded->error;
  EXPECT_FALSE(loaded->library->initialised);
  loaded->library.reset();  // would trap if the entry point ran with DLL_PROCESS_DETACH
}

}  // namespace
}  // namespace corvane::ui
