#include "ui/navigation_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QHelpEvent>
#include <QRawFont>
#include <QToolTip>

#include "navigation_bar_fixture.h"

namespace corvane::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Red, green and blue are 0xB3, 0x47 and 0x18, the same bytes as in the 0x1847B3 given to Attach
// below, where red is the low byte. Their sum, 274, is the base of the lightness limits in the
// pixel tests.
const QRgb kBackground = qRgb(179, 71, 24);

using NavigationBarTest = NavigationBarFixture;

TEST_F(NavigationBarTest, TabsAreLaidOutFiveApartWithTheFirstSelected) {
  ASSERT_EQ(bar_->TabCount(), 7);
  // Each left edge is 70 after the one before, 65 of tab and 5 of gap, so tab 7 starts at 425 and
  // ends at 490.
  const float lefts[] = {5, 75, 145, 215, 285, 355, 425};
  for (int n = 1; n <= 7; ++n) {
    const GdiRectF r = bar_->TabRect(n);
    EXPECT_EQ(r.x, lefts[n - 1]) << n;
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 65);
    EXPECT_EQ(r.height, 58);
  }
  EXPECT_EQ(bar_->Tab(3)->caption, "列表采集");
  EXPECT_EQ(bar_->SelectedIndex(), 1);
  EXPECT_TRUE(bar_->IsTabSelected(1));
  EXPECT_FALSE(bar_->IsTabSelected(2));
  // Tabs count from 1, so 0 and 8 name no tab and must answer false.
  EXPECT_FALSE(bar_->IsTabSelected(0));
  EXPECT_FALSE(bar_->IsTabSelected(8));
  EXPECT_THAT(clicks_, IsEmpty());  // the first tab's selection calls nobody
  EXPECT_EQ(bar_->geometry(), host_->rect());
}

