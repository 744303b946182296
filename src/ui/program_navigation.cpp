#include "ui/program_navigation.h"

#include <QFile>
#include <utility>

namespace corvane::ui {
namespace {

struct TabSource {
  const char* caption;
  const char* picture;
};

constexpr TabSource kTabs[] = {
    {"开始页面", ":/corvane/tab_pictures/start.png"},
    {"单个采集", ":/corvane/tab_pictures/single.png"},
    {"列表采集", ":/corvane/tab_pictures/list.png"},
    {"店铺采集", ":/corvane/tab_pictures/shop.png"},
    {"下载配置", ":/corvane/tab_pictures/settings.png"},
    {"使用帮助", ":/corvane/tab_pictures/help.png"},
    {"退出系统", ":/corvane/tab_pictures/exit.png"},
};

QByteArray ReadResource(const char* path) {
  // A picture that cannot be opened gives an empty array, so its tab is still made, with its
  // caption.
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::vector<NavTab> ProgramTabs() {
  std::vector<NavTab> tabs;
  for (const TabSource& source : kTabs) {
    NavTab tab;
    tab.caption = source.caption;
    tab.picture = ReadResource(source.picture);
    tabs.push_back(std::move(tab));
  }
  return tabs;
}

void ConfigureProgramNavigationBar(NavigationBar& bar, QWidget* host,
                                   NavigationBar::ClickCallback callback) {
  bar.Attach(host, kBannerTabWidth, kBannerTabHeight, kBannerCaptionColour, kBannerBackgroundColour,
             QByteArray(), 0, 0, 1, 0);
  bar.SetClickCallback(std::move(callback));
  const std::vector<NavTab> tabs = ProgramTabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    bar.AddTab(tabs[i]);
    if (i == 1) bar.AddSeparator(5);
  }
}

}  // namespace corvane::ui
