#pragma once

// SkinTint keeps the tint the three tint sliders last sent and works out what a released
// slider asks the skin for: the hue slider sends position − 181, the saturation and brightness
// sliders position − 101, and the two values not just set stay at their last slider values (0
// until their slider is first used). The start-up tint is handed to the skin directly and never
// stored here. Owned by the main window; GUI thread only.

namespace corvane::ui {

// Hue −180 … 180 degrees; saturation and brightness −100 … 100 (0: unchanged).
struct HsvTint {
  int hue = 0;
  int saturation = 0;
  int brightness = 0;

  bool operator==(const HsvTint&) const = default;
};

class SkinTint {
 public:
  enum class Slider { kHue, kSaturation, kBrightness };

  // Stores the released slider's value and returns the tint to apply.
  HsvTint OnSliderReleased(Slider slider, int position);
  HsvTint Current() const { return tint_; }

 private:
  HsvTint tint_;
};

}  // namespace corvane::ui
