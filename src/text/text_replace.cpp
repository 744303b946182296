/*
 * Copies the stretches between matches into a new string, so inserted text is not searched again:
 * "aaa" with "aa" to "b" gives "ba".
 */
#include "text/text_replace.h"

namespace corvane {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match without moving start, and the loop would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
    out.append(text, start, hit - start);
    out.append(to);
    start = hit + from.size();
  }
  out.append(text, start, std::string_view::npos);
  return out;
}

}  // namespace corvane
