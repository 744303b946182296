#pragma once

// The drawing layer: small wrappers, one per kind of drawing object (graphics, brushes, pens,
// paths, font families, fonts, string formats, images, bitmaps), over QPainter and Qt's value
// types. Only what the navigation bar draws with is here. Each method converts its arguments,
// does one drawing operation, records its status in the layer-wide last status and returns
// true when that status is kOk; a wrapper whose create failed stays empty, and every later use
// of it fails with kInvalidParameter. Colours are ARGB (alpha in the top byte). Used on the GUI
// thread only; the last status is shared by every wrapper without a lock.
//
// Where this differs from the flat drawing API it keeps the names of: texts are UTF-8; a path
// gradient is drawn as an elliptical radial gradient from the centre point to the path's bounds
// with the first surround colour (the only shape the program uses); copying a wrapper copies
// Qt's implicitly shared value, so deleting one copy never invalidates the other.

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

class QPainter;
class QPaintDevice;

namespace corvane::ui {

// The status values the layer reports (the numbering of the flat drawing API).
enum class GdiStatus : int {
  kOk = 0,
  kGenericError = 1,
  kInvalidParameter = 2,
  kOutOfMemory = 3,
  kWrongState = 8,
  kUnknownImageFormat = 13,
  kFontFamilyNotFound = 14,
};

// The status of the most recent call of any wrapper.
GdiStatus GdiLastStatus();

// A Windows COLORREF (0x00BBGGRR) as ARGB with the given alpha: red and blue change places.
std::uint32_t ToArgb(std::uint32_t colorref, int alpha = 255);

// Path point types as the flat API reports them.
inline constexpr std::uint8_t kPathPointStart = 0;
inline constexpr std::uint8_t kPathPointLine = 1;
inline constexpr std::uint8_t kPathPointBezier = 3;
inline constexpr std::uint8_t kPathPointCloseSubpath = 0x80;

// Pixel format of an empty bitmap (32 bits a pixel with alpha).
inline constexpr int kPixelFormat32bppArgb = 0x26200A;

struct GdiPointF {
  float x = 0;
  float y = 0;
};

struct GdiRectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

class GdiGraphicsPath;

// Any brush. The native brush is made on use so that later settings (a path gradient's centre
// and colours) take effect.
class GdiBrush {
 public:
  virtual ~GdiBrush() = default;
  // Frees the brush; does nothing when there is none.
  bool Delete();
  bool IsCreated() const { return created_; }
  // The brush to paint with; a no-brush when none was created.
  virtual QBrush NativeBrush() const = 0;

 protected:
  bool created_ = false;
};

class GdiSolidBrush : public GdiBrush {
 public:
  bool Create(std::uint32_t argb);
  bool SetColor(std::uint32_t argb);
  // 0 when no brush was created.
  std::uint32_t GetColor() const;
  QBrush NativeBrush() const override;

 private:
  std::uint32_t argb_ = 0;
};

// A gradient along the line from point 1 to point 2, repeated (tiled) beyond it.
class GdiLinearGradientBrush : public GdiBrush {
 public:
  bool Create(GdiPointF point1, GdiPointF point2, std::uint32_t color1, std::uint32_t color2);
  QBrush NativeBrush() const override;

 private:
  GdiPointF point1_;
  GdiPointF point2_;
  std::uint32_t color1_ = 0;
  std::uint32_t color2_ = 0;
};

class GdiPathGradientBrush : public GdiBrush {
 public:
  // Takes the path's bounds; the centre point starts at the middle of the bounds, the centre
  // and surround colours start white.
  bool CreateFromPath(const GdiGraphicsPath& path);
  bool SetCenterPoint(GdiPointF point);
  bool SetCenterColor(std::uint32_t argb);
  // Uses `*count` colours when `count` is given (more than the list holds, or fewer than one,
  // is kInvalidParameter), else the whole list; writes the number used back into `*count`.
  bool SetSurroundColors(std::span<const std::uint32_t> colors, int* count = nullptr);
  QBrush NativeBrush() const override;

 private:
  GdiRectF bounds_;
  GdiPointF center_;
  std::uint32_t center_color_ = 0xFFFFFFFF;
  std::vector<std::uint32_t> surround_colors_{0xFFFFFFFF};
};

class GdiPen {
 public:
  // `unit` 0 (world) and 2 (pixel) are the same here: nothing is scaled.
  bool Create(std::uint32_t argb, float width, int unit = 0);
  bool Delete();
  bool IsCreated() const { return pen_.has_value(); }
  const std::optional<QPen>& NativePen() const { return pen_; }

