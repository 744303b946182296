#include "ui/gdi_plus_layer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>

namespace corvane::ui {
namespace {

// The input has red in its lowest byte and the result has blue there. 0x1847B3 splits into 18, 47
// and B3, which reversed gives B34718 below the default alpha FF. An alpha of 120 is 0x78, and
// alpha 0 still keeps the colour.
TEST(GdiPlusLayerTest, ToArgbSwapsRedAndBlueAndPutsAlphaOnTop) {
  EXPECT_EQ(ToArgb(0x1847B3), 0xFFB34718u);
  EXPECT_EQ(ToArgb(0xFFFFFF, 120), 0x78FFFFFFu);
  EXPECT_EQ(ToArgb(0x000000, 60), 0x3C000000u);
  EXPECT_EQ(ToArgb(0x112233, 0), 0x00332211u);
}

// The status must be read before the next wrapper call, since a success overwrites an earlier
// failure with kOk.
TEST(GdiPlusLayerTest, LastStatusFollowsEveryCallAndFailedCreateLeavesWrapperEmpty) {
  GdiFontFamily family;
  EXPECT_FALSE(family.CreateFromName("No Such Family 9f3a"));
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kFontFamilyNotFound);
  EXPECT_FALSE(family.IsCreated());
  GdiFont font;
  EXPECT_FALSE(font.Create(family, 12, 0, 2));  // later calls with the empty wrapper fail too
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kInvalidParameter);
  GdiSolidBrush brush;
  EXPECT_TRUE(brush.Create(0xFF000000));
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kOk);
}

// Delete() succeeds on an empty wrapper, so it can be called without checking. Other calls on an
// empty one give a neutral result: colour 0, or false from AddLine().
TEST(GdiPlusLayerTest, DeletingTwiceOrNeverCreatedDoesNothing) {
  GdiSolidBrush brush;
  EXPECT_TRUE(brush.Delete());
  brush.Create(0xFF00FF00);
  EXPECT_TRUE(brush.Delete());
  EXPECT_TRUE(brush.Delete());
  EXPECT_FALSE(brush.IsCreated());
  EXPECT_EQ(brush.GetColor(), 0u);
  GdiGraphicsPath path;
  EXPECT_TRUE(path.Delete());
  EXPECT_FALSE(path.AddLine(0, 0, 1, 1));
}

// Without a count the list's own length, 2, is used. A smaller count is accepted, but one beyond
// the list is rejected.
TEST(GdiPlusLayerTest, SurroundColoursWithoutCountUseTheWholeList) {
  GdiGraphicsPath path;
  path.Create();
  path.AddArc(0, 0, 40, 20, 180, 180);
  GdiPathGradientBrush brush;
  ASSERT_TRUE(brush.CreateFromPath(path));
  const std::uint32_t colours[] = {0x00FFFFFF, 0xFF000000};
  EXPECT_TRUE(brush.SetSurroundColors(colours));
  int count = 1;
  EXPECT_TRUE(brush.SetSurroundColors(colours, &count));
  EXPECT_EQ(count, 1);
  count = 3;
  EXPECT_FALSE(brush.SetSurroundColors(colours, &count));
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kInvalidParameter);
}

// With y growing downwards, 180 degrees is the left middle (0, 50), and a sweep of 90 ends at the
// top middle (50, 0). The four points are one Bezier curve: start, two control points, end.
TEST(GdiPlusLayerTest, ArcsRunClockwiseFromTheStartAngle) {
  GdiGraphicsPath path;
  path.Create();
  path.AddArc(0, 0, 100, 100, 180, 90);  // left middle, over the upper left, to the top middle
  const std::vector<GdiPointF> points = path.GetPathPoints();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_FLOAT_EQ(points.front().x, 0);
  EXPECT_FLOAT_EQ(points.front().y, 50);
  EXPECT_NEAR(points.back().x, 50, 1e-4);
  EXPECT_NEAR(points.back().y, 0, 1e-4);
  EXPECT_LT(points[1].y, 50);  // control points lie towards the upper left corner
}

