#pragma once

// The data package's output file as the user chose it with "更改": the CSV path, its folder and
// the base name the picture folder is named after. A plain value; the front end holds the current
// one and hands copies to the copy job. ChangeOutputFile is safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "base/utf8_path.h"

namespace corvane {

struct OutputPaths {
  std::string OutputPath;      // the CSV file
  std::string OutputDir;       // OutputPath up to and including its last separator ("/", and
                               // on Windows also "\"); may be empty
  std::string OutputBaseName;  // the file name up to its first "."

  // The folder of the package's pictures: OutputDir + OutputBaseName, no trailing "/".
  std::string PictureFolder() const;
};

// The output paths for a chosen file path. A path without any "." gets ".csv" appended. Returns
// nullopt, and sets *message (when given) to "请检查文件名是否正确！", when the file name has no
// part before its first "." — a name starting with ".", an empty name, or a name without "." in
// a folder whose name holds one (such a path gets no ".csv", and the rule finds no base name).
std::optional<OutputPaths> ChangeOutputFile(std::string_view chosen, std::string* message);

// The rules a typed path is checked against: the system's own, and in tests the other one's.
enum class PathSystem { kPosix, kWindows };
inline constexpr PathSystem kThisPathSystem =
    kPathSeparator == '\\' ? PathSystem::kWindows : PathSystem::kPosix;

// Whether a typed path can name a file on the system as it is written. Blank text names nothing.
// On Linux a "\" or a drive ("D:") makes it a Windows path: taken as written it would be one file
// named "D:\out\shop.csv" in some folder, never the folder the seller meant, and no Windows
// program could open it there. On Windows a control character or one of <>"|?*, a ":" anywhere
// but after a leading drive letter (and "D:shop", which means the drive's current folder), a
// name ending in a space or a dot (Windows drops them) and a device name (CON, NUL, COM1, …)
// name no file as written. Plain function; safe from any thread.
bool IsUsablePathText(std::string_view text, PathSystem system = kThisPathSystem);

}  // namespace corvane
