#pragma once

// Why an item gives the copy job no row, in the words the activity log uses, and the clean-up of
// the picture files such an item leaves behind. Plain functions without state; a copy-job worker
// calls them on its own thread.

#include <string>
#include <vector>

#include "net/transfer_result.h"
#include "text/xml_path.h"

namespace corvane {

// The reasons an item answer holds no item, as the log line writes them after "获取失败：".
inline constexpr char kAnswerEmpty[] = "回答为空";
inline constexpr char kAnswerNotItemData[] = "回答不是商品数据";
inline constexpr char kAnswerCutShort[] = "回答不完整";
inline constexpr char kItemWithoutTitle[] = "商品没有标题";
// An error answer: followed by "：" + its msg, and "（" + sub_msg + "）" when it has one.
inline constexpr char kErrorAnswer[] = "平台返回错误";

// Why the answer gives no item; "" when it holds an item with a title. `xml` holds the answer's
// body as Load left it, and `loaded` is what Load returned. In this order:
// - a failed transfer: its own reason;
// - a body of nothing but blanks: kAnswerEmpty;
// - a root whose "msg" child is set: kErrorAnswer with the platform's msg and sub_msg, each on
//   one line and cut to a readable length;
// - a body that did not load, or ended with elements still open: kAnswerCutShort when it began as
//   one of the platform's answers (its first element named "…_response", or an XML declaration
//   with no element after it), otherwise kAnswerNotItemData (an HTML page, say);
// - a root other than "item_get_response": kAnswerNotItemData;
// - no text in "item_get_response/item/title": kItemWithoutTitle.
std::string ItemAnswerFault(const TransferResult& answer, const XmlPath& xml, bool loaded);

// Removes the picture files of an item that gives no row, then each of its picture folders that
// is empty now (a folder that another item's pictures still fill stays). Paths are UTF-8, as the
// picture stages report them. A file already gone is no failure. Returns one "path：reason" text
// per file or folder that could not be removed.
std::vector<std::string> RemovePictureFiles(const std::vector<std::string>& files,
                                            const std::vector<std::string>& folders);

}  // namespace corvane
