#include "copyjob/item_preview.h"

#include "collect/item_list.h"
#include "copyjob/copy_job_environment.h"
#include "copyjob/item_failure.h"
#include "copyjob/item_fields.h"
#include "package/item_record.h"
#include "text/text_replace.h"
#include "text/xml_path.h"

namespace corvane {
namespace {

// The record holds a quoted field's double quotes doubled; the seller reads one.
std::string PlainText(const std::string& field) { return ReplaceAll(field, "\"\"", "\""); }

}  // namespace

ItemPreview PreviewFirstItem(const CopyJobEnvironment& environment, const CancelToken* cancel) {
  ItemPreview preview;
  if (environment.list == nullptr || environment.list->RowCount() == 0) {
    preview.error = "列表中没有宝贝，请先采集或导入宝贝";
    return preview;
  }
  preview.item_id = environment.list->Row(0)[kIdColumn];
  if (preview.item_id.empty()) {
    preview.error = "列表第一个宝贝没有ID";
    return preview;
  }
  if (environment.credentials.empty()) {
    preview.error = "没有可用的应用凭证";
    return preview;
  }

  // Each pair in turn while the answer carries an error message, as a worker retries.
  XmlPath xml;
  TransferResult answer;
  bool loaded = false;
  for (const CredentialPair& pair : environment.credentials) {
    answer = FetchItemAnswer(environment, preview.item_id, pair, cancel);
    if (cancel != nullptr && cancel->cancelled()) {
      preview.error = "预览已取消";
      return preview;
    }
    loaded = xml.Load(answer.body);
    if (xml.GetValue("@1/msg").empty()) break;
  }
  if (const std::string fault = ItemAnswerFault(answer, xml, loaded); !fault.empty()) {
    preview.error = "宝贝 " + preview.item_id + " 获取失败：" + fault;
    return preview;
  }

  preview.title_before = xml.GetValue("item_get_response/item/title");
  preview.price_before = xml.GetValue("item_get_response/item/price");
  ItemRecord record;
  ReadBasicFields(xml, *environment.settings, &record);
  ReadDescriptionTexts(xml, *environment.settings, &record);
  FitRecordToGbk(&record, nullptr);
  const TitleLength length =
      FitTitleLength(&record.title, environment.settings->page().shorten_titles);
  preview.title_after = PlainText(record.title);
  preview.price_after = record.price;
  preview.title_bytes = length.bytes;
  preview.title_shortened = length.shortened;
  preview.price_not_a_number =
      !environment.settings->page().price_rules.empty() && !PriceValue(preview.price_before);
  return preview;
}

}  // namespace corvane
