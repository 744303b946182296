#pragma once

// ThemeSkinEngine is the skin engine the four skin calls reach when no engine image is mapped:
// it offers "SkinH_AttachRes", "SkinH_SetTitleMenuBar", "SkinH_AdjustHSV" and "SkinH_DetachEx"
// by name and carries them out on its ThemeEngine. The skin bytes of "SkinH_AttachRes" are a
// theme description (see theme_engine.h); window arguments are widget addresses, and one that
// is not a live widget of this application is ignored. Missing arguments count as 0. GUI
// thread only.

#include <cstdint>
#include <span>

#include "ui/skin_engine.h"
#include "ui/theme_engine.h"

namespace corvane::ui {

class ThemeSkinEngine : public SkinEngine {
 public:
  void* FindFunction(const char* name) override;
  // Returns 1 when the function did its work, 0 when it refused (a description that does not
  // parse, an unknown widget, a function that is not one of ours).
  std::int64_t Call(void* function, std::span<const std::int64_t> arguments) override;

  ThemeEngine& Theme() { return theme_; }

 private:
  ThemeEngine theme_;
};

}  // namespace corvane::ui
