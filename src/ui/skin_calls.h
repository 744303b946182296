#pragma once

// The four skin calls the window program makes. Each looks its function up by name in the
// engine at every call (nothing is cached), skips the call when the engine is missing or has
// no such function, and ignores the function's result. Widgets travel to the engine as their
// address. GUI thread only.

#include <cstddef>
#include <span>

class QWidget;

namespace corvane::ui {

class SkinEngine;

// "SkinH_AttachRes" (skin bytes' address, their length, password address or 0, hue,
// saturation, brightness): themes the application with the skin description.
void SkinAttach(SkinEngine* engine, std::span<const std::byte> skin, const char* password = nullptr,
                int hue = 0, int saturation = 0, int brightness = 0);
// "SkinH_SetTitleMenuBar" (window, then four values).
void SkinSetTitleMenuBar(SkinEngine* engine, QWidget* window, int value1 = 1, int value2 = 22,
                         int value3 = 0, int value4 = 0);
// "SkinH_AdjustHSV" (hue, saturation, brightness).
void SkinAdjustHsv(SkinEngine* engine, int hue, int saturation, int brightness);
// "SkinH_DetachEx" (window): exempts one widget from the skin.
void SkinDetach(SkinEngine* engine, QWidget* window);

}  // namespace corvane::ui
