#pragma once

// Whether a picture download brought a picture. A picture host that fails often answers with
// something else than an error: a 200 page of HTML, an empty body. Storing that under a picture's
// name would give the seller a package that points at broken files and a summary that says all is
// well, so every picture stage asks this one rule. Stateless; safe from any thread.

#include <optional>
#include <string>

#include "net/picture_download.h"

namespace corvane {

// Why the download is not a picture, in words for the log ("HTTP 404", "连接超时", "没有收到数据",
// "回答不是图片"); nullopt when it is one: a transfer that succeeded with a 2xx status and a body
// whose first bytes PictureType recognises.
std::optional<std::string> PictureDownloadFailure(const PictureDownload& download);

}  // namespace corvane