TEST_F(NavigationBarTest, HitTestLooksAtXOnlyWithStrictEdges) {
  // Tab n is hit only when left < x < left + 65. Tab 1 spans 5 to 70: 5.01 and 69.99 hit it, while
  // 5 and 70 themselves give 0, as do the gaps and everything from 490 on.
  const struct {
    float x;
    int tab;
  } cases[] = {{4, 0},   {5, 0},   {5.01f, 1}, {69.99f, 1}, {70, 0},  {72, 0},
               {75, 0},  {76, 2},  {349, 5},   {350, 0},    {352, 0}, {355, 0},
               {356, 6}, {489, 7}, {490, 0},   {700, 0},    {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(bar_->HitTest(c.x), c.tab) << c.x;
  bar_->OnMouseMove(30, 62);  // the strip under the tabs counts as the tab above
  EXPECT_EQ(bar_->HoverIndex(), 1);
}

TEST_F(NavigationBarTest, HoverFollowsThePointerAndGapsAndLeavingClearIt) {
  // The first grab builds the off-screen buffer, so the moves below act on a bar that has been
  // painted; a hover before that is tested separately.
  Render();
  Send(QEvent::MouseMove, Middle(3));
  EXPECT_EQ(bar_->HoverIndex(), 3);
  EXPECT_EQ(bar_->DrawnHoverIndex(), 3);
  Send(QEvent::MouseMove, 72);  // the gap between tabs 1 and 2
  EXPECT_EQ(bar_->HoverIndex(), 0);
  EXPECT_EQ(bar_->DrawnHoverIndex(), 0);
  Send(QEvent::MouseMove, Middle(4));
  EXPECT_EQ(bar_->DrawnHoverIndex(), 4);
  Send(QEvent::MouseMove, 650);  // right of the last tab
  EXPECT_EQ(bar_->DrawnHoverIndex(), 0);
  Send(QEvent::MouseMove, Middle(7));
  // The pointer goes from tab 7 straight out of the widget with no further move, so the Leave
  // event alone has to clear the hover.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bar_, &leave);
  EXPECT_EQ(bar_->HoverIndex(), 0);
  EXPECT_EQ(bar_->DrawnHoverIndex(), 0);
}

TEST_F(NavigationBarTest, PressAndReleaseOnATabSelectsItAndCallsBackOnce) {
  Click(Middle(3), Middle(3));
  EXPECT_THAT(clicks_, ElementsAre(3));
  EXPECT_TRUE(bar_->IsTabSelected(3));
  EXPECT_FALSE(bar_->IsTabSelected(1));
  EXPECT_EQ(bar_->SelectedIndex(), 3);
}

TEST_F(NavigationBarTest, ReleaseDecidesTheTabAndThePressedOneIsNeverCalled) {
  Click(Middle(2), Middle(6));
  EXPECT_THAT(clicks_, ElementsAre(6));
  EXPECT_FALSE(bar_->IsTabSelected(2));
  clicks_.clear();
  Click(Middle(4), 72);              // released in a gap
  Click(Middle(4), 600);             // released right of the last tab
  Click(Middle(4), Middle(4), 200);  // dragged down and released over the page below
  Click(Middle(3), Middle(3), -5);   // dragged up out of the window
  EXPECT_THAT(clicks_, IsEmpty());
  EXPECT_EQ(bar_->SelectedIndex(), 6);
}

TEST_F(NavigationBarTest, ClickOnTheSelectedTabCallsNobody) {
  Click(Middle(1), Middle(1));
  EXPECT_THAT(clicks_, IsEmpty());
  // The callback follows a change of selection, not each click: clicking 7, 7, 2, 7 reports 7, 2,
  // 7.
  Click(Middle(7), Middle(7));
  Click(Middle(7), Middle(7));  // "退出系统" again after its dialog: nothing until another tab
  EXPECT_THAT(clicks_, ElementsAre(7));
  Click(Middle(2), Middle(2));
  Click(Middle(7), Middle(7));
  EXPECT_THAT(clicks_, ElementsAre(7, 2, 7));
}

TEST_F(NavigationBarTest, AttachClearsTheCallbackSoItMustBeSetAfterwards) {
  // This callback would record 102 and the fixture's own would record 2, so the empty list below
  // shows that neither survives Attach. Selecting a tab works without a callback all the same.
  bar_->SetClickCallback([this](int n) { clicks_.push_back(100 + n); });
  bar_->Attach(host_, 65, 58, std::nullopt, 0x1847B3, {}, 0, 0, 1, 0);
  EXPECT_FALSE(bar_->HasClickCallback());
  EXPECT_EQ(bar_->TabCount(), 0);
  bar_->AddTab(NavTab{{}, "甲", 0, {}, 0, 0});
  bar_->AddTab(NavTab{{}, "乙", 0, {}, 0, 0});
  Click(Middle(2), Middle(2));
  EXPECT_THAT(clicks_, IsEmpty());
  EXPECT_TRUE(bar_->IsTabSelected(2));
}

TEST_F(NavigationBarTest, CallbackMayResetTheBar) {
  // The tabs vanish while the release is still being handled, so the bar must not rely on a tab
  // once it has called back.
  bar_->SetClickCallback([this](int n) {
    clicks_.push_back(n);
    bar_->Reset();
  });
  Click(Middle(5), Middle(5));
  EXPECT_THAT(clicks_, ElementsAre(5));
  EXPECT_EQ(bar_->TabCount(), 0);
}

TEST_F(NavigationBarTest, TooltipShowsOverItsTabOnly) {
  bar_->Attach(host_, 65, 58, 0xFFFFFF, 0x1847B3, {}, 0, 0, 1, 0);
  bar_->AddTab(NavTab{{}, "甲", 0, {}, 0, 0});
  bar_->AddTab(NavTab{{}, "乙", 0, "打开设置", 0, 0});
  window_.show();
  // Sends the help event directly, which spares the test the delay before a real tooltip. The tab
  // without a text is asked first, while no tooltip is up that could be mistaken for its own.
  const auto ask = [&](int x) {
    QHelpEvent help(QEvent::ToolTip, QPoint(x, 20), bar_->mapToGlobal(QPoint(x, 20)));
    QApplication::sendEvent(bar_, &help);
  };
  ask(Middle(1));
  EXPECT_FALSE(QToolTip::isVisible());
  ask(Middle(2));
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("打开设置"));
  // The tooltip belongs to the whole application, so it is told to hide instead of being left to
  // later tests.
  QToolTip::hideText();
}

TEST(NavigationBarShapeTest, TopRoundedRectIsAnOpenFigureUpRoundAndDown) {
  GdiGraphicsPath path;
  path.Create();
  NavigationBar::AddTopRoundedRect(path, 10, 20, 40, 30, 5);
  const std::vector<GdiPointF> points = path.GetPathPoints();
  const std::vector<std::uint8_t> types = path.GetPathTypes();
  ASSERT_EQ(points.size(), types.size());
  // The points on the outline (starts, line ends, the end of every Bézier segment).
  std::vector<std::pair<float, float>> outline;
  int bezier = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(types[i] & kPathPointCloseSubpath, 0) << "the figure stays open";
    // The low three bits hold the point type. A Bézier segment has three points, two controls and
    // its end, so only every third one is kept; && keeps the counter from moving on other points.
    if ((types[i] & 0x7) == kPathPointBezier && ++bezier % 3 != 0) continue;
    outline.emplace_back(points[i].x, points[i].y);
  }
  EXPECT_EQ(types.front(), kPathPointStart);
  // The rectangle spans x 10 to 50 and y 20 to 50. Its straight edges stop 5 short of a corner, at
  // (10, 25) and (15, 20), but the turn itself runs from (10, 22.5) to (12.5, 20): the 5 acts as
  // the diameter of the corner, not its radius.
  const std::vector<std::pair<float, float>> expected = {
      {10, 50}, {10, 25},    {10, 22.5f}, {12.5f, 20}, {15, 20},
      {45, 20}, {47.5f, 20}, {50, 22.5f}, {50, 25},    {50, 50}};
  ASSERT_EQ(outline.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(outline[i].first, expected[i].first, 1e-3) << i;
    EXPECT_NEAR(outline[i].second, expected[i].second, 1e-3) << i;
  }
  const GdiRectF bounds = path.GetBounds();
  EXPECT_NEAR(bounds.x, 10, 1e-3);
  EXPECT_NEAR(bounds.y, 20, 1e-3);
  EXPECT_NEAR(bounds.width, 40, 1e-3);
  EXPECT_NEAR(bounds.height, 30, 1e-3);
}

