#include "ui/theme_engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <ostream>
#include <string>

namespace corvane::ui {
namespace {

// The result is a view into the string, which must outlive it.
std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

struct BadDescription {
  const char* name;
  std::string text;
  // A piece of text that the error message has to contain.
  const char* message_part;
};

// GoogleTest finds this by its name and signature; without it a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const BadDescription& d, std::ostream* os) { *os << d.name; }

class ThemeDescriptionRefusedTest : public ::testing::TestWithParam<BadDescription> {};

TEST_P(ThemeDescriptionRefusedTest, IsRefusedWithAMessageNamingTheFault) {
  std::string error;
  EXPECT_FALSE(ParseThemeDescription(Bytes(GetParam().text), &error).has_value());
  EXPECT_NE(error.find(GetParam().message_part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ThemeDescriptionRefusedTest,
    ::testing::Values(
        BadDescription{"Empty", "", "empty"},
        BadDescription{"OnlyComments", "; nothing\n\n", "empty"},
        BadDescription{"WrongHeader", "Window = #ffffff\n", "line 1"},
        BadDescription{"UnknownRole", "corvane-theme 1\nWindoww = #ffffff\n", "line 2"},
        BadDescription{"NamedColour", "corvane-theme 1\nWindow = red\n", "#rrggbb"},
        BadDescription{"ShortColour", "corvane-theme 1\nWindow = #fff\n", "#rrggbb"},
        BadDescription{"NoEquals", "corvane-theme 1\n\nWindow #ffffff\n", "line 3"},
        BadDescription{"TooLarge", "corvane-theme 1\n" + std::string(70000, ';'), "64 KiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeDescriptionTest, ColoursApplyToEveryGroupAndDisabledTextFades) {
  const std::string text =
      "; comment\ncorvane-theme 1\nstyle = Fusion\n  Window = #102030\nWindowText = #f0f0f0\n"
      "Disabled.Button = #010203\n";
  // The error pointer is optional; null means that no message is wanted.
  const std::optional<ThemeDescription> d = ParseThemeDescription(Bytes(text), nullptr);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->style, "Fusion");
  EXPECT_EQ(d->palette.color(QPalette::Active, QPalette::Window), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(d->palette.color(QPalette::Inactive, QPalette::Window), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(d->palette.color(QPalette::Disabled, QPalette::Button), QColor(1, 2, 3));
  // Disabled text lies halfway between Window and WindowText, which gives (128, 136, 144) here.
  EXPECT_EQ(d->palette.color(QPalette::Disabled, QPalette::WindowText),
            QColor((0x10 + 0xf0) / 2, (0x20 + 0xf0) / 2, (0x30 + 0xf0) / 2));
}

TEST(ThemeDescriptionTest, BuiltInDescriptionParses) {
  const QByteArray theme = BuiltInThemeDescription();
  std::string error;
  EXPECT_TRUE(
      ParseThemeDescription(std::as_bytes(std::span(theme.constData(), theme.size())), &error))
      << error;
}

int Hue(const QColor& c) { return c.hsvHue(); }

TEST(TintColourTest, HueTurnsAndWrapsAround) {
  EXPECT_EQ(Hue(TintColour(QColor(255, 0, 0), {120, 0, 0})), 120);
  // 300 + 90 = 390 wraps to 30; in the next check 30 - 180 = -150 wraps to 210.
  EXPECT_EQ(Hue(TintColour(QColor::fromHsv(300, 200, 200), {90, 0, 0})), 30);
  EXPECT_EQ(Hue(TintColour(QColor::fromHsv(30, 200, 200), {-180, 0, 0})), 210);
}

TEST(TintColourTest, SaturationAndBrightnessMoveTowardsTheirLimits) {
  const QColor c = QColor::fromHsv(200, 100, 100);
  EXPECT_EQ(TintColour(c, {0, -100, 0}).hsvSaturation(), 0);
  EXPECT_EQ(TintColour(c, {0, 100, 0}).hsvSaturation(), 255);
  // A negative value takes away that share of the current one: half of 100 leaves 50.
  EXPECT_EQ(TintColour(c, {0, -50, 0}).hsvSaturation(), 50);
  EXPECT_EQ(TintColour(c, {0, 0, 100}).value(), 255);
  EXPECT_EQ(TintColour(c, {0, 0, -100}).value(), 0);
  // A positive value covers that share of the distance to 255: 10 percent of 155 is 15.5, so 115
  // and 116 both pass.
  EXPECT_NEAR(TintColour(c, {0, 0, 10}).value(), 100 + 155 / 10, 1);
}

TEST(TintColourTest, GreyStaysGreyAndAlphaIsKept) {
  const QColor grey(128, 128, 128, 77);
  // Grey has no hue to turn, so the three channels must stay equal.
  const QColor tinted = TintColour(grey, {90, 0, 0});
  EXPECT_EQ(tinted.red(), tinted.green());
  EXPECT_EQ(tinted.green(), tinted.blue());
  EXPECT_EQ(tinted.alpha(), 77);
}

class ThemeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = QApplication::palette(); }
  // Runs after the locals of the test body are destroyed, the engine among them, so the saved
  // palette is the last one set.
  void TearDown() override { QApplication::setPalette(saved_); }

  bool AttachBuiltIn(ThemeEngine& engine, HsvTint tint = {}) {
    const QByteArray theme = BuiltInThemeDescription();
    // The span views the local theme, which is gone once this function returns.
    return engine.Attach(std::as_bytes(std::span(theme.constData(), theme.size())), tint);
  }

  QPalette saved_;
};

TEST_F(ThemeEngineTest, HsvTintChangesTheApplicationPaletteRoleByRole) {
  ThemeEngine engine;
  ASSERT_TRUE(AttachBuiltIn(engine, {0, 0, 0}));
  const QPalette base = engine.BasePalette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight}) {
    EXPECT_EQ(QApplication::palette().color(role).rgb(), base.color(role).rgb());
  }
  engine.AdjustHsv({180, -14, 10});
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight}) {
    const QColor now = QApplication::palette().color(role);
    EXPECT_EQ(now.rgb(), TintColour(base.color(role), {180, -14, 10}).rgb());
    // Adding 360 before the modulo keeps the difference from going negative: hues 30 and 210 give
    // -180, then 180. The margin of 1 allows for rounding to whole colour values.
    EXPECT_NEAR((Hue(now) - Hue(base.color(role)) + 360) % 360, 180, 1);
  }
  // The highlight is a strong colour: the tint is plain to see.
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);
  const QColor before = base.color(QPalette::Highlight);
  EXPECT_GT(std::abs(highlight.blue() - before.blue()), 80);
}

