/*
 * Maps navigation tabs to pages and collection modes, and paints the strip below them. One table
 * feeds this: RoleOfTab reads it by number, TabShowing searches it the other way round, and
 * ShowTab passes the row it finds to StripPicture. The texts of the address row come from a
 * separate switch over the mode.
 */
#include "app/banner_strip.h"

#include <QLinearGradient>
#include <QPainter>
#include <array>

#include "app/qt_text.h"

namespace corvane::app {
namespace {

// The rows stand in the order of BannerTab's numbers, because RoleOfTab takes row tab_number - 1
// without comparing the tab field. A row out of place would give a click the wrong page.
constexpr std::array<BannerTabRole, 7> kRoles = {{
    {BannerTab::kStart, "开始页面", Page::kStart, AddressMode::kNone, "", "开始"},
    {BannerTab::kItem, "单个采集", Page::kCollect, AddressMode::kItem,
     "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个", "单品"},
    {BannerTab::kCategory, "列表采集", Page::kCollect, AddressMode::kCategory,
     "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集", "列表"},
    {BannerTab::kShop, "店铺采集", Page::kCollect, AddressMode::kShop,
     "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集", "店铺"},
    {BannerTab::kSettings, "下载配置", Page::kSettings, AddressMode::kNone,
     "可以对采集的一些信息进行设置", "配置"},
    {BannerTab::kHelp, "使用帮助", Page::kHelp, AddressMode::kNone, "", "帮助"},
    {BannerTab::kExit, "退出系统", std::nullopt, AddressMode::kNone, "", ""},
}};

// Each tab's shade: the banner colour and five neighbours of it.
QColor ShadeOf(BannerTab tab) {
  static const QColor kShades[6] = {QColor(179, 71, 24),  QColor(196, 96, 30),
                                    QColor(168, 60, 60),  QColor(150, 90, 20),
                                    QColor(110, 100, 90), QColor(70, 120, 150)};
  // Tabs count from 1 and shades from 0; the clamp gives kExit (7) the sixth shade instead of
  // reading past the array.
  return kShades[std::clamp(static_cast<int>(tab), 1, 6) - 1];
}

// The strip's picture: the tab's shade fading out, with the tab's word at the left.
QPixmap StripPicture(const BannerTabRole& role) {
  const QColor shade = ShadeOf(role.tab);
  QPixmap picture(704, 38);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 704, 0);
  gradient.setColorAt(0, shade);
  gradient.setColorAt(0.25, shade.lighter(170));
  gradient.setColorAt(1, QColor(245, 247, 252));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 60));
  // The circles shrink to the right: centres at x = 24, 50, 76, 102 and 128, radii from 8 down to
  // 4. The word is drawn after them and so lies on top.
  for (int i = 0; i < 5; ++i) painter.drawEllipse(QPoint(24 + i * 26, 19), 8 - i, 8 - i);
  painter.setPen(QColor(255, 255, 255, 230));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(14);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 150, 38), Qt::AlignCenter, FromUtf8(role.strip_name));
  return picture;
}

}  // namespace

const BannerTabRole* RoleOfTab(int tab_number) {
  if (tab_number < 1 || tab_number > static_cast<int>(kRoles.size())) return nullptr;
  return &kRoles[static_cast<size_t>(tab_number - 1)];
}

std::optional<BannerTab> TabShowing(Page page, AddressMode mode) {
  for (const BannerTabRole& role : kRoles) {
    if (role.page != page) continue;
    // Only the collect page has several rows, so only there does the mode decide. kHelp with kShop
    // still gives the help tab; kCollect with kNone matches no row.
    if (page != Page::kCollect || role.mode == mode) return role.tab;
  }
  return std::nullopt;
}

namespace {

// The hint and the label of each mode.
struct ModeTexts {
  const char* hint;
  const char* label;
};

ModeTexts TextsOfMode(AddressMode mode) {
  switch (mode) {
    case AddressMode::kItem:
      return {"请输入宝贝地址", "宝贝地址："};
    case AddressMode::kCategory:
      return {"请输入列表地址", "列表地址："};
    case AddressMode::kShop:
      return {"请输入店铺地址", "店铺地址："};
    case AddressMode::kNone:
      break;
  }
  return {"", "商品地址："};
}

}  // namespace

const char* HintOfMode(AddressMode mode) { return TextsOfMode(mode).hint; }

const char* LabelOfMode(AddressMode mode) { return TextsOfMode(mode).label; }

BannerStrip::BannerStrip(QWidget* parent) : QLabel(parent) {
  setObjectName(FromUtf8("画板8"));
  setGeometry(-1, 65, 704, 38);
  description_ = new QLabel(this);
  description_->setObjectName(FromUtf8("透明标签14"));
  // Starts to the right of the 150 pixels in which StripPicture centres the tab's word.
  description_->setGeometry(160, 10, 528, 24);
}

void BannerStrip::ShowTab(BannerTab tab) {
  const BannerTabRole* role = RoleOfTab(static_cast<int>(tab));
  // kExit has no page, so the strip keeps what it showed before.
  if (role == nullptr || !role->page) return;
  setPixmap(StripPicture(*role));
  description_->setText(FromUtf8(role->description));
}

QString BannerStrip::description() const { return description_->text(); }

}  // namespace corvane::app
