// The loader over DLLs built by the mingw-w64 cross compiler from sample_dll.c and
// refusing_dll.c: real code called with the Windows x64 convention, imports our resolver
// supplies (one by ordinal), relocation when the preferred base is taken, and entry points.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/loader/engine_image_skin.h"
#include "ui/loader/loader_test_support.h"
#include "ui/loader/memory_library.h"

namespace corvane::ui {
namespace {

using testing::HostResolver;
using testing::Notice;
using testing::Notices;

constexpr std::uintptr_t kSampleBase = 0x3a000000;  // --image-base of sample.dll
constexpr std::uintptr_t kRefusingBase = 0x3b000000;

std::vector<std::uint8_t> ReadDll(const char* name) {
  std::ifstream file(std::string(CORVANE_TEST_DLL_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class MingwDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Notices().clear();
    sample_ = ReadDll("sample.dll");
    ASSERT_FALSE(sample_.empty());
  }
  LoadedLibraryPtr Load(const std::vector<std::uint8_t>& bytes) {
    return LoadLibraryFromMemory(bytes, host_.resolver(), {}, &error_);
  }
  std::int32_t Call(const LoadedLibrary& library, const char* name,
                    std::vector<CallArgument> arguments) {
    void* function = FindExport(library, name);
    EXPECT_NE(function, nullptr) << name;
    std::int32_t result = -1;
    EXPECT_TRUE(CallExport(library, function, arguments, &result)) << name;
    return result;
  }

  std::vector<std::uint8_t> sample_;
  HostResolver host_;
  std::string error_;
};

TEST_F(MingwDllTest, ExportGetsAllFifteenArgumentsInOrder) {
  const LoadedLibraryPtr library = Load(sample_);
  ASSERT_TRUE(library) << error_;
  std::vector<CallArgument> arguments;
  std::int32_t expected = 0;
  for (int i = 1; i <= 15; ++i) {
    arguments.push_back({100 + i, true});
    expected += i * (100 + i);
  }
  EXPECT_EQ(Call(*library, "Weighted", arguments), expected);
  // Absent arguments are left out: the callee sees the present ones, in order.
  for (int i = 0; i < 15; i += 3) arguments.insert(arguments.begin() + i, {-1000, false});
  EXPECT_EQ(Call(*library, "Weighted", arguments), expected);
}

TEST_F(MingwDllTest, ImportsByNameAndOrdinalReachTheResolversFunctions) {
  const LoadedLibraryPtr library = Load(sample_);
  ASSERT_TRUE(library) << error_;
  EXPECT_EQ(Call(*library, "AddThroughHost", {{2, true}, {3, true}}), 203);
  EXPECT_EQ(Call(*library, "ScaleThroughHost", {{6, true}}), 42);
  EXPECT_EQ(host_.asked, (std::vector<std::string>{"host.dll", "host.dll!HostAdd",
                                                   "host.dll!HostNotify", "host.dll#7"}));
}

class MingwRelocationTest : public MingwDllTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MingwRelocationTest, PointerIsRightWhereverTheImageLands) {
  const bool taken = GetParam();
  std::optional<testing::OccupiedRange> occupied;
  if (taken) {
    occupied.emplace(kSampleBase, 0x1000);
    ASSERT_TRUE(occupied->held());
  }
  const LoadedLibraryPtr library = Load(sample_);
  ASSERT_TRUE(library) << error_;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(library->base) == kSampleBase, !taken);
  EXPECT_EQ(Call(*library, "ReadThroughPointer", {}), 42);
}

INSTANTIATE_TEST_SUITE_P(PreferredBase, MingwRelocationTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Taken" : "Free"; });

TEST_F(MingwDllTest, EntryPointSeesAttachOnLoadAndDetachOnFree) {
  LoadedLibraryPtr library = Load(sample_);
  ASSERT_TRUE(library) << error_;
  EXPECT_TRUE(library->initialised);
  const auto base = reinterpret_cast<std::uintptr_t>(library->base);
  EXPECT_EQ(Notices(), (std::vector<Notice>{{base, 1}}));
  library.reset();
  EXPECT_EQ(Notices(), (std::vector<Notice>{{base, 1}, {base, 0}}));
  EXPECT_FALSE(testing::IsMapped(reinterpret_cast<void*>(base)));
}

TEST_F(MingwDllTest, RefusingEntryPointLeavesNothingMapped) {
  const LoadedLibraryPtr library = Load(ReadDll("refusing.dll"));
  EXPECT_FALSE(library);
  EXPECT_EQ(error_, "entry point refused to attach");
  // Attached once, never detached, and the mapping is gone.
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0].reason, 1u);
  EXPECT_EQ(Notices()[0].base, kRefusingBase);
  EXPECT_FALSE(testing::IsMapped(reinterpret_cast<void*>(kRefusingBase)));
}

TEST_F(MingwDllTest, EngineImageSkinCallsTheImagesFunctions) {
  LoadedLibraryPtr library = Load(sample_);
  ASSERT_TRUE(library) << error_;
  EngineImageSkin skin(std::move(library));
  void* add = skin.FindFunction("AddThroughHost");
  ASSERT_NE(add, nullptr);
  const std::int64_t arguments[] = {4, 2};
  EXPECT_EQ(skin.Call(add, arguments), 402);
  EXPECT_EQ(skin.FindFunction("SkinH_AttachRes"), nullptr);
}

}  // namespace
}  // namespace corvane::ui