TEST(GdiPlusLayerTest, FigureClosesOnlyWhenAskedAndNextLineStartsANewOne) {
  GdiGraphicsPath path;
  path.Create();
  path.AddLine(0, 0, 10, 0);
  path.AddLine(10, 10, 0, 10);  // joins the open figure
  path.CloseFigure();
  path.AddLine(20, 0, 30, 0);
  const std::vector<std::uint8_t> types = path.GetPathTypes();
  const std::vector<std::uint8_t> expected = {kPathPointStart,
                                              kPathPointLine,
                                              kPathPointLine,
                                              kPathPointLine,
                                              kPathPointLine | kPathPointCloseSubpath,
                                              kPathPointStart,
                                              kPathPointLine};
  EXPECT_EQ(types, expected);
}

TEST(GdiPlusLayerTest, ImageFromBytesDecodesOrReportsUnknownFormat) {
  QImage source(3, 2, QImage::Format_ARGB32);
  source.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  source.save(&buffer, "PNG");
  GdiImage image;
  ASSERT_TRUE(image.LoadFromBytes(png));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  // Twenty bytes hold the PNG signature but not a complete header. The failed load also discards
  // the image loaded before, so the width becomes 0.
  EXPECT_FALSE(image.LoadFromBytes(png.left(20)));
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kUnknownImageFormat);
  EXPECT_EQ(image.GetWidth(), 0);
}

TEST(GdiPlusLayerTest, GraphicsDrawsOntoABitmapWithArgbColours) {
  GdiBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateEmpty(20, 10));
  QImage target = bitmap.ToGdiBitmap(0xFF000000);
  ASSERT_FALSE(target.isNull());
  GdiGraphics g;
  ASSERT_TRUE(g.CreateFromHdc(&target));
  GdiGraphics second;
  EXPECT_FALSE(second.CreateFromHdc(&target));  // one drawing at a time
  EXPECT_EQ(GdiLastStatus(), GdiStatus::kWrongState);
  GdiSolidBrush brush;
  brush.Create(ToArgb(0x1847B3));
  EXPECT_TRUE(g.FillRectangle(brush, 0, 0, 10, 10));
  GdiPen pen;
  pen.Create(0xFFFFFFFF, 1);
  EXPECT_TRUE(g.DrawLine(pen, 15, 0, 15, 10));
  g.Delete();
  // One pixel inside the rectangle, one on the line, and one in the gap between them that must
  // keep the background.
  EXPECT_EQ(target.pixel(3, 3), 0xFFB34718u);
  EXPECT_EQ(target.pixel(15, 5), 0xFFFFFFFFu);
  EXPECT_EQ(target.pixel(12, 5), 0xFF000000u);
}

TEST(GdiPlusLayerTest, MeasuredStringFitsItsLayoutAndGrowsWithTheText) {
  GdiBitmap bitmap;
  bitmap.CreateEmpty(100, 40);
  QImage target = bitmap.ToGdiBitmap(0xFF000000);
  GdiGraphics g;
  ASSERT_TRUE(g.CreateFromHdc(&target));
  GdiFontFamily family;
  // Needs this font on the host; without it the test stops here.
  ASSERT_TRUE(family.CreateFromName("WenQuanYi Micro Hei"));
  GdiFont font;
  ASSERT_TRUE(font.Create(family, 12, 0, 2));
  GdiStringFormat format;
  format.Create();
  format.SetAlignment(1);
  GdiRectF two;
  GdiRectF four;
  ASSERT_TRUE(g.MeasureString("采集", font, {0, 0, 100, 40}, format, &two));
  ASSERT_TRUE(g.MeasureString("列表采集", font, {0, 0, 100, 40}, format, &four));
  // Twice as many characters need not measure exactly twice as wide, so half as much again is
  // enough.
  EXPECT_GT(four.width, two.width * 1.5f);
  EXPECT_GE(two.height, 12);
  EXPECT_NEAR(two.x + two.width / 2, 50, 1);  // centred in the layout
  GdiSolidBrush white;
  white.Create(0xFFFFFFFF);
  EXPECT_TRUE(g.DrawString("采集", font, white, {0, 0, 100, 40}, format));
  g.Delete();
  int lit = 0;
  for (int y = 0; y < 40; ++y) {
    // Counts bright pixels on the black background, which proves that text was drawn without
    // depending on the exact glyph shapes.
    for (int x = 0; x < 100; ++x) lit += qRed(target.pixel(x, y)) > 128 ? 1 : 0;
  }
  EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace corvane::ui
