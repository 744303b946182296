/*
 * Draws a row of tabs into an off-screen image and answers mouse input by redrawing single tabs in
 * that image. A paint event either rebuilds the whole image, when full_repaint_ is set, or copies
 * the damaged rectangle out of it. Mouse handlers turn x into a tab number through HitTest, change
 * the hover or selection state, then go through DrawTab, which patches the image and requests the
 * paint. Tab numbers start at 1 and 0 means none, while tabs_ and tab_rects_ are indexed from 0
 * and grow together. Attach has to come before AddTab, because each rectangle is computed once
 * from the tab size held at that moment.
 */
#include "ui/navigation_bar.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <cmath>
#include <utility>

#include "ui/navigation_bar_accessible.h"

namespace corvane::ui {
namespace {

constexpr int kGap = 5;  // pixels before every tab
constexpr int kCornerRadius = 5;
// Keeps both edge comparisons in HitTest strict: x = 5 against a tab starting at 5 gives a
// difference of 0, which is not above this margin, so the edge misses.
constexpr double kEdgeEpsilon = 1e-7;
constexpr float kCaptionFontSize = 12.0f;

// The captions' font: the Windows CJK family when installed, else the CJK family the setup
// installs on Linux.
constexpr const char* kCaptionFontFamilies[] = {"宋体", "WenQuanYi Micro Hei"};

std::uint32_t White(int alpha) { return ToArgb(0xFFFFFF, alpha); }
std::uint32_t Black(int alpha) { return ToArgb(0x000000, alpha); }

// The brush lives for one fill only. `from` and `to` are in the same coordinates as the path, so
// callers pass points that already include the tab's x offset.
void FillWithGradient(GdiGraphics& g, const GdiGraphicsPath& path, GdiPointF from,
                      std::uint32_t from_colour, GdiPointF to, std::uint32_t to_colour) {
  GdiLinearGradientBrush brush;
  brush.Create(from, to, from_colour, to_colour);
  g.FillPath(brush, path);
  brush.Delete();
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  InstallNavigationBarAccessibility();
  // Without tracking, Qt delivers move events only while a button is held, and the hover look
  // would never appear for a free pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the buffer: no erase, no flicker
}

NavigationBar::~NavigationBar() {
  // host_ reads null once the host is destroyed, so the filter is removed only from a live host.
  if (host_ != nullptr) host_->removeEventFilter(this);
}

void NavigationBar::SetClickCallback(ClickCallback callback) {
  click_callback_ = std::move(callback);
}

void NavigationBar::Invalidate() {
  full_repaint_ = true;
  update();
}

void NavigationBar::Attach(QWidget* host, int tab_width, int tab_height,
                           std::optional<std::uint32_t> caption_colour,
                           std::uint32_t background_colour, const QByteArray& background_picture,
                           int /*gloss_overlay*/, int /*gloss_mode*/, int single_selection,
                           int /*transparent_background*/) {
  // Reset comes first because it zeroes the sizes, colours and selection mode that are assigned
  // below.
  Reset();
  // The old host must lose the filter before host_ is overwritten; afterwards nothing here
  // remembers it.
  if (host_ != nullptr) host_->removeEventFilter(this);
  host_ = host;
  if (host != nullptr) {
    setParent(host);
    setGeometry(host->rect());
    host->installEventFilter(this);
    bar_width_ = host->parentWidget() != nullptr ? host->parentWidget()->width() : host->width();
    bar_height_ = host->height();
    // setParent hides a widget, so it has to be shown again.
    show();
  } else {
    bar_width_ = width();
    bar_height_ = height();
  }
  tab_width_ = tab_width;
  tab_height_ = tab_height;
  caption_colour_ = caption_colour.value_or(0);
  background_colour_ = background_colour;
  background_picture_ = background_picture;
  single_selection_ = single_selection;
  full_repaint_ = true;
  update();
}

void NavigationBar::RefreshParent() {
  QWidget* parent = host_ != nullptr ? host_->parentWidget() : parentWidget();
  if (parent != nullptr) parent->update();
}

// Requests no paint itself: a tab added after the image was built appears only once it is redrawn
// or the whole bar is invalidated.
void NavigationBar::AddTab(const NavTab& tab) {
  tabs_.push_back(tab);
  const int n = TabCount();
  // With a tab width of 80, tab 1 spans x = 5 to 85 and tab 2 spans 90 to 170. The new tab is
  // already counted in n, hence n - 1 widths but n gaps.
  const GdiRectF rect{static_cast<float>((n - 1) * tab_width_ + kGap * n), 0.0f,
                      static_cast<float>(tab_width_), static_cast<float>(tab_height_)};
  tab_rects_.push_back(rect);
  if (single_selection_ != 0 && n == 1) {
    tabs_.back().selected = 1;
    selected_index_ = 1;
  }
  if (!tab.tooltip.empty()) {
    tooltips_.push_back({n,
                         QRect(static_cast<int>(rect.x), static_cast<int>(rect.y),
                               static_cast<int>(rect.width), static_cast<int>(rect.height)),
                         QString::fromStdString(tab.tooltip)});
  }
  // Tells assistive technology that the list of children changed; skipped when nobody is
  // listening.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
}

void NavigationBar::AddSeparator(int v) { separators_.push_back(v); }

// Scans left to right and returns the first match. With tabs 80 wide, x = 84 gives 1, x = 85 to 90
// gives 0 and x = 91 gives 2.
int NavigationBar::HitTest(float x) const {
  for (int i = 0; i < TabCount(); ++i) {
    const GdiRectF& r = tab_rects_[static_cast<size_t>(i)];
    if (x - r.x > kEdgeEpsilon && x - (r.x + r.width) < -kEdgeEpsilon) return i + 1;
  }
  return 0;
}

GdiRectF NavigationBar::TabRect(int n) const {
  if (n < 1 || n > TabCount()) return {};
  return tab_rects_[static_cast<size_t>(n - 1)];
}

// The pointer refers into tabs_, so the next AddTab or Reset may leave it dangling; read it at
// once and do not keep it.
const NavTab* NavigationBar::Tab(int n) const {
  if (n < 1 || n > TabCount()) return nullptr;
  return &tabs_[static_cast<size_t>(n - 1)];
}

// Fills the shared background_brush_; the painting methods that call this delete the brush again
// as soon as their fill is done.
void NavigationBar::SetBackgroundColour(std::uint32_t colorref) {
  background_brush_.Create(ToArgb(colorref, 255));
}

void NavigationBar::PaintBackground(GdiGraphics& g) {
  SetBackgroundColour(background_colour_);
  g.FillRectangle(background_brush_, 0, 0, static_cast<float>(bar_width_),
                  static_cast<float>(bar_height_));
  background_brush_.Delete();
  GdiPen pen;
  pen.Create(Black(80), 1);
  for (int v : separators_) {
    // Lands inside the gap after tab v: with a tab width of 80, v = 1 gives 80 + 5 + 2 = 87,
    // between tab 1's end at 85 and tab 2's start at 90. Redrawing one tab therefore leaves the
    // separators intact.
    const float x = std::trunc(static_cast<float>(v * tab_width_ + kGap * v + 2));
    g.DrawLine(pen, x, 4, x, static_cast<float>(tab_height_));
  }
  pen.Delete();
}

void NavigationBar::PaintBackgroundRegion(GdiGraphics& g, int x, int y, int width, int height) {
  SetBackgroundColour(background_colour_);
  g.FillRectangle(background_brush_, static_cast<float>(x), static_cast<float>(y),
                  static_cast<float>(width), static_cast<float>(height));
  background_brush_.Delete();
}

void NavigationBar::AddRoundedRect(GdiGraphicsPath& path, float x, float y, float width,
                                   float height, int radius) {
  // Used as the width and height of each arc's box, so the corner curve itself has half this
  // radius. The lower bound of 1 keeps the arcs from collapsing to nothing.
  const float r = static_cast<float>(std::clamp(radius, 1, 100));
  const float right = x + width;
  const float bottom = y + height;
  // The arcs run clockwise from the top right corner. The path joins each arc to the next with a
  // straight line, which forms the sides, and CloseFigure supplies the top edge, so their order
  // matters.
  path.AddArc(right - r, y, r, r, 270, 90);
  path.AddArc(right - r - 1, bottom - r - 1, r + 1, r + 1, 0, 90);
  path.AddArc(x, bottom - r, r, r, 90, 90);
  path.AddArc(x, y, r, r, 180, 90);
  path.CloseFigure();
}

void NavigationBar::AddTopRoundedRect(GdiGraphicsPath& path, int x, int y, int width, int height,
                                      int radius) {
  // As in AddRoundedRect, `radius` is the size of the arc's box, while the straight lines stop a
  // full `radius` short of the corner.
  const auto f = [](int v) { return static_cast<float>(v); };
  path.AddLine(f(x), f(y + height), f(x), f(y + radius));
  path.AddArc(f(x), f(y), f(radius), f(radius), 180, 90);
  path.AddLine(f(x + radius), f(y), f(x + width - radius), f(y));
  path.AddArc(f(x + width - radius), f(y), f(radius), f(radius), 270, 90);
  path.AddLine(f(x + width), f(y + radius), f(x + width), f(y + height));
}

// Chooses one of three looks. Hover counts only for an unselected tab; otherwise pressed or
// selected applies, with pressed winning over selected; a tab that is none of these gets no
// decoration. All colours are translucent, so the result depends on what is already underneath.
void NavigationBar::DrawTabLook(GdiGraphics& g, const NavTab& tab, int x0, int hover, int pressed) {
  const int w = tab_width_;
  const int h = tab_height_;
  const float half = static_cast<float>(h) / 2;
  // Two nested one-pixel frames, dark outside and light inside. For a width of 80 the outer one
  // runs from x0 to x0 + 79 and the inner from x0 + 1 to x0 + 78, so both stay within the tab's
  // own box.
  const auto outline = [&](std::uint32_t inner_colour) {
    GdiGraphicsPath outer;
    outer.Create();
    AddRoundedRect(outer, static_cast<float>(x0), 0, static_cast<float>(w - 1),
                   static_cast<float>(h - 1), kCornerRadius);
    GdiPen outer_pen;
    outer_pen.Create(Black(60), 1);
    g.DrawPath(outer_pen, outer);
    GdiGraphicsPath inner;
    inner.Create();
    AddRoundedRect(inner, static_cast<float>(x0 + 1), 1, static_cast<float>(w - 3),
                   static_cast<float>(h - 3), kCornerRadius);
    GdiPen inner_pen;
    inner_pen.Create(inner_colour, 1);
    g.DrawPath(inner_pen, inner);
  };
  const GdiPointF top{static_cast<float>(x0 + 1), 1};

  if (hover != 0 && tab.selected == 0) {
    GdiGraphicsPath gloss;
    gloss.Create();
    // Covers the upper half: for a height of 60 the figure runs from y = 1 to 30, and the gradient
    // ends at the same y = 30.
    AddTopRoundedRect(gloss, x0 + 1, 1, w - 3, (h - 2) / 2, kCornerRadius);
    FillWithGradient(g, gloss, top, White(120), {top.x, half}, White(40));

    GdiGraphicsPath glow;
    glow.Create();
    // The upper half of an ellipse that reaches below the tab. For a height of 60 its box starts
    // at y = 39 and is 39 high, so the arc peaks at 39 and ends at 58.5. The brush is brightest at
    // the middle of the bottom edge and fades to nothing along the arc.
    glow.AddArc(static_cast<float>(x0 + 1), 0.65f * static_cast<float>(h),
                static_cast<float>(w - 3), static_cast<float>(h) - 0.35f * static_cast<float>(h),
                180, 180);
    GdiPathGradientBrush glow_brush;
    glow_brush.CreateFromPath(glow);
    glow_brush.SetCenterPoint(
        {static_cast<float>(x0) + static_cast<float>(w) / 2, static_cast<float>(h)});
    glow_brush.SetCenterColor(White(150));
    const std::uint32_t surround[] = {White(0)};
    glow_brush.SetSurroundColors(surround);
    g.FillPath(glow_brush, glow);
    glow_brush.Delete();

    outline(White(170));
  } else if (tab.selected != 0 || pressed != 0) {
    outline(White(80));
    GdiGraphicsPath gloss;
    gloss.Create();
    if (pressed != 0) {
      // Pressed brightens towards the bottom over nearly the full height; selected, below, is
      // brightest at the top and fades out by the middle.
      AddTopRoundedRect(gloss, x0 + 1, 1, w - 3, h - 2, kCornerRadius);
      FillWithGradient(g, gloss, top, White(0), {top.x, static_cast<float>(h - 2)}, White(100));
    } else {
      AddTopRoundedRect(gloss, x0 + 1, 1, w - 3, h / 2, kCornerRadius);
      FillWithGradient(g, gloss, top, White(100), {top.x, half}, White(0));
    }
  }
}

std::string CaptionFontFamily(std::span<const char* const> preferred) {
  const QStringList installed = QFontDatabase::families();
  const auto is_installed = [&installed](const QString& family) {
    return installed.contains(family, Qt::CaseInsensitive);
  };
  for (const char* name : preferred) {
    // Returns the name as the caller spelled it, even if the installed family differs in case.
    if (is_installed(QString::fromUtf8(name))) return name;
  }
  // Without them the captions must still show: the application's own font when it has the
  // characters, else any installed family that writes Simplified Chinese.
  const QString application = QGuiApplication::font().family();
  const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  if (chinese.contains(application, Qt::CaseInsensitive) && is_installed(application)) {
    return application.toStdString();
  }
  // With no family for Simplified Chinese at all, the application font is still named, so the
  // caller gets a usable request.
  return chinese.isEmpty() ? application.toStdString() : chinese.first().toStdString();
}

// Places a square picture of side s and, unless the caption is empty, a caption rectangle. The
// font family is looked up anew on each call, so a font change takes effect at the next redraw.
void NavigationBar::DrawTabContent(GdiGraphics& g, const NavTab& tab, int x0) {
  const float w = static_cast<float>(tab_width_);
  const float h = static_cast<float>(tab_height_);
  const float x = static_cast<float>(x0);

  GdiSolidBrush caption_brush;
  caption_brush.Create(ToArgb(caption_colour_, 255));
  GdiFontFamily family;
  family.CreateFromName(CaptionFontFamily(kCaptionFontFamilies));
  GdiFont font;
  font.Create(family, kCaptionFontSize, 0, 2);
  GdiStringFormat format;
  format.Create(0, 0);

  float s = 0;
  GdiPointF picture_at;
  std::optional<GdiRectF> caption_rect;
  if (tab.caption.empty()) {
    // For an 80 by 60 tab the side is 42, centred at x + 19, y = 9.
    s = 0.7f * std::min(w, h);
    picture_at = {x + (w - s) / 2, (h - s) / 2};
  } else if (tab.layout == 0) {
    format.SetAlignment(1);
    // For an 80 by 60 tab the side is (60 - 13) * 0.8 = 37.6, the picture starts at y = 3 and the
    // caption at 42.6.
    s = (h - 13) * 0.8f;
    picture_at = {x + (w - s) / 2, 0.05f * h};
    caption_rect = GdiRectF{x, s + 0.05f * h + 2, w, h - s};
  } else {
    format.SetAlignment(0);
    // For an 80 by 60 tab the side is 24, the picture sits at x + 3, y = 18, and the caption
    // starts at x + 29, y = 25 and is 49 wide, ending 2 pixels before the tab's right edge.
    s = 0.3f * w;
    picture_at = {x + 3, (h - s) / 2};
    caption_rect = GdiRectF{x + s + 5, h / 2 - 5, w - s - 7, h};
  }

  GdiImage picture;
  // Picture bytes that do not load leave the picture out; the caption is drawn regardless.
  if (picture.LoadFromBytes(tab.picture))
    g.DrawImageRect(picture, picture_at.x, picture_at.y, s, s);
  if (caption_rect) g.DrawString(tab.caption, font, caption_brush, *caption_rect, format);

  caption_brush.Delete();
  picture.Dispose();
  family.Delete();
  font.Delete();
  format.Delete();
}

void NavigationBar::DrawTab(int n, GdiGraphics* g, int into_caller, int hover, int pressed) {
  if (n < 1 || n > TabCount()) return;
  const GdiRectF rect = tab_rects_[static_cast<size_t>(n - 1)];
  const NavTab& tab = tabs_[static_cast<size_t>(n - 1)];
  const int x0 = static_cast<int>(rect.x);
  const QRect box(x0, static_cast<int>(rect.y), static_cast<int>(rect.width),
                  static_cast<int>(rect.height));

  GdiGraphics own;
  if (into_caller == 0) {
    // Before the first full paint there is nothing to patch. Returning loses no selection, since
    // that is kept in tabs_ and the full paint reads it from there.
    if (buffer_.isNull() || !own.CreateFromHdc(&buffer_)) return;
    g = &own;
    // The looks are translucent, so without a fresh background each redraw would add to the
    // previous one and an old hover or press look would remain.
    PaintBackgroundRegion(own, box.x(), box.y(), box.width(), box.height());
  }
  if (g == nullptr) return;
  DrawTabLook(*g, tab, x0, hover, pressed);
  DrawTabContent(*g, tab, x0);
  if (into_caller == 0) {
    own.Flush();
    own.Delete();
    update(box);  // the paint event copies the rectangle from the buffer
  }
}

// Draws the tab with neither hover nor press, which is how those looks are taken off again.
void NavigationBar::RedrawTab(int n) { DrawTab(n, nullptr, 0, 0, 0); }

// hover_index_ must already hold the new tab when this is called: the argument only decides
// whether a hover look is drawn, and the tab drawn is hover_index_. Going from tab 1 to tab 2
// redraws 1 plain, draws 2 with hover and records 2 as drawn; going into a gap redraws 1 and
// records 0.
void NavigationBar::SetHover(int tab_number) {
  if (drawn_hover_index_ > 0) {
    RedrawTab(drawn_hover_index_);
    if (hover_index_ == 0) drawn_hover_index_ = 0;
  }
  if (tab_number >= 1 && tab_number <= TabCount()) {
    DrawTab(hover_index_, nullptr, 0, 1, 0);
    drawn_hover_index_ = hover_index_;
  }
}

void NavigationBar::OnMouseMove(int x, int /*y*/) {
  hover_index_ = HitTest(static_cast<float>(x));
  // Moves within the same tab stop here, so the tab is not redrawn for every pixel.
  if (hover_index_ != drawn_hover_index_) SetHover(hover_index_);
  const int past_last = TabCount() * (tab_width_ + kGap);
  if (x - past_last > kEdgeEpsilon && drawn_hover_index_ > 0) {
    SetHover(0);
    drawn_hover_index_ = 0;
  }
}

void NavigationBar::OnMouseUp(int x, int /*y*/) {
  const int i = HitTest(static_cast<float>(x));
  if (i == 0) return;
  NavTab& clicked = tabs_[static_cast<size_t>(i - 1)];
  // Stays false outside single-selection mode, so there a click on any tab reaches the callback,
  // selected or not.
  bool was_selected = false;
  const int previous = selected_index_;
  if (single_selection_ != 0) {
    was_selected = clicked.selected != 0;
    for (NavTab& tab : tabs_) tab.selected = 0;
    clicked.selected = 1;
    // The flags are already cleared here, so the previous tab is drawn without its selected look.
    if (previous > 0 && previous != i) RedrawTab(previous);
  } else if (clicked.toggle != 0) {
    clicked.selected = clicked.selected != 0 ? 0 : 1;
  }
  RedrawTab(i);
  // Set in both modes; without single selection it simply names the tab clicked last, whatever its
  // selected field says.
  selected_index_ = i;
  if (previous > 0 && previous != i) NotifySelection(previous);
  NotifySelection(i);
  if (click_callback_ && !was_selected) {
    // Runs last and from a copy, because a Reset inside it clears click_callback_ and empties
    // tabs_, which would leave `clicked` dangling.
    const ClickCallback callback = click_callback_;  // the callback may reset the bar
    callback(i);
  }
}

void NavigationBar::PressTab(int n) {
  if (n < 1 || n > TabCount()) return;
  const GdiRectF r = TabRect(n);
  OnMouseUp(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
}

void NavigationBar::SelectTab(int n, int value) {
  if (n < 1 || n > TabCount()) return;
  if (single_selection_ != 0 && value != 0) {
    const int previous = selected_index_;
    for (NavTab& tab : tabs_) tab.selected = 0;
    tabs_[static_cast<size_t>(n - 1)].selected = 1;
    selected_index_ = n;
    if (previous > 0 && previous != n) {
      RedrawTab(previous);
      NotifySelection(previous);
    }
  } else {
    // Also taken in single-selection mode when value is 0, so clearing the current tab leaves
    // selected_index_ at 0 until another is chosen.
    tabs_[static_cast<size_t>(n - 1)].selected = value != 0 ? 1 : 0;
    if (value == 0 && selected_index_ == n) selected_index_ = 0;
  }
  RedrawTab(n);
  NotifySelection(n);
}

bool NavigationBar::IsTabSelected(int n) const {
  return n >= 1 && n <= TabCount() && tabs_[static_cast<size_t>(n - 1)].selected == 1;
}

void NavigationBar::MoveTo(int x, int y, std::optional<int> width, std::optional<int> height) {
  // The image size follows only the dimensions given: passing a width of 300 and no height changes
  // bar_width_ and keeps bar_height_.
  if (width) bar_width_ = *width;
  if (height) bar_height_ = *height;
  setGeometry(x, y, width.value_or(this->width()), height.value_or(this->height()));
  full_repaint_ = true;
  update();
}

void NavigationBar::RepaintAll(QPainter& dc) {
  // Dropped first, so that a failed allocation leaves a null image, which DrawTab and
  // PaintFromBuffer both check for, and not an outdated one.
  buffer_ = QImage();
  GdiBitmap bitmap;
  if (bitmap.CreateEmpty(bar_width_, bar_height_)) buffer_ = bitmap.ToGdiBitmap(0);
  bitmap.Dispose();
  if (!buffer_.isNull()) {
    GdiGraphics g;
    if (g.CreateFromHdc(&buffer_)) {
      PaintBackground(g);
      // Drawing through g skips the per-tab background and, above all, the update() call, which
      // would schedule another paint from within this one.
      for (int i = 1; i <= TabCount(); ++i) DrawTab(i, &g, 1);
      g.Flush();
      g.Delete();
    }
    dc.drawImage(0, 0, buffer_);
  }
  // Cleared even when no image could be made; the next attempt waits for something to set the flag
  // again.
  full_repaint_ = false;
}

void NavigationBar::PaintFromBuffer(QPainter& dc, const QRect& rect) {
  if (buffer_.isNull()) return;
  // Source and target rectangle are the same because image and widget share one coordinate system
  // at scale 1.
  dc.drawImage(rect, buffer_, rect);
}

// Leaves host_, its event filter and the old image alone and requests no paint; the flag set below
// makes the next paint replace that image.
void NavigationBar::Reset() {
  tabs_.clear();
  tab_rects_.clear();
  separators_.clear();
  tooltips_.clear();
  tab_width_ = tab_height_ = bar_width_ = bar_height_ = 0;
  caption_colour_ = background_colour_ = 0;
  background_picture_.clear();
  hover_index_ = drawn_hover_index_ = 0;
  click_callback_ = nullptr;
  single_selection_ = 0;
  selected_index_ = 0;
  background_brush_.Delete();
  full_repaint_ = true;
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
}

void NavigationBar::NotifySelection(int n) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  // This names the state that changed, not its new value; the listener reads the value from the
  // tab's accessible interface.
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  // Accessible children count from 0, so tab 1 is child 0.
  event.setChild(n - 1);
  QAccessible::updateAccessibility(&event);
}

bool NavigationBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    for (const ToolTip& tip : tooltips_) {
      // Unlike HitTest, this looks at y as well as x.
      if (tip.rect.contains(help->pos())) {
        QToolTip::showText(help->globalPos(), tip.text, this, tip.rect);
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
  // Only the widget follows the host. The image keeps the size set by Attach or MoveTo, though the
  // resize marks it for a rebuild.
  if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
  return QWidget::eventFilter(watched, event);
}

void NavigationBar::paintEvent(QPaintEvent* event) {
  QPainter dc(this);
  if (full_repaint_) {
    RepaintAll(dc);
  } else {
    PaintFromBuffer(dc, event->rect());
  }
}

void NavigationBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  OnMouseMove(p.x(), p.y());
}

void NavigationBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hover_index_ > 0) {
    // Hover is passed as 0 because DrawTabLook would otherwise prefer the hover look on an
    // unselected tab. The tab is the one found by the last mouse move.
    DrawTab(hover_index_, nullptr, 0, 0, 1);
  }
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // The bar holds the mouse from a press on, so a press dragged away and released over the page
  // below still arrives here; the hit test looks at x alone, and would open the tab above it.
  if (!rect().contains(p)) return;
  OnMouseUp(p.x(), p.y());
}

void NavigationBar::leaveEvent(QEvent* /*event*/) {
  // Must be zeroed before SetHover, which reads it to decide that no tab is hovered any more.
  hover_index_ = 0;
  SetHover(0);
  drawn_hover_index_ = 0;
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
  // Qt repeats the first resize of a widget that is not shown yet at every grab: only a new
  // size needs a new buffer.
  if (event->size() != sized_to_) {
    sized_to_ = event->size();
    full_repaint_ = true;
  }
}

}  // namespace corvane::ui