// Plain sum of the channels, from 0 for black to 765 for white.
int Lightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

// Counts the pixels of a rectangle that are lighter in `a` than in `b`.
int LighterPixels(const QImage& a, const QImage& b, QRect r) {
  int n = 0;
  // QRect's bottom() and right() are the last row and column inside it, hence <=. The rectangle
  // must lie within both images.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (Lightness(a.pixel(x, y)) > Lightness(b.pixel(x, y))) ++n;
    }
  }
  return n;
}

TEST_F(NavigationBarTest, PlainSelectedAndSeparatorPixels) {
  const QImage plain = Render();
  ASSERT_EQ(plain.size(), QSize(736, 64));
  EXPECT_EQ(plain.pixel(2, 30), kBackground);              // before the first tab
  EXPECT_EQ(plain.pixel(TabLeft(2) + 3, 8), kBackground);  // a plain tab has no effect
  EXPECT_EQ(plain.pixel(600, 30), kBackground);
  // The selected first tab: a white gloss over its upper half and a dark outer outline.
  EXPECT_GT(Lightness(plain.pixel(TabLeft(1) + 3, 5)), Lightness(kBackground) + 60);
  EXPECT_EQ(plain.pixel(TabLeft(1) + 3, 45), kBackground);
  EXPECT_LT(Lightness(plain.pixel(TabLeft(1), 30)), Lightness(kBackground));
  // The separator after the fifth position: x = 352 from y = 4 down.
  EXPECT_LT(Lightness(plain.pixel(352, 30)), Lightness(kBackground));
  // Exact background above the line and on both sides of it shows that the separator is one pixel
  // wide with no soft edge, in the gap from 350 to 355.
  EXPECT_EQ(plain.pixel(352, 2), kBackground);
  EXPECT_EQ(plain.pixel(351, 30), kBackground);
  EXPECT_EQ(plain.pixel(353, 30), kBackground);
}

TEST_F(NavigationBarTest, HoverAddsGlossAndBottomGlowButNotOnTheSelectedTab) {
  const QImage plain = Render();
  Send(QEvent::MouseMove, Middle(3));
  const QImage hover = Render();
  const int x3 = TabLeft(3);
  // The gloss must lighten all 200 pixels, whereas the glow need only lighten more than 100 of its
  // 270.
  EXPECT_EQ(LighterPixels(hover, plain, QRect(x3 + 3, 3, 10, 20)), 10 * 20);  // gloss
  EXPECT_GT(LighterPixels(hover, plain, QRect(x3 + 10, 50, 45, 6)), 100);     // glow
  EXPECT_EQ(hover.pixel(x3 + 3, 45), plain.pixel(x3 + 3, 45));                // beside the glow
  // Other tabs are untouched.
  EXPECT_EQ(hover.copy(QRect(TabLeft(2), 0, 65, 58)), plain.copy(QRect(TabLeft(2), 0, 65, 58)));
  // Moving on redraws tab 3 plain.
  Send(QEvent::MouseMove, 72);
  EXPECT_EQ(Render().copy(QRect(x3, 0, 65, 58)), plain.copy(QRect(x3, 0, 65, 58)));
  // Hovering over the selected tab keeps the selected look.
  Send(QEvent::MouseMove, Middle(1));
  EXPECT_EQ(Render().copy(QRect(TabLeft(1), 0, 65, 58)), plain.copy(QRect(TabLeft(1), 0, 65, 58)));
}

