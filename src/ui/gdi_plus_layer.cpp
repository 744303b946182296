#include "ui/gdi_plus_layer.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace corvane::ui {
namespace {

// A success overwrites an earlier error, so a caller who wants the reason for a failure must read
// it before making another wrapper call.
GdiStatus g_last_status = GdiStatus::kOk;

// Records the status of the call that is ending and says whether it succeeded.
bool Report(GdiStatus status) {
  g_last_status = status;
  return status == GdiStatus::kOk;
}

QColor ColorFromArgb(std::uint32_t argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

QString TextFromUtf8(std::string_view text) {
  // The length is passed explicitly because a string_view need not end in a zero byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRectF ToQRect(GdiRectF r) { return QRectF(r.x, r.y, r.width, r.height); }

}  // namespace

GdiStatus GdiLastStatus() { return g_last_status; }

// With alpha 255, 0x00332211 splits into red 0x11, green 0x22 and blue 0x33 and comes out as
// 0xFF112233. Only the low eight bits of alpha count, so 256 becomes 0.
std::uint32_t ToArgb(std::uint32_t colorref, int alpha) {
  const std::uint32_t red = colorref & 0xFF;
  const std::uint32_t green = (colorref >> 8) & 0xFF;
  const std::uint32_t blue = (colorref >> 16) & 0xFF;
  return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (red << 16) | (green << 8) | blue;
}

// ---- brushes ----

bool GdiBrush::Delete() {
  // Only the flag is cleared; the derived class's settings stay in memory, but NativeBrush no
  // longer uses them.
  created_ = false;
  return Report(GdiStatus::kOk);
}

bool GdiSolidBrush::Create(std::uint32_t argb) {
  argb_ = argb;
  created_ = true;
  return Report(GdiStatus::kOk);
}

bool GdiSolidBrush::SetColor(std::uint32_t argb) {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  argb_ = argb;
  return Report(GdiStatus::kOk);
}

// 0 is also a valid colour (fully transparent black), so only the last status tells a missing
// brush from a brush of that colour.
std::uint32_t GdiSolidBrush::GetColor() const {
  Report(created_ ? GdiStatus::kOk : GdiStatus::kInvalidParameter);
  return created_ ? argb_ : 0;
}

QBrush GdiSolidBrush::NativeBrush() const {
  return created_ ? QBrush(ColorFromArgb(argb_)) : QBrush();
}

bool GdiLinearGradientBrush::Create(GdiPointF point1, GdiPointF point2, std::uint32_t color1,
                                    std::uint32_t color2) {
  // A line without length gives the gradient no direction. Clearing the flag also drops a gradient
  // that an earlier call had set up.
  if (point1.x == point2.x && point1.y == point2.y) {
    created_ = false;
    return Report(GdiStatus::kOutOfMemory);  // what the flat API answers for an empty line
  }
  point1_ = point1;
  point2_ = point2;
  color1_ = color1;
  color2_ = color2;
  created_ = true;
  return Report(GdiStatus::kOk);
}

QBrush GdiLinearGradientBrush::NativeBrush() const {
  if (!created_) return QBrush();
  // The points are in the painter's coordinates, not relative to the shape being filled. With
  // points at x 0 and x 10, a pixel at x 15 is halfway through the second repeat and gets the
  // middle colour.
  QLinearGradient gradient(point1_.x, point1_.y, point2_.x, point2_.y);
  gradient.setColorAt(0, ColorFromArgb(color1_));
  gradient.setColorAt(1, ColorFromArgb(color2_));
  gradient.setSpread(QGradient::RepeatSpread);  // wrap mode tile
  return QBrush(gradient);
}

// Only the bounds are copied, so changing or deleting the path afterwards does not affect the
// brush. GetPointCount records a status of its own, which the Report at either exit replaces.
bool GdiPathGradientBrush::CreateFromPath(const GdiGraphicsPath& path) {
  if (!path.IsCreated() || path.GetPointCount() < 2) {
    created_ = false;
    return Report(GdiStatus::kInvalidParameter);
  }
  bounds_ = path.GetBounds();
  // Bounds at (10, 20) sized 100 by 40 put the centre at (60, 40).
  center_ = {bounds_.x + bounds_.width / 2, bounds_.y + bounds_.height / 2};
  center_color_ = 0xFFFFFFFF;
  surround_colors_.assign(1, 0xFFFFFFFF);
  created_ = true;
  return Report(GdiStatus::kOk);
}

bool GdiPathGradientBrush::SetCenterPoint(GdiPointF point) {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  center_ = point;
  return Report(GdiStatus::kOk);
}

bool GdiPathGradientBrush::SetCenterColor(std::uint32_t argb) {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  center_color_ = argb;
  return Report(GdiStatus::kOk);
}

bool GdiPathGradientBrush::SetSurroundColors(std::span<const std::uint32_t> colors, int* count) {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  const int used = count != nullptr ? *count : static_cast<int>(colors.size());
  // An empty list fails here even without a count, so the stored list keeps at least one colour
  // and front() in NativeBrush is valid. The check also keeps the copy below within the span.
  if (used < 1 || used > static_cast<int>(colors.size())) {
    return Report(GdiStatus::kInvalidParameter);
  }
  surround_colors_.assign(colors.begin(), colors.begin() + used);
  if (count != nullptr) *count = used;
  return Report(GdiStatus::kOk);
}

QBrush GdiPathGradientBrush::NativeBrush() const {
  if (!created_) return QBrush();
  // The colour runs from the centre point to the edge of the bounds along every ray: an
  // ellipse through the farthest bounds edge in each direction.
  const float rx = std::max({center_.x - bounds_.x, bounds_.x + bounds_.width - center_.x, 1.0f});
  const float ry = std::max({center_.y - bounds_.y, bounds_.y + bounds_.height - center_.y, 1.0f});
  QRadialGradient gradient(QPointF(0, 0), 1.0);
  gradient.setColorAt(0, ColorFromArgb(center_color_));
  gradient.setColorAt(1, ColorFromArgb(surround_colors_.front()));
  gradient.setSpread(QGradient::PadSpread);
  QBrush brush(gradient);
  brush.setTransform(QTransform::fromTranslate(center_.x, center_.y).scale(rx, ry));
  return brush;
}

// ---- pen ----

bool GdiPen::Create(std::uint32_t argb, float width, int unit) {
  // A width of 0 is accepted: Qt draws it as a cosmetic pen, one pixel wide under any transform.
  // The unit is checked but not stored, and a rejected call also discards the previous pen.
  if (width < 0 || unit < 0 || unit > 6) {
    pen_.reset();
    return Report(GdiStatus::kInvalidParameter);
  }
  QPen pen(ColorFromArgb(argb));
  pen.setWidthF(width);
  pen_ = pen;
  return Report(GdiStatus::kOk);
}

bool GdiPen::Delete() {
  pen_.reset();
  return Report(GdiStatus::kOk);
}

// ---- path ----

bool GdiGraphicsPath::Create(int fill_mode) {
  if (fill_mode != 0 && fill_mode != 1) return Report(GdiStatus::kInvalidParameter);
  path_ = QPainterPath();
  path_.setFillRule(fill_mode == 0 ? Qt::OddEvenFill : Qt::WindingFill);
  // These are element indexes into path_, so they must be cleared whenever the path is replaced;
  // old ones would mark unrelated points as closing.
  closing_points_.clear();
  figure_open_ = false;
  created_ = true;
  return Report(GdiStatus::kOk);
}

// Shared by AddLine and AddArc to place their start point. In an open figure, a start equal to the
// current position adds nothing, so connected segments do not repeat their shared point.
void GdiGraphicsPath::ContinueFigureAt(QPointF point) {
  if (!figure_open_) {
    path_.moveTo(point);
    figure_open_ = true;
  } else if (path_.currentPosition() != point) {
    path_.lineTo(point);
  }
}

bool GdiGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  ContinueFigureAt(QPointF(x1, y1));
  path_.lineTo(x2, y2);
  return Report(GdiStatus::kOk);
}

bool GdiGraphicsPath::AddArc(float x, float y, float width, float height, float start_angle,
                             float sweep_angle) {
  if (!created_ || width <= 0 || height <= 0) return Report(GdiStatus::kInvalidParameter);
  const QRectF box(x, y, width, height);
  // Qt counts angles anticlockwise on the screen, the flat API clockwise.
  QPainterPath probe;
  // The probe finds the point where the arc begins without touching the real path. For a box at
  // (0, 0) sized 10 by 10 and a start angle of 90, the negated angle gives the bottom point (5,
  // 10).
  probe.arcMoveTo(box, -start_angle);
  // This must come before arcTo, which draws a line from the current position to the arc's start;
  // with no figure open, that would link the arc to the previous figure.
  ContinueFigureAt(probe.currentPosition());
  path_.arcTo(box, -start_angle, -sweep_angle);
  return Report(GdiStatus::kOk);
}

bool GdiGraphicsPath::CloseFigure() {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  // With no open figure the call succeeds and changes nothing, so closing twice is harmless.
  if (figure_open_) {
    path_.closeSubpath();
    // The index is taken after closeSubpath, which may append a line back to the start. Lines
    // (0,0) to (10,0) to (10,10) make three elements; closing adds a fourth, so index 3 is marked.
    // A figure already ending at its start gains no element and its existing last point is marked.
    closing_points_.insert(path_.elementCount() - 1);
    figure_open_ = false;
  }
  return Report(GdiStatus::kOk);
}

bool GdiGraphicsPath::Reset() {
  if (!created_) return Report(GdiStatus::kInvalidParameter);
  // A new QPainterPath starts with the even-odd rule, so the rule chosen in Create is saved and
  // put back.
  const Qt::FillRule rule = path_.fillRule();
  path_ = QPainterPath();
  path_.setFillRule(rule);
  closing_points_.clear();
  figure_open_ = false;
  return Report(GdiStatus::kOk);
}

bool GdiGraphicsPath::Delete() {
  created_ = false;
  path_ = QPainterPath();
  closing_points_.clear();
  figure_open_ = false;
  return Report(GdiStatus::kOk);
}

int GdiGraphicsPath::GetPointCount() const {
  Report(created_ ? GdiStatus::kOk : GdiStatus::kInvalidParameter);
  return created_ ? path_.elementCount() : 0;
}

std::vector<GdiPointF> GdiGraphicsPath::GetPathPoints() const {
  std::vector<GdiPointF> points;
  // The loop index is the one GetPathTypes uses, so entry i of both lists describes the same
  // point. A path that was not created has no elements and gives an empty list.
  for (int i = 0; i < path_.elementCount(); ++i) {
    const QPainterPath::Element e = path_.elementAt(i);
    points.push_back({static_cast<float>(e.x), static_cast<float>(e.y)});
  }
  Report(created_ ? GdiStatus::kOk : GdiStatus::kInvalidParameter);
  return points;
}

std::vector<std::uint8_t> GdiGraphicsPath::GetPathTypes() const {
  std::vector<std::uint8_t> types;
  for (int i = 0; i < path_.elementCount(); ++i) {
    std::uint8_t type = kPathPointLine;
    switch (path_.elementAt(i).type) {
      case QPainterPath::MoveToElement:
        type = kPathPointStart;
        break;
      case QPainterPath::LineToElement:
        type = kPathPointLine;
        break;
      default:
        type = kPathPointBezier;
        break;
    }
    if (closing_points_.count(i) != 0) type |= kPathPointCloseSubpath;
    types.push_back(type);
  }
  Report(created_ ? GdiStatus::kOk : GdiStatus::kInvalidParameter);
  return types;
}

GdiRectF GdiGraphicsPath::GetBounds() const {
  const QRectF r = path_.boundingRect();
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

// ---- fonts and formats ----

bool GdiFontFamily::CreateFromName(std::string_view name, const GdiFontCollection* /*collection*/) {
  // Clearing first means a failed lookup leaves the family empty, which is what IsCreated tests.
  family_.clear();
  const QString wanted = TextFromUtf8(name);
  const QStringList installed = QFontDatabase::families();
  // The name is compared with the installed list because QFont would silently substitute another
  // font for an unknown one. Case is ignored, but the whole name must match.
  const auto it = std::find_if(installed.begin(), installed.end(), [&](const QString& family) {
    return family.compare(wanted, Qt::CaseInsensitive) == 0;
  });
  if (wanted.isEmpty() || it == installed.end()) return Report(GdiStatus::kFontFamilyNotFound);
  // Keeps the installed spelling rather than the caller's.
  family_ = *it;
  return Report(GdiStatus::kOk);
}

bool GdiFontFamily::Delete() {
  family_.clear();
  return Report(GdiStatus::kOk);
}

bool GdiFont::Create(const GdiFontFamily& family, float em_size, int style, int unit) {
  // Reset comes first so that each failure below leaves no font behind.
  font_.reset();
  if (!family.IsCreated() || em_size <= 0) return Report(GdiStatus::kInvalidParameter);
  QFont font(family.Name());
  if (unit == 3) {
    font.setPointSizeF(em_size);
  } else if (unit == 0 || unit == 2) {
    // QFont takes whole pixel sizes above zero: 12.6 becomes 13, and 0.3 rounds to 0 and is raised
    // to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(em_size))));
  } else {
    return Report(GdiStatus::kInvalidParameter);
  }
  // The style bits combine, so 5 means bold and underlined.
  font.setBold((style & 1) != 0);
  font.setItalic((style & 2) != 0);
  font.setUnderline((style & 4) != 0);
  font.setStrikeOut((style & 8) != 0);
  font_ = font;
  return Report(GdiStatus::kOk);
}

bool GdiFont::Delete() {
  font_.reset();
  return Report(GdiStatus::kOk);
}

bool GdiStringFormat::Create(int /*format_flags*/, int /*language*/) {
  created_ = true;
  alignment_ = 0;
  line_alignment_ = 0;
  return Report(GdiStatus::kOk);
}

bool GdiStringFormat::SetAlignment(int alignment) {
  // The range check keeps the value a valid index into the tables in NativeFlags, which does no
  // check of its own.
  if (!created_ || alignment < 0 || alignment > 2) return Report(GdiStatus::kInvalidParameter);
  alignment_ = alignment;
  return Report(GdiStatus::kOk);
}

bool GdiStringFormat::SetLineAlignment(int alignment) {
  if (!created_ || alignment < 0 || alignment > 2) return Report(GdiStatus::kInvalidParameter);
  line_alignment_ = alignment;
  return Report(GdiStatus::kOk);
}

bool GdiStringFormat::Delete() {
  created_ = false;
  return Report(GdiStatus::kOk);
}

int GdiStringFormat::NativeFlags() const {
  static constexpr int kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  static constexpr int kVertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  // Alignment 1 with line alignment 2 gives word wrap, horizontally centred, at the bottom.
  return Qt::TextWordWrap | kHorizontal[alignment_] | kVertical[line_alignment_];
}

// ---- images ----

bool GdiImage::LoadFromBytes(std::span<const std::byte> bytes, bool icm) {
  return LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())),
                       icm);
}

