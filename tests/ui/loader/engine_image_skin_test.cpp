#include "ui/loader/engine_image_skin.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/loader/pe_image_builder.h"

namespace corvane::ui {
namespace {

using testing::PeImageBuilder;

// x86-64: mov eax, ecx; sub eax, edx; ret. The first Windows x64 argument minus the second.
const std::vector<std::uint8_t> kSubtractCode = {0x89, 0xC8, 0x29, 0xD0, 0xC3};

// Both callers get the same code bytes and export; only the format and machine label differ. No
// resolver is passed because the image imports nothing. The skin takes over ownership of the
// library.
EngineImageSkin SkinOver(bool pe32_plus, std::uint16_t machine) {
  PeImageBuilder builder(pe32_plus, machine);
  builder.SetImageBase(0);  // anywhere
  const std::uint32_t text = builder.AddSection(".text", testing::kCode);
  const std::uint32_t rdata = builder.AddSection(".rdata", testing::kReadOnly);
  builder.PutBytes(text, kSubtractCode);
  builder.AddExports(rdata, {{"SkinH_AdjustHSV", text}});
  LoadedLibraryPtr library = LoadLibraryFromMemory(builder.Build(), nullptr);
  EXPECT_TRUE(library);
  return EngineImageSkin(std::move(library));
}

TEST(EngineImageSkinTest, CallsAnExportOfAnImageForThisMachine) {
  EngineImageSkin skin = SkinOver(true, testing::kMachineAmd64);
  void* adjust = skin.FindFunction("SkinH_AdjustHSV");
  ASSERT_NE(adjust, nullptr);
  const std::int64_t arguments[] = {5, 12};
  // 5 - 12 leaves 0xFFFFFFF9 in the 32-bit register; without sign extension it would read as
  // 4294967289.
  EXPECT_EQ(skin.Call(adjust, arguments), -7);  // a 32-bit result, sign-extended
  EXPECT_EQ(skin.FindFunction("SkinH_DetachEx"), nullptr);
  EXPECT_EQ(skin.FindFunction(nullptr), nullptr);
  const std::vector<std::int64_t> sixteen(16, 1);
  EXPECT_EQ(skin.Call(adjust, sixteen), 0);
}

TEST(EngineImageSkinTest, FindsButNeverCallsAnImageForAnotherMachine) {
  EngineImageSkin skin = SkinOver(false, testing::kMachineI386);
  void* adjust = skin.FindFunction("SkinH_AdjustHSV");
  ASSERT_NE(adjust, nullptr);
  const std::int64_t arguments[] = {5, 12};
  // The routine would give -7, so 0 shows that it was not run.
  EXPECT_EQ(skin.Call(adjust, arguments), 0);
}

TEST(EngineImageSkinTest, TheProgramsMapperTakesOnlyImagesThatImportNothing) {
  // The builder produces uint8_t and the mapper takes std::byte, so the image is copied into a new
  // vector.
  const auto as_bytes = [](const std::vector<std::uint8_t>& image) {
    return std::vector<std::byte>(reinterpret_cast<const std::byte*>(image.data()),
                                  reinterpret_cast<const std::byte*>(image.data()) + image.size());
  };
  PeImageBuilder plain(true, testing::kMachineAmd64);
  plain.SetImageBase(0);
  const std::uint32_t text = plain.AddSection(".text", testing::kCode);
  const std::uint32_t rdata = plain.AddSection(".rdata", testing::kReadOnly);
  plain.PutBytes(text, kSubtractCode);
  plain.AddExports(rdata, {{"SkinH_AdjustHSV", text}});
  const std::unique_ptr<SkinEngine> engine = MapSkinEngineImage(as_bytes(plain.Build()));
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(engine->FindFunction("SkinH_AdjustHSV"), nullptr);

  // A real engine imports the window system's libraries, which this host does not have.
  PeImageBuilder importing(true, testing::kMachineAmd64);
  importing.SetImageBase(0);
  importing.AddSection(".text", testing::kCode);
  const std::uint32_t imports = importing.AddSection(".idata", testing::kReadOnly);
  importing.AddImports(imports, "USER32.dll", {{"GetDC", 0}});
  // An import that cannot be supplied makes the whole mapping fail, so the caller gets null
  // instead of an engine that is only partly usable.
  EXPECT_EQ(MapSkinEngineImage(as_bytes(importing.Build())), nullptr);
  EXPECT_EQ(MapSkinEngineImage({}), nullptr);
}

}  // namespace
}  // namespace corvane::ui
