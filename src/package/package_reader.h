#pragma once

// Reading back a data package Corvane wrote, so that a check can compare it with the marketplace
// and write it again with new prices and stock. The layout is recognised by its header lines
// (PackageHeader, byte for byte); every row is split as the writer quotes it (a quoted field
// holds doubled double quotes and may hold line breaks) and must have the layout's column count
// and a 数字ID of digits. A package with any row that cannot be read is refused with each such
// row named: checking the rest would write an updated package without them. Plain functions
// and values; safe from any thread.
//
// A row keeps its own bytes and where each field lies in them, so that an updated package can
// write every column it does not change exactly as it was.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Where the fields the check reads and writes stand in a layout's row (0-based).
struct PackageColumns {
  int count = 0;
  int title = 0;
  int price = 0;
  int num = 0;
  int warehouse = 0;      // 放入仓库: "1" puts the item in the listing tool's warehouse
  int upload_status = 0;  // 上传状态: the mapped approve_status ("200" on sale)
  int sku_props = 0;      // 销售属性组合
  int num_iid = 0;        // 数字ID
  int pictures = 0;       // 新图片: the row's picture files ("NAME:…|;" each)
};

// The columns of layout 4 or 5; count 0 for any other layout.
PackageColumns ColumnsOf(int layout);

// One row of the package: its GBK bytes (without the closing "\r\n") and each field's span in
// them, the enclosing double quotes included.
struct PackageRow {
  uint64_t line = 0;  // the file line the row starts on, 1-based
  std::string bytes;
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset, length

  // The field as the file holds it (GBK, quoted as written).
  std::string_view RawField(size_t column) const;
  // The field's text: quotes taken off, doubled quotes made single, decoded to UTF-8.
  std::string Field(size_t column) const;
};

// A row that cannot be read, and why (in the words every front end shows).
struct PackageLineProblem {
  uint64_t line = 0;
  std::string reason;
};

struct PackageRead {
  enum class Failure {
    kNone,
    kUnreadable,  // missing, not a regular file, or it could not be read (reason says)
    kTooLarge,    // over the size limit
    kNotPackage,  // no header of either layout
    kBadRows,     // rows that cannot be read: problems names them
  };
  Failure failure = Failure::kNone;
  std::string reason;  // for kUnreadable and kTooLarge
  int layout = 0;      // 4 or 5 once recognised
  std::string header;  // the header lines' bytes as read
  std::vector<PackageRow> rows;
  std::vector<PackageLineProblem> problems;

  bool ok() const { return failure == Failure::kNone; }
};

// Packages larger than this are refused before they are read.
inline constexpr uint64_t kMaxPackageBytes = 512ULL * 1024 * 1024;

// Splits the package's bytes (see above).
PackageRead ParsePackage(std::string_view bytes);

// Reads and splits the package file.
PackageRead ReadPackage(const std::filesystem::path& path);

// The field text of a quoted or plain CSV field as the writer wrote it (quotes taken off,
// doubled ones made single), still GBK.
std::string UnquoteField(std::string_view raw);

// Splits one row's bytes (no line end) into field spans; false when a quote is left open.
bool SplitRow(std::string_view bytes, std::vector<std::pair<uint32_t, uint32_t>>* spans);

}  // namespace corvane
