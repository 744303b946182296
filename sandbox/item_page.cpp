#include "sandbox/item_page.h"

#include "base/encoding.h"

namespace corvane::sandbox {

std::string RenderItemPage(const GeneratedItem& item, bool mall) {
  // Titles hold entities as the answers do ("&amp;"); HTML shows them the same way.
  const std::string title = item.title + (mall ? "-tmall.com天猫" : "-淘宝网");
  // Older marketplace pages (here: numbers ending in 3) write the number in single quotes and
  // the title tag with a space.
  const bool older = !mall && item.num_iid.ends_with('3');
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\r\n" +
      std::string(older ? "<title >" : "<title>") + title +
      "</title>\r\n</head>\r\n<body>\r\n<script>\r\n";
  if (mall) {
    page += "TShop.Setup({\"itemDO\":{\"itemId\":\"" + item.num_iid + "\",\"title\":\"\"}});\r\n";
    page +=
        "</script>\r\n<input type=\"hidden\" name=\"item_id\" value=\"" + item.num_iid + "\"/>\r\n";
  } else if (older) {
    page += "var g_config = {\r\n  itemId:'" + item.num_iid + "',\r\n  shopId:'" + item.cid +
            "',\r\n  pageType:'item'\r\n};\r\n</script>\r\n";
  } else {
    page += "var g_config = {\r\n  itemId:\"" + item.num_iid + "\",\r\n  shopId:\"" + item.cid +
            "\",\r\n  pageType:'item'\r\n};\r\n</script>\r\n";
  }
  page += "<h3 class=\"tb-main-title\">" + item.title + "</h3>\r\n<em class=\"tb-rmb-num\">" +
          item.price + "</em>\r\n</body>\r\n</html>\r\n";
  return Utf8ToGbk(page);
}

}  // namespace corvane::sandbox