bool GdiImage::LoadFromBytes(const QByteArray& bytes, bool /*icm*/) {
  // The old image goes first, so a failed load leaves the wrapper empty instead of showing the
  // previous picture.
  image_ = QImage();
  QImage decoded;
  if (bytes.isEmpty() || !decoded.loadFromData(bytes)) {
    return Report(GdiStatus::kUnknownImageFormat);
  }
  image_ = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // detached copy
  return Report(GdiStatus::kOk);
}

int GdiImage::GetWidth() const {
  Report(image_.isNull() ? GdiStatus::kInvalidParameter : GdiStatus::kOk);
  return image_.isNull() ? 0 : image_.width();
}

int GdiImage::GetHeight() const {
  Report(image_.isNull() ? GdiStatus::kInvalidParameter : GdiStatus::kOk);
  return image_.isNull() ? 0 : image_.height();
}

bool GdiImage::Dispose() {
  image_ = QImage();
  return Report(GdiStatus::kOk);
}

bool GdiBitmap::CreateEmpty(int width, int height, int pixel_format) {
  image_ = QImage();
  if (width <= 0 || height <= 0 || pixel_format != kPixelFormat32bppArgb) {
    return Report(GdiStatus::kInvalidParameter);
  }
  QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return Report(GdiStatus::kOutOfMemory);
  // QImage leaves new pixels uninitialised, so without this fill the bitmap would start with
  // arbitrary contents.
  bitmap.fill(Qt::transparent);
  image_ = bitmap;
  return Report(GdiStatus::kOk);
}

