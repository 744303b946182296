#pragma once

// EngineImageSkin sends the skin calls to a skin engine image mapped by the in-memory loader:
// functions are looked up in the image's export table and called with the Windows calling
// convention. It owns the mapped image and frees it on destruction. Used on the GUI thread only.
//
// An image for another machine than this one (a 32-bit engine on x86-64) is mapped and its
// functions are found, but they are never called: Call returns 0 for them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "ui/loader/memory_library.h"
#include "ui/skin_engine.h"

namespace corvane::ui {

class EngineImageSkin : public SkinEngine {
 public:
  // `library` must not be null.
  explicit EngineImageSkin(LoadedLibraryPtr library);

  const LoadedLibrary& library() const { return *library_; }

  // The export named exactly `name`, or nullptr.
  void* FindFunction(const char* name) override;
  // Calls `function` with all `arguments` in order (at most 15). Returns the function's 32-bit
  // result sign-extended, or 0 without calling when the image's code cannot run on this host, the
  // address is not code of the image, or there are too many arguments.
  std::int64_t Call(void* function, std::span<const std::int64_t> arguments) override;

 private:
  LoadedLibraryPtr library_;  // never null
};

// Maps a skin engine image for the skin calls. Imports are resolved by nothing: this host has no
// Windows system libraries to offer, so an image that imports anything is refused (the skin calls
// then go to our own theme). nullptr when the image cannot be used.
std::unique_ptr<SkinEngine> MapSkinEngineImage(std::span<const std::byte> image);

}  // namespace corvane::ui
