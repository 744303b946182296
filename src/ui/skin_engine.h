#pragma once

// SkinEngine is where the four skin calls (SkinAttach, SkinSetTitleMenuBar, SkinAdjustHsv,
// SkinDetach) send their work: either a skin engine image mapped by the in-memory loader, or
// Corvane's own theme engine over Qt's palette and style sheets. The skin calls look the function
// up by name at every call and skip the call when the engine has no such function. Used on the
// GUI thread only.

#include <cstdint>
#include <span>

namespace corvane::ui {

class SkinEngine {
 public:
  virtual ~SkinEngine() = default;
  // The function the engine exports under `name` (for example "SkinH_AdjustHSV"), or nullptr
  // when it has none.
  virtual void* FindFunction(const char* name) = 0;
  // Calls a function FindFunction returned, with the arguments in order (at most 15). Returns
  // the function's result, or 0 when the function cannot be called on this host.
  virtual std::int64_t Call(void* function, std::span<const std::int64_t> arguments) = 0;
};

}  // namespace corvane::ui
