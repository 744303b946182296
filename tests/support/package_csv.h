#pragma once

// Reading a data package back in tests: the CSV text split into rows of fields.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing_support {

// Splits CSV text into rows of fields (quoted fields may hold commas, doubled quotes, line
// breaks). Rows end with "\r\n".
inline std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false, in_quotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !quoted) {
      in_quotes = quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      field.clear();
      quoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      quoted = false;
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The package's rows with the item rows sorted: items are written in the order their copies end,
// which several workers make vary from run to run. The three header rows keep their place.
inline std::vector<std::vector<std::string>> RowsInAnyOrder(std::string_view text) {
  std::vector<std::vector<std::string>> rows = ParseCsv(text);
  constexpr size_t kHeaderRows = 3;
  if (rows.size() > kHeaderRows) std::sort(rows.begin() + kHeaderRows, rows.end());
  return rows;
}

}  // namespace corvane::testing_support
