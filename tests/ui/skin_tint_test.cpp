/*
 * Checks how slider positions turn into a tint and that the values of the other sliders are
 * remembered between releases.
 */
#include "ui/skin_tint.h"

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

using Slider = SkinTint::Slider;

TEST(SkinTintTest, HueSliderFirstAfterStartUpLeavesTheOtherTwoAtZero) {
  SkinTint tint;
  // Hue is the position less 181, so 200 gives 19.
  EXPECT_EQ(tint.OnSliderReleased(Slider::kHue, 200), (HsvTint{19, 0, 0}));
}

TEST(SkinTintTest, EachSliderSetsOnlyItsOwnValueAndTheOthersKeepTheirLastOnes) {
  SkinTint tint;
  tint.OnSliderReleased(Slider::kHue, 0);
  // Saturation is the position less 101, so 201 gives 100; the hue of -181 comes from position 0
  // above.
  EXPECT_EQ(tint.OnSliderReleased(Slider::kSaturation, 201), (HsvTint{-181, 100, 0}));
  EXPECT_EQ(tint.OnSliderReleased(Slider::kBrightness, 0), (HsvTint{-181, 100, -101}));
  EXPECT_EQ(tint.OnSliderReleased(Slider::kHue, 361), (HsvTint{180, 100, -101}));
  EXPECT_EQ(tint.Current(), (HsvTint{180, 100, -101}));
}

TEST(SkinTintTest, SliderAtItsStartingPositionSendsNearlyNoTint) {
  // The sliders start at 180 and 101: a release without moving sends −1 and 0.
  SkinTint tint;
  EXPECT_EQ(tint.OnSliderReleased(Slider::kHue, 180), (HsvTint{-1, 0, 0}));
  EXPECT_EQ(tint.OnSliderReleased(Slider::kSaturation, 101), (HsvTint{-1, 0, 0}));
}

}  // namespace
}  // namespace corvane::ui
