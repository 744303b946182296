#include "package/package_format.h"

#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "text/text_replace.h"
#include "text/time_text.h"

namespace corvane {
namespace {

constexpr std::string_view kHeader4 =
    "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
    "运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,开始时间,"
    "心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,修改时间,"
    "上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,用户输入名-值对,商家编码,"
    "销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n";

constexpr std::string_view kHeader5 =
    "version 1.00,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n"
    "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,"
    "auction_increment,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_invoice,"
    "has_warranty,approve_status,has_showcase,list_time,description,cateProps,postage_id,"
    "has_discount,modified,upload_fail_msg,picture_status,auction_point,picture,video,skuProps,"
    "inputPids,inputValues,outer_id,propAlias,auto_fill,num_id,local_cid,navigation_type,"
    "user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame,features,item_size,"
    "item_weight,wireless_desc\r\n"
    "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
    "运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,宝贝属性,邮费模版ID,"
    "会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
    "用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,本地ID,宝贝分类,账户名称,宝贝状态,"
    "闪电发货,新品,食品专项,尺码库,物流体积,物流重量,无线详情\r\n";

// Builds one row field by field in placeholder form.
class RowBuilder {
 public:
  // A field the layout encloses in quotes, whose own double quotes are already doubled.
  RowBuilder& Quoted(std::string_view text) {
    Separate();
    row_.append(kQuotePlaceholder);
    // A placeholder in the text becomes a double quote in the file: double it like one.
    const std::string inner = ReplaceAll(
        text, kQuotePlaceholder, std::string(kQuotePlaceholder) + std::string(kQuotePlaceholder));
    row_.append(inner);
    // A text ending in "|*" would join the closing placeholder into a placeholder of its own
    // and leave "*|" behind; such a field is closed with a plain double quote instead.
    const std::string closed = inner + std::string(kQuotePlaceholder);
    if (ReplaceQuotePlaceholders(closed) == ReplaceQuotePlaceholders(inner) + "\"") {
      row_.append(kQuotePlaceholder);
    } else {
      row_.push_back('"');
    }
    return *this;
  }

  // A quoted field whose text does not carry its double quotes doubled.
  RowBuilder& QuotedRaw(std::string_view text) { return Quoted(ReplaceAll(text, "\"", "\"\"")); }

  // A field the layout leaves unquoted; it is quoted when its text would break the row.
  RowBuilder& Plain(std::string_view text) {
    if (text.find_first_of(",\"\r\n") != std::string_view::npos ||
        text.find(kQuotePlaceholder) != std::string_view::npos) {
      return QuotedRaw(text);
    }
    Separate();
    row_.append(text);
    return *this;
  }

  // Fixed text of the layout (already in placeholder form) or an empty field.
  RowBuilder& Constant(std::string_view text = {}) {
    Separate();
    row_.append(text);
    return *this;
  }

  std::string Finish() { return std::move(row_) + "\r\n"; }

 private:
  void Separate() {
    if (fields_++ > 0) row_.push_back(',');
  }

  std::string row_;
  int fields_ = 0;
};

constexpr std::string_view kQuotedOne = "|*|1|*|";
constexpr std::string_view kTwoQuotes = "|*||*|";

std::string Row4(const ItemRecord& r, std::string_view mall_host) {
  RowBuilder b;
  b.Quoted(r.title).Plain(r.cid).Quoted(r.seller_cids).Constant("0");
  b.Quoted(r.state).Quoted(r.city).Constant(kQuotedOne).Plain(r.price).Constant("0");
  b.Plain(r.num).Plain(r.valid_thru).Plain(r.freight_payer);
  b.Plain(r.post_fee).Plain(r.ems_fee).Plain(r.express_fee);
  b.Constant().Constant().Constant("0").Plain(r.has_warranty);
  b.Constant("1").Constant("0").Constant("1").Quoted(r.list_time).Constant();
  b.Quoted(r.desc).Constant().Quoted(r.props).Constant().Constant();
  b.Constant("0").Constant("0").Quoted(r.modified).Plain(r.approve_status).Constant();
  b.Constant("0").Quoted(r.PictureList).Constant(kTwoQuotes).Quoted(r.sku_props);
  b.Quoted(r.input_pids).Quoted(r.input_str).Quoted(r.outer_id);
  b.Quoted(r.property_alias + ";").Constant("0");
  b.QuotedRaw(r.num_iid).Plain(r.num_iid);
  b.QuotedRaw("http://" + std::string(mall_host) + "/item.htm?id=" + r.num_iid + "&");
  return b.Finish();
}

std::string Row5(const ItemRecord& r) {
  RowBuilder b;
  b.Quoted(r.title).Plain(r.cid).Quoted(r.seller_cids).Constant("1");
  b.Quoted(r.state).Quoted(r.city).Constant("1").Plain(r.price).Constant("0");
  b.Plain(r.num).Plain(r.valid_thru).Plain(r.freight_payer);
  b.Plain(r.post_fee).Plain(r.ems_fee).Plain(r.express_fee);
  b.Constant("0").Plain(r.has_warranty).Constant("1").Constant("0").Quoted(r.list_time);
  b.Quoted(r.desc).Quoted(r.props).Constant("0").Constant("0").Quoted(r.modified);
  b.Plain(r.approve_status).Constant().Constant("0").Quoted(r.PictureList).Constant(kTwoQuotes);
  b.Quoted(r.sku_props).Quoted(r.input_pids).Quoted(r.input_str).Quoted(r.outer_id);
  b.Quoted(r.property_alias).Constant("0").Plain(r.num_iid).Constant("0").Constant("2");
  b.Constant().Constant("1").Constant("0").Constant("0").Plain(r.food_security);
  b.Quoted(r.features).Plain(r.item_size).Plain(r.item_weight).Quoted(r.wireless_desc);
  return b.Finish();
}

// The reason as one log line's text.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

std::string PackageHeader(int layout) { return std::string(layout == 4 ? kHeader4 : kHeader5); }

std::string BuildPackageRow(const ItemRecord& record, int layout, std::string_view mall_host) {
  if (layout == 4) return Row4(record, mall_host);
  if (layout == 5) return Row5(record);
  return "";
}

std::string ReplaceQuotePlaceholders(std::string_view text) {
  return ReplaceAll(text, kQuotePlaceholder, "\"");
}

bool WritePackage(const std::string& output_path, int layout, std::string_view package_rows,
                  ActivityLog& log, const Clock& clock, std::string* error) {
  std::string text = PackageHeader(layout);
  text.append(package_rows);
  std::string reason;
  if (!ReplaceFileAtomically(PathFromUtf8(output_path), Utf8ToGbk(ReplaceQuotePlaceholders(text)),
                             &reason)) {
    reason = OneLine(std::move(reason));
    log.Append(LogTimeStamp(clock) + " 文件写失败！" + reason + "\r\n");
    if (error != nullptr) *error = std::move(reason);
    return false;
  }
  // The path follows, so the seller reads where the package went; the line still begins as
  // readers of the log look for it.
  log.Append(LogTimeStamp(clock) + " 文件写成功！" + output_path + "\r\n");
  return true;
}

}  // namespace corvane
