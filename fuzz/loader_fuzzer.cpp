// Feeds arbitrary bytes to the in-memory library loader as a DLL image, mapping only: the entry
// point is never run and no page is executable. Every export lookup must stay inside the image.
// Any crash, hang, leak or sanitizer report is a bug.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/loader/memory_library.h"

namespace {

constexpr const char* kNames[] = {"SkinH_AdjustHSV", "Add", ""};

// A stand-in for every import; it is never called.
char dummy_function;

}  // namespace

// Inputs of even length get a resolver that supplies every import, odd ones a resolver that
// supplies nothing; the last 8 bytes are also looked up as an export name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::ui;
  const bool supply = size % 2 == 0;
  const ImportResolver resolver = [supply](const ImportSymbol&) -> void* {
    return supply ? &dummy_function : nullptr;
  };
  LoadOptions options;
  options.run_entry_point = false;
  options.allow_execution = false;
  // Larger images reach no other code, they only make every walk longer.
  options.max_image_size = std::size_t{1} << 20;
  std::string error;
  const LoadedLibraryPtr library =
      LoadLibraryFromMemory(std::span(data, size), resolver, options, &error);
  if (!library) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (library->initialised || library->runnable) __builtin_trap();
  std::string tail(reinterpret_cast<const char*>(data) + (size > 8 ? size - 8 : 0),
                   size > 8 ? 8 : size);
  tail.resize(std::string::traits_type::length(tail.c_str()));
  auto check = [&](std::string_view name) {
    const void* found = FindExport(*library, name);
    if (found == nullptr) return;
    const auto at = static_cast<const std::uint8_t*>(found);
    if (at < library->base || at >= library->base + library->size) __builtin_trap();
    const CallArgument argument{1, true};
    if (CallExport(*library, found, std::span(&argument, 1), nullptr)) __builtin_trap();
  };
  for (const char* name : kNames) check(name);
  check(tail);
  return 0;
}
