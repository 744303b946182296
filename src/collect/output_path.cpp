#include "collect/output_path.h"

#include <array>

#include "base/ascii_text.h"

namespace corvane {
namespace {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name Windows keeps for a device, with or without an extension ("NUL", "com1.csv").
bool IsWindowsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  const std::string_view stem = name.substr(0, name.find('.'));
  for (std::string_view device : kPlain) {
    if (EqualIgnoringAsciiCase(stem, device)) return true;
  }
  return stem.size() == 4 &&
         (StartsWithIgnoringAsciiCase(stem, "COM") || StartsWithIgnoringAsciiCase(stem, "LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool IsUsableWindowsPath(std::string_view text) {
  size_t from = 0;
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
    // "D:shop" is relative to the drive's current folder, which the seller never sees.
    if (text.size() == 2 || (text[2] != '\\' && text[2] != '/')) return false;
    from = 2;
  }
  for (size_t i = from; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 ||
        std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  // Each name between separators.
  size_t start = from;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = text.substr(start, end - start);
    if (!name.empty() && name != "." && name != "..") {
      if (name.back() == ' ' || name.back() == '.' || IsWindowsDeviceName(name)) return false;
    }
    start = end + 1;
  }
  return true;
}

bool IsUsablePosixPath(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  if (text.find('\\') != std::string_view::npos) return false;
  return !(text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':');
}

}  // namespace

std::string OutputPaths::PictureFolder() const { return OutputDir + OutputBaseName; }

std::optional<OutputPaths> ChangeOutputFile(std::string_view chosen, std::string* message) {
  OutputPaths paths;
  paths.OutputPath = chosen;
  if (paths.OutputPath.find('.') == std::string::npos) paths.OutputPath += ".csv";

  size_t name_start = paths.OutputPath.size();
  while (name_start > 0 && !IsPathSeparator(paths.OutputPath[name_start - 1])) --name_start;
  paths.OutputDir = paths.OutputPath.substr(0, name_start);
  const std::string_view file_name = std::string_view(paths.OutputPath).substr(name_start);
  // A file name without "." has no base name: the extension rule above only looks at the whole
  // path, so such a name lies in a folder with a dot and would be written without ".csv".
  const size_t dot = file_name.find('.');
  if (dot != std::string_view::npos) paths.OutputBaseName = file_name.substr(0, dot);

  if (paths.OutputBaseName.empty()) {
    if (message != nullptr) *message = "请检查文件名是否正确！";
    return std::nullopt;
  }
  return paths;
}

bool IsUsablePathText(std::string_view text, PathSystem system) {
  if (IsBlankText(text)) return false;
  return system == PathSystem::kWindows ? IsUsableWindowsPath(text) : IsUsablePosixPath(text);
}

}  // namespace corvane
