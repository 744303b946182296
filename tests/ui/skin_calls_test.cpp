#include "ui/skin_calls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/skin_engine.h"
#include "ui/theme_engine.h"
#include "ui/theme_skin_engine.h"

namespace corvane::ui {
namespace {

using ::testing::ElementsAre;

// Offers the functions named at construction and records every lookup and call.
class RecordingEngine : public SkinEngine {
 public:
  explicit RecordingEngine(std::vector<std::string> offered) : offered_(std::move(offered)) {}

  void* FindFunction(const char* name) override {
    lookups.emplace_back(name);
    for (std::string& offered : offered_) {
      // The address of the stored name serves as the function pointer, so Call can read the name
      // back from it. offered_ does not change after construction, which keeps these addresses
      // valid.
      if (offered == name) return &offered;
    }
    return nullptr;
  }
  // Works only with a pointer from this engine's FindFunction, since the cast takes it for a
  // std::string. The arguments are copied because the span is a view and may not outlive the call.
  std::int64_t Call(void* function, std::span<const std::int64_t> arguments) override {
    calls.push_back({*static_cast<std::string*>(function),
                     std::vector<std::int64_t>(arguments.begin(), arguments.end())});
    return 1;
  }

  struct CallRecord {
    std::string name;
    std::vector<std::int64_t> arguments;
  };
  std::vector<std::string> lookups;
  std::vector<CallRecord> calls;

 private:
  std::vector<std::string> offered_;
};

std::int64_t Address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

TEST(SkinCallsTest, EachCallPassesItsArgumentsInOrderWithTheStatedDefaults) {
  RecordingEngine engine(
      {"SkinH_AttachRes", "SkinH_SetTitleMenuBar", "SkinH_AdjustHSV", "SkinH_DetachEx"});
  const std::byte skin[5] = {};
  QWidget window;
  SkinAttach(&engine, skin);
  SkinSetTitleMenuBar(&engine, &window);
  SkinSetTitleMenuBar(&engine, &window, 1, 22, 0, 15);
  SkinAdjustHsv(&engine, 180, -14, 10);
  SkinDetach(&engine, &window);

  ASSERT_EQ(engine.calls.size(), 5u);
  EXPECT_EQ(engine.calls[0].name, "SkinH_AttachRes");
  EXPECT_THAT(engine.calls[0].arguments, ElementsAre(Address(skin), 5, 0, 0, 0, 0));
  EXPECT_THAT(engine.calls[1].arguments, ElementsAre(Address(&window), 1, 22, 0, 0));
  EXPECT_THAT(engine.calls[2].arguments, ElementsAre(Address(&window), 1, 22, 0, 15));
  EXPECT_EQ(engine.calls[3].name, "SkinH_AdjustHSV");
  EXPECT_THAT(engine.calls[3].arguments, ElementsAre(180, -14, 10));
  EXPECT_EQ(engine.calls[4].name, "SkinH_DetachEx");
  EXPECT_THAT(engine.calls[4].arguments, ElementsAre(Address(&window)));
}

TEST(SkinCallsTest, FunctionIsLookedUpAgainAtEveryCall) {
  RecordingEngine engine({"SkinH_AdjustHSV"});
  SkinAdjustHsv(&engine, 1, 2, 3);
  SkinAdjustHsv(&engine, 4, 5, 6);
  EXPECT_THAT(engine.lookups, ElementsAre("SkinH_AdjustHSV", "SkinH_AdjustHSV"));
  EXPECT_EQ(engine.calls.size(), 2u);
}

TEST(SkinCallsTest, MissingFunctionOrMissingEngineIsSkipped) {
  RecordingEngine engine({"SkinH_AdjustHSV"});
  const std::byte skin[1] = {};
  // The lookup returns null here, so the name is recorded but no call may follow.
  SkinAttach(&engine, skin, "secret", 1, 2, 3);
  SkinDetach(&engine, nullptr);
  EXPECT_THAT(engine.lookups, ElementsAre("SkinH_AttachRes", "SkinH_DetachEx"));
  EXPECT_TRUE(engine.calls.empty());
  SkinAdjustHsv(nullptr, 1, 2, 3);  // no engine: nothing to call, nothing breaks
}

class ThemeSkinEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = QApplication::palette(); }
  void TearDown() override { QApplication::setPalette(saved_); }
  QPalette saved_;
};

TEST_F(ThemeSkinEngineTest, SkinCallsDriveTheThemeOfTheApplication) {
  ThemeSkinEngine engine;
  const QByteArray theme = BuiltInThemeDescription();
  ASSERT_FALSE(theme.isEmpty());
  SkinAttach(&engine, std::as_bytes(std::span(theme.constData(), theme.size())));
  ASSERT_TRUE(engine.Theme().IsAttached());
  const QColor base = engine.Theme().BasePalette().color(QPalette::Window);
  // Compared through rgb() because QColor equality also looks at the colour model a value is
  // stored in.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), base.rgb());

  SkinAdjustHsv(&engine, 180, -14, 10);
  EXPECT_EQ(engine.Theme().Tint(), (HsvTint{180, -14, 10}));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(),
            TintColour(base, {180, -14, 10}).rgb());
}

TEST_F(ThemeSkinEngineTest, WindowArgumentThatIsNoLiveWidgetIsRefused) {
  ThemeSkinEngine engine;
  void* detach = engine.FindFunction("SkinH_DetachEx");
  ASSERT_NE(detach, nullptr);
  int not_a_widget = 0;
  const std::int64_t bogus[] = {Address(&not_a_widget)};
  // A refusal shows as 0, where the real widget below gives 1.
  EXPECT_EQ(engine.Call(detach, bogus), 0);
  QWidget widget;
  const std::int64_t real[] = {Address(&widget)};
  EXPECT_EQ(engine.Call(detach, real), 1);
}

TEST_F(ThemeSkinEngineTest, UnknownNamesAndForeignFunctionsAreRefused) {
  ThemeSkinEngine engine;
  // Names must match in full and in case; this one is only the start of SkinH_AttachRes.
  EXPECT_EQ(engine.FindFunction("SkinH_Attach"), nullptr);
  EXPECT_EQ(engine.FindFunction("skinh_attachres"), nullptr);
  int foreign = 0;
  EXPECT_EQ(engine.Call(&foreign, {}), 0);
  // Attach with an absurd length or no bytes reads nothing and changes nothing.
  void* attach = engine.FindFunction("SkinH_AttachRes");
  // Address first, then length: this claims 1 TiB at a single int.
  const std::int64_t huge[] = {Address(&foreign), std::int64_t{1} << 40};
  EXPECT_EQ(engine.Call(attach, huge), 0);
  const std::int64_t none[] = {0, 10};
  EXPECT_EQ(engine.Call(attach, none), 0);
  EXPECT_FALSE(engine.Theme().IsAttached());
}

}  // namespace
}  // namespace corvane::ui