QImage GdiBitmap::ToGdiBitmap(std::uint32_t background_argb) {
  if (image_.isNull()) {
    Report(GdiStatus::kInvalidParameter);
    return QImage();
  }
  QImage out(image_.size(), QImage::Format_ARGB32_Premultiplied);
  // Forcing the top byte makes the background opaque whatever alpha the caller passes: 0x00FFFFFF
  // fills with solid white. Drawing over it then keeps each result pixel opaque, and image_ itself
  // is not changed.
  out.fill(ColorFromArgb(background_argb | 0xFF000000));
  QPainter painter(&out);
  painter.drawImage(0, 0, image_);
  // Ends painting before the image is handed out, so the caller can start a painter on it.
  painter.end();
  Report(GdiStatus::kOk);
  return out;
}

// ---- graphics ----

GdiGraphics::GdiGraphics() = default;
// Destruction goes through Delete and so sets the last status to kOk; read an error before the
// graphics object leaves scope. The device must still exist at this point because the painter is
// ended on it.
GdiGraphics::~GdiGraphics() { Delete(); }

bool GdiGraphics::CreateFromHdc(QPaintDevice* device) {
  // Ending the current painter first lets the same wrapper attach to the same device again without
  // failing the paintingActive check below.
  Delete();
  if (device == nullptr) return Report(GdiStatus::kInvalidParameter);
  if (device->paintingActive()) return Report(GdiStatus::kWrongState);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device)) return Report(GdiStatus::kGenericError);
  // The member is set only once begin has succeeded, so a non-null painter_ means an active
  // painter.
  painter_ = std::move(painter);
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::Flush() {
  if (!painter_) return Report(GdiStatus::kInvalidParameter);
  // QPainter draws straight into its device; there is nothing queued to hand over.
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::Delete() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::Clear(std::uint32_t argb) {
  if (!painter_) return Report(GdiStatus::kInvalidParameter);
  const QPainter::CompositionMode mode = painter_->compositionMode();
  // Source mode replaces pixels instead of blending; with the default mode, clearing to a
  // transparent colour would change nothing. The previous mode is restored because later draw
  // calls rely on it.
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
  const QPaintDevice* device = painter_->device();
  painter_->fillRect(QRect(0, 0, device->width(), device->height()), ColorFromArgb(argb));
  painter_->setCompositionMode(mode);
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::FillRectangle(const GdiBrush& brush, float x, float y, float width,
                                float height) {
  if (!painter_ || !brush.IsCreated()) return Report(GdiStatus::kInvalidParameter);
  painter_->fillRect(QRectF(x, y, width, height), brush.NativeBrush());
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::DrawLine(const GdiPen& pen, float x1, float y1, float x2, float y2) {
  if (!painter_ || !pen.IsCreated()) return Report(GdiStatus::kInvalidParameter);
  // The pen stays set on the painter, so drawing methods must set their own rather than assume a
  // default.
  painter_->setPen(*pen.NativePen());
  painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::DrawPath(const GdiPen& pen, const GdiGraphicsPath& path) {
  if (!painter_ || !pen.IsCreated() || !path.IsCreated()) {
    return Report(GdiStatus::kInvalidParameter);
  }
  painter_->strokePath(path.NativePath(), *pen.NativePen());
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::FillPath(const GdiBrush& brush, const GdiGraphicsPath& path) {
  if (!painter_ || !brush.IsCreated() || !path.IsCreated()) {
    return Report(GdiStatus::kInvalidParameter);
  }
  // Filling closes every open figure along a straight line, as QPainter does.
  painter_->fillPath(path.NativePath(), brush.NativeBrush());
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::DrawString(std::string_view text, const GdiFont& font, const GdiBrush& brush,
                             GdiRectF layout, const GdiStringFormat& format) {
  if (!painter_ || !font.IsCreated() || !brush.IsCreated() || !format.IsCreated()) {
    return Report(GdiStatus::kInvalidParameter);
  }
  painter_->setFont(*font.NativeFont());
  // QPainter colours text with the pen, so the brush is wrapped in one; this lets gradient brushes
  // fill text too.
  painter_->setPen(QPen(brush.NativeBrush(), 1));
  painter_->drawText(ToQRect(layout), format.NativeFlags(), TextFromUtf8(text));
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::MeasureString(std::string_view text, const GdiFont& font, GdiRectF layout,
                                const GdiStringFormat& format, GdiRectF* bounds) {
  if (!painter_ || !font.IsCreated() || !format.IsCreated() || bounds == nullptr) {
    return Report(GdiStatus::kInvalidParameter);
  }
  painter_->setFont(*font.NativeFont());
  const QRectF r =
      painter_->boundingRect(ToQRect(layout), format.NativeFlags(), TextFromUtf8(text));
  *bounds = {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
             static_cast<float>(r.height())};
  return Report(GdiStatus::kOk);
}

bool GdiGraphics::DrawImageRect(const GdiImage& image, float x, float y, float width, float height,
                                int source_unit) {
  if (!painter_ || !image.IsCreated() || source_unit != 2) {
    return Report(GdiStatus::kInvalidParameter);
  }
  // Bilinear filtering like the flat API's default; a large reduction is first scaled down with
  // area averaging so that a 128-pixel picture stays crisp at 36 pixels.
  const QImage& native = image.NativeImage();
  const QSize target(std::max(1, static_cast<int>(std::lround(width))),
                     std::max(1, static_cast<int>(std::lround(height))));
  const QImage source = target.width() < native.width() || target.height() < native.height()
                            ? native.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            : native;
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  painter_->drawImage(QRectF(x, y, width, height), source, QRectF(source.rect()));
  painter_->restore();
  return Report(GdiStatus::kOk);
}

}  // namespace corvane::ui
