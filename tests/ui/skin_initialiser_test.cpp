/*
 * Checks how the engine is chosen: an engine image goes to a factory whose engine is then used,
 * while no image, no factory or a null result from it leads to ThemeSkinEngine. The fake engine
 * does nothing and is told apart by its dynamic type.
 */
#include "ui/skin_initialiser.h"

#include <gtest/gtest.h>

#include "ui/skin_engine.h"
#include "ui/theme_skin_engine.h"

namespace corvane::ui {
namespace {

class FakeMappedEngine : public SkinEngine {
 public:
  void* FindFunction(const char* /*name*/) override { return nullptr; }
  std::int64_t Call(void* /*function*/, std::span<const std::int64_t> /*arguments*/) override {
    return 0;
  }
};

// False for a null pointer too, so a true result also proves that there is an engine.
bool IsTheme(const std::unique_ptr<SkinEngine>& engine) {
  return dynamic_cast<ThemeSkinEngine*>(engine.get()) != nullptr;
}

TEST(SkinInitialiserTest, ShippedProgramHasNoEngineImageAndUsesTheTheme) {
  EXPECT_FALSE(SkinEngineImageFromResources().has_value());
  int factory_calls = 0;
  const std::unique_ptr<SkinEngine> engine =
      InitialiseSkinEngine([&](std::span<const std::byte>) -> std::unique_ptr<SkinEngine> {
        ++factory_calls;
        return std::make_unique<FakeMappedEngine>();
      });
  EXPECT_TRUE(IsTheme(engine));
  // Without an image there is nothing to build from, so the factory must not run.
  EXPECT_EQ(factory_calls, 0);
}

TEST(SkinInitialiserTest, ImageGoesToTheFactoryAndItsEngineIsUsed) {
  const std::byte image[3] = {std::byte{'M'}, std::byte{'Z'}, std::byte{0}};
  size_t seen = 0;
  const std::unique_ptr<SkinEngine> engine =
      ChooseSkinEngine(image, [&](std::span<const std::byte> bytes) -> std::unique_ptr<SkinEngine> {
        // The length seen shows that the whole image arrives.
        seen = bytes.size();
        return std::make_unique<FakeMappedEngine>();
      });
  EXPECT_EQ(seen, 3u);
  EXPECT_NE(dynamic_cast<FakeMappedEngine*>(engine.get()), nullptr);
}

TEST(SkinInitialiserTest, RefusedImageOrNoFactoryFallsBackToTheTheme) {
  const std::byte image[3] = {};
  EXPECT_TRUE(IsTheme(ChooseSkinEngine(
      image, [](std::span<const std::byte>) -> std::unique_ptr<SkinEngine> { return nullptr; })));
  EXPECT_TRUE(IsTheme(ChooseSkinEngine(image, {})));
}

}  // namespace
}  // namespace corvane::ui
