#pragma once

// The banner's navigation bar as the window program sets it up: attached with tab size 65 × 58,
// white captions on RGB(179, 71, 24), single selection; then the click callback; then the tabs
// "开始页面" and "单个采集", a separator after the fifth tab position, and "列表采集",
// "店铺采集", "下载配置", "使用帮助", "退出系统", each with its picture from the resources.
// GUI thread only.

#include <cstdint>
#include <vector>

#include "ui/navigation_bar.h"

namespace corvane::ui {

inline constexpr int kBannerTabWidth = 65;
inline constexpr int kBannerTabHeight = 58;
inline constexpr std::uint32_t kBannerCaptionColour = 0xFFFFFF;     // COLORREF
inline constexpr std::uint32_t kBannerBackgroundColour = 0x1847B3;  // COLORREF of RGB(179, 71, 24)

// The seven tabs in order, pictures loaded from the resources.
std::vector<NavTab> ProgramTabs();

// Attaches the bar to the banner host, sets the callback and adds the tabs and the separator.
void ConfigureProgramNavigationBar(NavigationBar& bar, QWidget* host,
                                   NavigationBar::ClickCallback callback);

}  // namespace corvane::ui
