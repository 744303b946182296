#include "collect/listing_scraper.h"

#include <vector>

#include "collect/collect_environment.h"
#include "collect/item_list.h"
#include "collect/listing_job.h"
#include "collect/page_template.h"

namespace corvane {

std::optional<std::string> ListingPageAddress(AddressMode mode, const ListingTarget& target,
                                              int page) {
  const std::string number = std::to_string(page);
  if (mode == AddressMode::kShop) {
    return "http://" + target.ShopHost + "/search.htm?&pageNum=" + number;
  }
  if (mode != AddressMode::kCategory) return std::nullopt;
  switch (target.CategoryKind) {
    case 1:
      return "http://" + target.ShopHost + "/search.htm?&search=y&scid=" + target.CategoryKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case 2:
      return "http://" + target.ShopHost + "/search.htm?&search=y&catId=" + target.CategoryKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case 3:
      return target.CategoryKey + "&pageNum=" + number + "#anchor";
    default:
      return std::nullopt;
  }
}

void ListingScraper(int thread_number, ListingJob& job, const CollectEnvironment& environment) {
  const std::string thread = std::to_string(thread_number);
  ItemList& list = *environment.list;
  while (const std::optional<PageClaim> claim = job.ClaimPage()) {
    const std::string page = std::to_string(claim->page);
    const AddressMode mode =
        environment.mode != nullptr ? environment.mode->Get() : AddressMode::kNone;
    const std::optional<std::string> address =
        ListingPageAddress(mode, *claim->target, claim->page);
    const std::string text = address ? environment.fetch(*address) : std::string();
    LogLine(environment, "  线程：" + thread + "  正在读取宝贝列表 第：  " + page + " /" +
                             std::to_string(claim->target->PageCount) + " 页\r\n");

    if (address && text.empty()) {
      LogLine(environment, "  线程：" + thread + "  第 " + page + " 页读取失败\r\n");
    } else if (address) {
      const PageTemplate* used = nullptr;
      const std::vector<ListedItem> items = ExtractListedItems(CutItemArea(text), &used);
      if (used == nullptr) {
        LogLine(environment, "  线程：" + thread + "  第 " + page + " 页未识别到宝贝列表\r\n");
      }
      for (const ListedItem& item : items) {
        ItemRow row;
        row[kNameColumn] = item.name;
        row[kPriceColumn] = item.price;
        row[kAddressColumn] = "http://" + environment.item_host + "/item.htm?id=" + item.number;
        row[kIdColumn] = item.number;
        list.Append(std::move(row));
      }
    }
    job.MarkPageRead(*claim);
    LogLine(environment, "  线程：" + thread + "  读取成功，成功提取了：  " +
                             std::to_string(list.RowCount()) + "  个宝贝\r\n");
    if (job.AllPagesClaimed()) {
      LogLine(environment,
              "  宝贝下载完成 【共提取了：  " + std::to_string(list.RowCount()) + "  个宝贝】\r\n");
    }
  }
}

}  // namespace corvane
