#include "ui/skin_calls.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ui/skin_engine.h"

namespace corvane::ui {
namespace {

void CallByName(SkinEngine* engine, const char* name, std::initializer_list<std::int64_t> args) {
  if (engine == nullptr) return;
  void* function = engine->FindFunction(name);
  if (function == nullptr) return;
  // Call takes a span, so the values sit in a named vector that outlives the call.
  const std::vector<std::int64_t> arguments(args);
  engine->Call(function, arguments);
}

std::int64_t Address(const void* pointer) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pointer));
}

}  // namespace

void SkinAttach(SkinEngine* engine, std::span<const std::byte> skin, const char* password, int hue,
                int saturation, int brightness) {
  // Only addresses travel, so the skin bytes and the password must stay alive until the call
  // returns.
  CallByName(engine, "SkinH_AttachRes",
             {Address(skin.data()), static_cast<std::int64_t>(skin.size()), Address(password), hue,
              saturation, brightness});
}

void SkinSetTitleMenuBar(SkinEngine* engine, QWidget* window, int value1, int value2, int value3,
                         int value4) {
  CallByName(engine, "SkinH_SetTitleMenuBar", {Address(window), value1, value2, value3, value4});
}

void SkinAdjustHsv(SkinEngine* engine, int hue, int saturation, int brightness) {
  CallByName(engine, "SkinH_AdjustHSV", {hue, saturation, brightness});
}

void SkinDetach(SkinEngine* engine, QWidget* window) {
  CallByName(engine, "SkinH_DetachEx", {Address(window)});
}

}  // namespace corvane::ui
