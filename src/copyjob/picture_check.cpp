#include "copyjob/picture_check.h"

#include "net/picture_type.h"

namespace corvane {

std::optional<std::string> PictureDownloadFailure(const PictureDownload& download) {
  const TransferResult& result = download.result;
  if (!result.ok()) return result.error;
  if (result.status != 0 && (result.status < 200 || result.status > 299)) {
    return "HTTP " + std::to_string(result.status);
  }
  if (download.size == 0) return "没有收到数据";
  if (!IsPicture(download.head)) return "回答不是图片";
  return std::nullopt;
}

}  // namespace corvane