 private:
  std::optional<QPen> pen_;
};

// A path of figures. Lines and arcs added while a figure is open join it: the figure runs on
// from its last point to the start of what is added. Closing the figure makes the next line or
// arc start a new one.
class GdiGraphicsPath {
 public:
  // `fill_mode` 0 alternate (even-odd), 1 winding.
  bool Create(int fill_mode = 0);
  bool AddLine(float x1, float y1, float x2, float y2);
  // An arc of the ellipse inside the box, from `start_angle` sweeping `sweep_angle` degrees,
  // both clockwise from the positive x axis (y grows downwards).
  bool AddArc(float x, float y, float width, float height, float start_angle, float sweep_angle);
  bool CloseFigure();
  bool Reset();
  bool Delete();
  bool IsCreated() const { return created_; }
  int GetPointCount() const;
  // Every point of the path, Bézier control points included, and each point's type
  // (kPathPoint…, with kPathPointCloseSubpath on the last point of a closed figure).
  std::vector<GdiPointF> GetPathPoints() const;
  std::vector<std::uint8_t> GetPathTypes() const;
  GdiRectF GetBounds() const;
  const QPainterPath& NativePath() const { return path_; }

 private:
  // Moves to (x, y) when no figure is open, else joins it with a line.
  void ContinueFigureAt(QPointF point);

  bool created_ = false;
  bool figure_open_ = false;
  QPainterPath path_;
  std::set<int> closing_points_;  // indexes of the last points of closed figures
};

// The installed fonts (the only collection the layer knows).
class GdiFontCollection {};

class GdiFontFamily {
 public:
  // Fails with kFontFamilyNotFound when no installed font has that family name.
  bool CreateFromName(std::string_view name, const GdiFontCollection* collection = nullptr);
  bool Delete();
  bool IsCreated() const { return !family_.isEmpty(); }
  const QString& Name() const { return family_; }

 private:
  QString family_;
};

class GdiFont {
 public:
  // `style`: 1 bold, 2 italic, 4 underline, 8 strikeout; `unit`: 0 world and 2 pixel (em size in
  // pixels), 3 point.
  bool Create(const GdiFontFamily& family, float em_size, int style, int unit);
  bool Delete();
  bool IsCreated() const { return font_.has_value(); }
  const std::optional<QFont>& NativeFont() const { return font_; }

 private:
  std::optional<QFont> font_;
};

// Alignment values: 0 near, 1 centre, 2 far.
class GdiStringFormat {
 public:
  bool Create(int format_flags = 0, int language = 0);
  bool SetAlignment(int alignment);
  bool SetLineAlignment(int alignment);
  bool Delete();
  bool IsCreated() const { return created_; }
  // The QPainter text flags for this format (word wrap, alignment).
  int NativeFlags() const;

 private:
  bool created_ = false;
  int alignment_ = 0;
  int line_alignment_ = 0;
};

class GdiImage {
 public:
  virtual ~GdiImage() = default;
  // Decodes an image file held in memory (PNG, JPEG, BMP, GIF, …). kUnknownImageFormat when it
  // does not decode. The ICM flag has no effect.
  bool LoadFromBytes(std::span<const std::byte> bytes, bool icm = false);
  bool LoadFromBytes(const QByteArray& bytes, bool icm = false);
  // 0 when there is no image.
  int GetWidth() const;
  int GetHeight() const;
  bool Dispose();
  bool IsCreated() const { return !image_.isNull(); }
  const QImage& NativeImage() const { return image_; }

 protected:
  QImage image_;
};

class GdiBitmap : public GdiImage {
 public:
  // A fully transparent bitmap; only kPixelFormat32bppArgb is supported.
  bool CreateEmpty(int width, int height, int pixel_format = kPixelFormat32bppArgb);
  // The bitmap composed over the background colour, as an opaque image to paint into; a null
  // image when there is no bitmap.
  QImage ToGdiBitmap(std::uint32_t background_argb);
};

// Drawing onto a paint device (a widget during its paint event, an image, a pixmap).
class GdiGraphics {
 public:
  GdiGraphics();
  ~GdiGraphics();
  GdiGraphics(const GdiGraphics&) = delete;
  GdiGraphics& operator=(const GdiGraphics&) = delete;

  // Starts drawing on the device; kWrongState when the device is being drawn on already.
  bool CreateFromHdc(QPaintDevice* device);
  // Finishes what was drawn so far (the flat API's get and release of the device context).
  bool Flush();
  bool Delete();
  bool IsCreated() const { return painter_ != nullptr; }

  bool Clear(std::uint32_t argb);
  bool FillRectangle(const GdiBrush& brush, float x, float y, float width, float height);
  bool DrawLine(const GdiPen& pen, float x1, float y1, float x2, float y2);
  bool DrawPath(const GdiPen& pen, const GdiGraphicsPath& path);
  bool FillPath(const GdiBrush& brush, const GdiGraphicsPath& path);
  bool DrawString(std::string_view text, const GdiFont& font, const GdiBrush& brush,
                  GdiRectF layout, const GdiStringFormat& format);
  // The rectangle the text takes inside `layout`; false (and `*bounds` unchanged) on failure.
  bool MeasureString(std::string_view text, const GdiFont& font, GdiRectF layout,
                     const GdiStringFormat& format, GdiRectF* bounds);
  // Draws the whole image scaled into the rectangle. `source_unit` 2 (pixel) is the only one.
  bool DrawImageRect(const GdiImage& image, float x, float y, float width, float height,
                     int source_unit = 2);

 private:
  std::unique_ptr<QPainter> painter_;
};

}  // namespace corvane::ui
