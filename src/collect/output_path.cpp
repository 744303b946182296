#include "collect/output_path.h"

#include "base/utf8_path.h"

namespace corvane {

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

}  // namespace corvane