TEST_F(ThemeEngineTest, RefusedDescriptionLeavesTheLookAsItWas) {
  ThemeEngine engine;
  const QColor window = QApplication::palette().color(QPalette::Window);
  std::string error;
  const std::string bad = "not a theme";
  EXPECT_FALSE(engine.Attach(Bytes(bad), {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(engine.IsAttached());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
  engine.AdjustHsv({90, 0, 0});  // not attached: remembered only
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
}

TEST_F(ThemeEngineTest, DetachedWidgetKeepsTheUnthemedLookThroughLaterTints) {
  // Has to be read before Attach replaces the application palette.
  const QColor unthemed = QApplication::palette().color(QPalette::Window);
  QWidget parent;
  // The parent owns these widgets and deletes them when it goes out of scope.
  auto* banner = new QWidget(&parent);
  auto* inside = new QWidget(banner);
  auto* other = new QWidget(&parent);
  parent.show();  // a window takes application palette changes once it is shown
  ThemeEngine engine;
  ASSERT_TRUE(AttachBuiltIn(engine));
  engine.Detach(banner);
  engine.AdjustHsv({120, 20, -10});
  QApplication::processEvents();  // windows take the new palette from the event queue
  const QColor themed = QApplication::palette().color(QPalette::Window);
  // If both colours were equal, the checks below could not tell a detached widget from a themed
  // one.
  ASSERT_NE(themed, unthemed);
  EXPECT_EQ(banner->palette().color(QPalette::Window), unthemed);
  // Detaching covers the children as well: this widget was never passed to Detach itself.
  EXPECT_EQ(inside->palette().color(QPalette::Window), unthemed);
  EXPECT_EQ(other->palette().color(QPalette::Window), themed);
}

}  // namespace
}  // namespace corvane::ui
