#include "base/files.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "base/write_through.h"

namespace corvane {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  char buffer[65536];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    data.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return data;
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error) {
  return WriteThroughTemporary(path, bytes, /*durable=*/true, error);
}

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return WriteThroughTemporary(path, bytes, /*durable=*/false, error);
}

std::string SafeFileName(std::string_view text, size_t max_bytes) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    if (std::strchr("<>:\"/\\|?*", ch) != nullptr) continue;
    out.push_back(ch);
  }
  // Cut on a character boundary: never leave a UTF-8 lead byte without its continuation.
  if (out.size() > max_bytes) {
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<uint8_t>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace corvane
