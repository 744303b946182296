#include "sandbox/item_api.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "sandbox/item_generator.h"
#include "text/md5_text.h"

namespace corvane::sandbox {
namespace {

constexpr std::string_view kUtf8Xml = "text/xml;charset=UTF-8";

std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The text's bytes as the signature covers them: GBK for UTF-8 text, other bytes (a client that
// sent GBK already) as they are.
std::string SignedBytes(std::string_view text) {
  // Decided separately for each name and value, so one request may mix both encodings.
  return IsValidUtf8(text) ? Utf8ToGbk(text) : std::string(text);
}

// The first pair of that name wins. Null means the name is absent, while a present but empty value
// gives a pointer to an empty string; the pointer is valid only as long as the pairs are.
const std::string* Find(const FormPairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Compares against a pattern in which "d" stands for one digit and other characters must match
// exactly. Only the shape is tested, so "2024-99-99 99:99:99" passes.
bool IsTimestamp(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

ApiAnswer Error(int code, std::string_view msg, std::string_view sub_code = {},
                std::string_view sub_msg = {}) {
  return {RenderErrorAnswer(code, msg, sub_code, sub_msg), std::string(kUtf8Xml)};
}

ApiAnswer ItemNotFound() {
  return Error(15, "Remote service error", "isv.item-get-service-error:ITEM_NOT_FOUND",
               "该商品不存在或已被删除");
}

ApiAnswer Limited() {
  return Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
               "This ban will last for 1 more seconds");
}

}  // namespace

FormPairs ParseFormText(std::string_view text) {
  FormPairs pairs;
  size_t start = 0;
  // Splitting happens before decoding, so "%26" and "%3D" can stand inside a value without ending
  // it. Empty pieces are dropped: "a=1&&b" gives (a, 1) and (b, empty). When no "&" is left, end
  // is the text size and start moves past it, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const size_t equals = piece.find('=');
      if (equals == std::string_view::npos) {
        pairs.emplace_back(FormDecode(piece), std::string());
      } else {
        pairs.emplace_back(FormDecode(piece.substr(0, equals)),
                           FormDecode(piece.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
  return pairs;
}

std::string GatewaySignature(const FormPairs& pairs, std::string_view secret) {
  FormPairs sorted;
  for (const auto& pair : pairs) {
    if (pair.first.empty() || pair.second.empty() || pair.first == "sign") continue;
    sorted.push_back(pair);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string sign_bytes(secret);
  for (const auto& [name, value] : sorted) {
    sign_bytes += SignedBytes(name);
    sign_bytes += SignedBytes(value);
  }
  sign_bytes += secret;
  return AsciiUpperCopy(Md5Hex(sign_bytes));
}

ItemApi::ItemApi(uint64_t seed, int port, std::vector<SandboxCredential> credentials,
                 std::set<std::string> limited_keys, std::set<std::string> missing_items,
                 std::optional<PictureCounts> picture_counts, HostileItems hostile,
                 DriftOptions drift)
    : seed_(seed),
      port_(port),
      credentials_(std::move(credentials)),
      limited_keys_(std::move(limited_keys)),
      missing_items_(std::move(missing_items)),
      picture_counts_(picture_counts),
      hostile_(hostile),
      drift_(std::move(drift)) {}

// The order of the checks decides which error a request with several problems gets. The credential
// is looked up early because its secret is needed for the signature check further down.
ApiAnswer ItemApi::Gateway(std::string_view query) const {
  const FormPairs pairs = ParseFormText(query);
  const std::string* app_key = Find(pairs, "app_key");
  if (app_key == nullptr || app_key->empty()) return Error(28, "Missing app key");
  const auto credential =
      std::find_if(credentials_.begin(), credentials_.end(),
                   [&](const SandboxCredential& c) { return c.app_key == *app_key; });
  if (credential == credentials_.end()) return Error(29, "Invalid app key");
  const std::string* method = Find(pairs, "method");
  if (method == nullptr || method->empty()) return Error(21, "Missing method");
  if (*method != "taobao.item.get") return Error(22, "Invalid method");
  const std::string* format = Find(pairs, "format");
  if (format == nullptr || *format != "xml") return Error(23, "Invalid format");
  const std::string* sign = Find(pairs, "sign");
  if (sign == nullptr || sign->empty()) return Error(24, "Missing signature");
  const std::string* sign_method = Find(pairs, "sign_method");
  if (sign_method == nullptr || *sign_method != "md5") {
    return Error(41, "Invalid arguments:sign_method", "isv.invalid-parameter:sign_method");
  }
  const std::string* timestamp = Find(pairs, "timestamp");
  if (timestamp == nullptr || timestamp->empty()) return Error(30, "Missing timestamp");
  if (!IsTimestamp(*timestamp)) return Error(31, "Invalid timestamp");
  const std::string* version = Find(pairs, "v");
  if (version == nullptr || version->empty()) return Error(32, "Missing version");
  if (*version != "2.0") return Error(34, "Unsupported version");
  // An exact text comparison, so the same digest in lower case is rejected. Repeated parameters
  // all enter the signature, although Find reads only the first.
  if (*sign != GatewaySignature(pairs, credential->app_secret)) {
    return Error(25, "Invalid signature");
  }
  // Comes after the signature check, so a limited key with a wrong signature gets 25, not 7, and
  // before the argument checks, so a limited key without fields gets 7, not 40.
  if (limited_keys_.count(*app_key) > 0) return Limited();
  const std::string* fields = Find(pairs, "fields");
  if (fields == nullptr || fields->empty()) {
    return Error(40, "Missing required arguments:fields", "isv.missing-parameter:fields");
  }
  const std::string* num_iid = Find(pairs, "num_iid");
  if (num_iid == nullptr || num_iid->empty()) {
    return Error(40, "Missing required arguments:num_iid", "isv.missing-parameter:num_iid");
  }
  return ItemAnswer(*num_iid);
}

ApiAnswer ItemApi::Proxy(std::string_view body) const {
  const FormPairs pairs = ParseFormText(body);
  const std::string* id = Find(pairs, "_id");
  if (id == nullptr || id->empty()) {
    return Error(40, "Missing required arguments:_id", "isv.missing-parameter:_id");
  }
  const std::string* m = Find(pairs, "m");
  const SandboxCredential* match = nullptr;
  // The body names no app key, so the credential is found by trying each proxy secret in turn; the
  // one that matches also decides whether the limit applies. A missing m matches none and ends as
  // an invalid signature.
  for (const SandboxCredential& c : credentials_) {
    if (c.app_key.ends_with("99") && m != nullptr && *m == Md5Text(*id + c.app_secret)) {
      match = &c;
      break;
    }
  }
  if (match == nullptr) return Error(25, "Invalid signature");
  if (limited_keys_.count(match->app_key) > 0) return Limited();
  return ItemAnswer(*id);
}

ApiAnswer ItemApi::ItemAnswer(std::string_view num_iid) const {
  switch (CheckItemNumber(num_iid, missing_items_)) {
    case ItemNumberStatus::kInvalid:
      return Error(41, "Invalid arguments:num_iid", "isv.invalid-parameter:num_iid");
    case ItemNumberStatus::kMissing:
      return ItemNotFound();
    case ItemNumberStatus::kKnown:
      break;
  }
  const ItemDrift drift = DriftNow(num_iid);
  if (drift == ItemDrift::kDeleted) return ItemNotFound();
  GeneratedItem item = GenerateItem(seed_, num_iid, port_, picture_counts_, hostile_);
  ApplyDrift(drift, &item);
  ApiAnswer answer{RenderItemAnswer(item),
                   item.gbk_answer ? "text/xml;charset=GBK" : std::string(kUtf8Xml)};
  switch (hostile_.enabled ? HostileTraitOf(num_iid) : HostileTrait::kNone) {
    case HostileTrait::kErrorAnswer:
      return ItemNotFound();
    case HostileTrait::kEmptyAnswer:
      answer.body.clear();
      break;
    case HostileTrait::kCutAnswer:
      answer.body.resize(answer.body.size() / 2);
      break;
    case HostileTrait::kSingleQuotedDeclaration: {
      static constexpr std::string_view kDeclaration =
          "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
      if (answer.body.starts_with(kDeclaration)) {
        answer.body.replace(0, kDeclaration.size(), "<?xml version='1.0' encoding='utf-8'?>");
      }
      break;
    }
    case HostileTrait::kHtmlAnswer:
      // What a client meets when a login or verification page stands in front of the platform.
      answer.body =
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>访问受限</title></head>"
          "<body><h1>亲，访问受限了</h1><p>您的访问过于频繁，请稍后再试。</p></body></html>";
      answer.content_type = "text/html;charset=UTF-8";
      break;
    default:
      break;
  }
  return answer;
}

void ItemApi::SetDrift(DriftOptions drift) {
  std::scoped_lock lock(drift_mutex_);
  drift_ = std::move(drift);
}

ItemDrift ItemApi::DriftNow(std::string_view num_iid) const {
  std::scoped_lock lock(drift_mutex_);
  return DriftOf(drift_, num_iid);
}

}  // namespace corvane::sandbox
