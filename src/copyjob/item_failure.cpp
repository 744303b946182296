#include "copyjob/item_failure.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "base/file_error.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// The platform's answers are named "item_get_response", "error_response" and the like.
constexpr std::string_view kAnswerRootSuffix = "_response";
// A message of the platform longer than this is cut: the log line has to stay readable.
constexpr size_t kMaxMessageBytes = 200;

// The body without a leading byte-order mark and blanks.
std::string_view BodyStart(std::string_view body) {
  if (body.starts_with(kUtf8ByteOrderMark)) body.remove_prefix(kUtf8ByteOrderMark.size());
  return TrimBlanks(body, kAsciiWhiteSpace);
}

// The name of the first element the body opens: the first "<" that starts no declaration,
// processing instruction, comment or end tag. "" when there is none. Names are ASCII, so the raw
// bytes serve whatever their encoding.
std::string_view FirstElementName(std::string_view body) {
  size_t at = 0;
  while ((at = body.find('<', at)) != std::string_view::npos) {
    ++at;
    const std::string_view rest = body.substr(at);
    if (rest.starts_with("!--")) {
      const size_t end = body.find("-->", at);
      if (end == std::string_view::npos) return {};
      at = end;
      continue;
    }
    if (rest.empty() || rest.front() == '?' || rest.front() == '!' || rest.front() == '/') continue;
    return rest.substr(0, std::min(rest.find_first_of(" \t\r\n/>"), rest.size()));
  }
  return {};
}

// True when the body began as one of the platform's answers: its first element is an answer's
// root, or it opens with an XML declaration and no element follows (it ended right there).
bool BeganAsAnswer(std::string_view body) {
  const std::string_view name = FirstElementName(body);
  if (!name.empty()) return name.ends_with(kAnswerRootSuffix);
  const std::string_view start = BodyStart(body);
  return StartsWithIgnoringAsciiCase(start, "<?xml");
}

// The platform's text on one line of the log: control characters become spaces, and a text
// longer than kMaxMessageBytes is cut on a character boundary and ends with "…".
std::string OneLine(std::string_view text) {
  text = TrimBlanks(text, kAsciiWhiteSpace);
  bool cut = false;
  if (text.size() > kMaxMessageBytes) {
    size_t end = kMaxMessageBytes;
    while (end > 0 && !IsUtf8CharBoundary(text, end)) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
  if (cut) line += "…";
  return line;
}

}  // namespace

std::string ItemAnswerFault(const TransferResult& answer, const XmlPath& xml, bool loaded) {
  if (!answer.ok()) return answer.error;
  if (BodyStart(answer.body).empty()) return kAnswerEmpty;
  const std::string msg = xml.GetValue("@1/msg");
  if (!msg.empty()) {
    std::string reason = std::string(kErrorAnswer) + "：" + OneLine(msg);
    const std::string sub_msg = OneLine(xml.GetValue("@1/sub_msg"));
    if (!sub_msg.empty()) reason += "（" + sub_msg + "）";
    return reason;
  }
  const XmlDocument& document = xml.document();
  if (!loaded || document.left_open() || document.root() == 0) {
    return BeganAsAnswer(answer.body) ? kAnswerCutShort : kAnswerNotItemData;
  }
  if (xml.RootName() != "item_get_response") return kAnswerNotItemData;
  if (xml.GetValue("item_get_response/item/title").empty()) return kItemWithoutTitle;
  return {};
}

std::vector<std::string> RemovePictureFiles(const std::vector<std::string>& files,
                                            const std::vector<std::string>& folders) {
  std::vector<std::string> failures;
  for (const std::string& file : files) {
    std::error_code ec;
    fs::remove(PathFromUtf8(file), ec);  // a file already gone is no error
    if (ec) failures.push_back(file + "：" + ErrorCodeReason(ec));
  }
  for (const std::string& folder : folders) {
    const fs::path path = PathFromUtf8(folder);
    std::error_code ec;
    if (!fs::is_empty(path, ec) || ec) continue;  // still in use, or gone already
    fs::remove(path, ec);
    if (ec) failures.push_back(folder + "：" + ErrorCodeReason(ec));
  }
  return failures;
}

}  // namespace corvane