TEST_F(NavigationBarTest, PressedLookStaysAfterAReleaseOutsideUntilTheTabIsRedrawn) {
  const QImage plain = Render();
  const int x4 = TabLeft(4);
  const QRect tab4(x4, 0, 65, 58);
  Send(QEvent::MouseMove, Middle(4));
  Send(QEvent::MouseButtonPress, Middle(4));
  const QImage pressed = Render();
  // The pressed gloss runs from clear at the top to white at the bottom.
  EXPECT_GT(Lightness(pressed.pixel(x4 + 3, 54)), Lightness(kBackground) + 60);
  EXPECT_LT(Lightness(pressed.pixel(x4 + 3, 4)), Lightness(kBackground) + 30);
  // Sent without the move that Click makes first: that move would redraw tab 4 plain before the
  // release arrived.
  Send(QEvent::MouseButtonRelease, 600);  // released right of the last tab
  EXPECT_EQ(Render().copy(tab4), pressed.copy(tab4));
  EXPECT_THAT(clicks_, IsEmpty());
  EXPECT_TRUE(bar_->IsTabSelected(1));
  Send(QEvent::MouseMove, 600);  // leaving the tab redraws it plain
  EXPECT_EQ(Render().copy(tab4), plain.copy(tab4));
}

TEST_F(NavigationBarTest, ClickMovesTheSelectedLook) {
  const QImage before = Render();
  Click(Middle(5), Middle(5));
  // Takes the pointer off the tabs, so that the grab shows selection without any hover.
  Send(QEvent::MouseMove, 650);
  const QImage after = Render();
  const QRect tab1(TabLeft(1), 0, 65, 58);
  const QRect tab5(TabLeft(5), 0, 65, 58);
  EXPECT_EQ(after.pixel(TabLeft(1) + 3, 5), kBackground);
  EXPECT_EQ(after.pixel(TabLeft(5) + 3, 5), before.pixel(TabLeft(1) + 3, 5));
  EXPECT_NE(after.copy(tab1), before.copy(tab1));
  EXPECT_NE(after.copy(tab5), before.copy(tab5));
}

TEST_F(NavigationBarTest, CaptionsAreDrawnAsCjkGlyphsNotEmptyBoxes) {
  const QImage plain = Render();
  // "单个采集" (tab 2) and "列表采集" (tab 3) share their last two characters.
  const auto caption_area = [&](int n, int from, int to) {
    // Columns from `from` up to but not including `to`, in the 17 rows above the tab's lower edge
    // at 58.
    return plain.copy(QRect(TabLeft(n) + from, 41, to - from, 17));
  };
  int white = 0;
  const QImage area2 = caption_area(2, 0, 65);
  for (int y = 0; y < area2.height(); ++y) {
    for (int x = 0; x < area2.width(); ++x) {
      if (Lightness(area2.pixel(x, y)) > 600) ++white;
    }
  }
  EXPECT_GT(white, 60);
  // Empty boxes for missing glyphs would look alike, so different characters must give different
  // pixels, and the shared pair must give the same ones at the same offset.
  EXPECT_NE(caption_area(2, 8, 32), caption_area(3, 8, 32));    // 单个 / 列表
  EXPECT_EQ(caption_area(2, 33, 57), caption_area(3, 33, 57));  // 采集 / 采集
}

TEST_F(NavigationBarTest, HoverBeforeTheFirstPaintDrawsNothingAndInvalidateRebuilds) {
  Send(QEvent::MouseMove, Middle(2));  // no buffer yet
  // The hover is recorded as drawn although there is no buffer to draw it in; the pending full
  // repaint covers it.
  EXPECT_EQ(bar_->DrawnHoverIndex(), 2);
  EXPECT_TRUE(bar_->FullRepaintPending());
  Render();
  EXPECT_FALSE(bar_->FullRepaintPending());
  // Only marks the bar for a full repaint; the flag stays set until the next paint, as the Render
  // above shows by clearing it.
  bar_->Invalidate();
  EXPECT_TRUE(bar_->FullRepaintPending());
}

TEST(CaptionFontFamilyTest, MissingPreferredFontsFallBackToAFamilyThatWritesChinese) {
  const char* const missing[] = {"没有这个字体", "No Such Font"};
  const std::string family = CaptionFontFamily(missing);
  ASSERT_FALSE(family.empty());
  // QRawFont stands for one physical font and does not borrow glyphs from others as QFont does, so
  // the check below tests the chosen family itself.
  const QRawFont raw = QRawFont::fromFont(QFont(QString::fromStdString(family)));
  for (QChar c : QString::fromUtf8("开始页面退出系统")) EXPECT_TRUE(raw.supportsCharacter(c));
  // An installed preferred family is taken as it is.
  const char* const installed[] = {"没有这个字体", "WenQuanYi Micro Hei"};
  // The unknown first name is skipped and the second taken, which needs that font on the machine
  // running the test.
  EXPECT_EQ(CaptionFontFamily(installed), "WenQuanYi Micro Hei");
}

}  // namespace
}  // namespace corvane::ui
