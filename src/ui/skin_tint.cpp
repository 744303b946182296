#include "ui/skin_tint.h"

namespace corvane::ui {

HsvTint SkinTint::OnSliderReleased(Slider slider, int position) {
  switch (slider) {
    case Slider::kHue:
      tint_.hue = position - 181;
      break;
    case Slider::kSaturation:
      tint_.saturation = position - 101;
      break;
    case Slider::kBrightness:
      tint_.brightness = position - 101;
      break;
  }
  return tint_;
}

}  // namespace corvane::ui
