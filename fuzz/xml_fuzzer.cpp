// Feeds arbitrary bytes to XmlPath the way the copy job does: load (with the flag combination
// chosen by the first byte), read the answer's usual paths, serialize and load the result again.
// Any crash, hang, leak or sanitizer report is a bug.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/xml_path.h"

namespace {

constexpr const char* kPaths[] = {
    "@1/msg",
    "item_get_response/item/title",
    "item_get_response/item/desc",
    "item_get_response/item/location/state",
    "item_get_response/item/skus/@2/price",
    "item_get_response/item/skus/sku/properties",
    "@1/@1/@1",
    "@#0",
    "@#1",
    "@#2/@1",
    "@1/item/@#3",
    "@#-1",
    "@#99999999999",
    "a//b/",
    "",
};

void Exercise(const corvane::XmlPath& path) {
  for (const char* p : kPaths) {
    path.GetValue(p);
    path.ChildCount(p);
    path.AttributeCount(p);
  }
  const int skus = path.ChildCount("item_get_response/item/skus");
  for (int k = 1; k <= skus && k <= 50; ++k) {
    path.GetValue("item_get_response/item/skus/@" + std::to_string(k) + "/price");
  }
  const corvane::XmlDocument& doc = path.document();
  for (int i : {-1, 0, 1, 2, doc.NodeCount() / 2, doc.NodeCount(), doc.NodeCount() + 1}) {
    const std::string p = doc.PathOf(i);
    doc.FindPath(p);
  }
  // After a successful parse the root is the last element to end, so it has the highest index.
  if (doc.NodeCount() > 0 && doc.FindPath("@1") != doc.NodeCount()) __builtin_trap();
}

}  // namespace

// The first byte chooses the flags of a second load beside the plain one the copy job makes
// ("0" plain, "1" convert-any, "2" quote-aware, "3" both); the rest is the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool flag_sets[][2] = {{false, false}, {(data[0] & 1) != 0, (data[0] & 2) != 0}};
  for (const auto& flags : flag_sets) {
    corvane::XmlPath path;
    if (!path.Load(bytes, flags[0], flags[1])) {
      if (path.document().NodeCount() != 0 || !path.ToText().empty()) __builtin_trap();
      continue;
    }
    Exercise(path);
    path.ToText();

    corvane::XmlPath again;
    again.Load(path.ToBytes());
    Exercise(again);
  }
  return 0;
}
