#include "ui/loader/engine_image_skin.h"

#include <array>
#include <utility>

namespace corvane::ui {

EngineImageSkin::EngineImageSkin(LoadedLibraryPtr library) : library_(std::move(library)) {}

void* EngineImageSkin::FindFunction(const char* name) {
  return name == nullptr ? nullptr : FindExport(*library_, name);
}

std::int64_t EngineImageSkin::Call(void* function, std::span<const std::int64_t> arguments) {
  if (arguments.size() > kMaxCallArguments) return 0;
  std::array<CallArgument, kMaxCallArguments> present;
  for (std::size_t i = 0; i < arguments.size(); ++i) present[i] = {arguments[i], true};
  std::int32_t result = 0;
  if (!CallExport(*library_, function, std::span(present).first(arguments.size()), &result)) {
    return 0;
  }
  return result;
}

std::unique_ptr<SkinEngine> MapSkinEngineImage(std::span<const std::byte> image) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data()),
                                            image.size());
  LoadedLibraryPtr library =
      LoadLibraryFromMemory(bytes, [](const ImportSymbol&) -> void* { return nullptr; });
  if (!library) return nullptr;
  return std::make_unique<EngineImageSkin>(std::move(library));
}

}  // namespace corvane::ui
