#include "ui/theme_skin_engine.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace corvane::ui {
namespace {

enum class Function { kAttachRes, kSetTitleMenuBar, kAdjustHsv, kDetachEx };

struct Export {
  const char* name;
  Function function;
};

// The entries' addresses are the handles given to callers, so the table must stay in place for the
// whole run.
constexpr Export kExports[] = {
    {"SkinH_AttachRes", Function::kAttachRes},
    {"SkinH_SetTitleMenuBar", Function::kSetTitleMenuBar},
    {"SkinH_AdjustHSV", Function::kAdjustHsv},
    {"SkinH_DetachEx", Function::kDetachEx},
};

// A skin larger than this is refused without being read.
constexpr std::int64_t kMaxSkinBytes = 1 << 20;

std::int64_t Argument(std::span<const std::int64_t> arguments, size_t index) {
  return index < arguments.size() ? arguments[index] : 0;
}

int IntArgument(std::span<const std::int64_t> arguments, size_t index) {
  // Keeps the low 32 bits, so 4294967295 reads as −1.
  return static_cast<int>(static_cast<std::int32_t>(Argument(arguments, index)));
}

// The widget at that address, or nullptr when no live widget of the application is there.
QWidget* LiveWidget(std::int64_t address) {
  if (address == 0) return nullptr;
  const QWidgetList widgets = QApplication::allWidgets();
  for (QWidget* widget : widgets) {
    // Only addresses are compared; the given one is never dereferenced.
    if (reinterpret_cast<std::intptr_t>(widget) == static_cast<std::intptr_t>(address)) {
      return widget;
    }
  }
  return nullptr;
}

}  // namespace

void* ThemeSkinEngine::FindFunction(const char* name) {
  if (name == nullptr) return nullptr;
  for (const Export& e : kExports) {
    // The cast only fits the interface's void*; the entry is never written.
    if (std::strcmp(e.name, name) == 0) return const_cast<Export*>(&e);
  }
  return nullptr;
}

std::int64_t ThemeSkinEngine::Call(void* function, std::span<const std::int64_t> arguments) {
  // Comparing with each entry's address rejects a foreign pointer without reading through it.
  const auto* found = std::find_if(std::begin(kExports), std::end(kExports),
                                   [&](const Export& e) { return &e == function; });
  if (found == std::end(kExports)) return 0;
  switch (found->function) {
    case Function::kAttachRes: {
      const std::int64_t address = Argument(arguments, 0);
      const std::int64_t size = Argument(arguments, 1);
      // The parser has a lower limit of 64 KiB: a skin of 100 KiB passes here and is refused there
      // with a logged reason, while one above 1 MiB ends here silently.
      if (address == 0 || size < 0 || size > kMaxSkinBytes) return 0;
      const std::span<const std::byte> skin(
          reinterpret_cast<const std::byte*>(static_cast<std::intptr_t>(address)),
          static_cast<size_t>(size));
      // Argument 2, the password, does not apply to a theme description.
      const HsvTint tint{IntArgument(arguments, 3), IntArgument(arguments, 4),
                         IntArgument(arguments, 5)};
      return theme_.Attach(skin, tint) ? 1 : 0;
    }
    case Function::kSetTitleMenuBar: {
      QWidget* window = LiveWidget(Argument(arguments, 0));
      if (window == nullptr) return 0;
      theme_.SetTitleMenuBar(window, IntArgument(arguments, 1), IntArgument(arguments, 2),
                             IntArgument(arguments, 3), IntArgument(arguments, 4));
      return 1;
    }
    case Function::kAdjustHsv:
      theme_.AdjustHsv(
          {IntArgument(arguments, 0), IntArgument(arguments, 1), IntArgument(arguments, 2)});
      return 1;
    case Function::kDetachEx: {
      QWidget* widget = LiveWidget(Argument(arguments, 0));
      if (widget == nullptr) return 0;
      theme_.Detach(widget);
      return 1;
    }
  }
  return 0;
}

}  // namespace corvane::ui
