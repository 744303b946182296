#pragma once

// NavigationBar is the banner's row of picture tabs: it takes the place of a host widget (it
// becomes the host's child and covers it), keeps an ordered list of tabs, draws them into an
// off-screen buffer with hover, pressed and selected looks, and reports a click on a tab to one
// callback with the tab's 1-based number. In single-selection mode exactly one tab is selected
// (the first one added starts selected) and clicking the selected tab calls nobody. Each tab is
// exposed to screen readers as a push button named by its caption whose press action clicks it.
// Created and used on the GUI thread only.
//
// The hit test looks at x only, with strict edges: a point exactly on a tab's left or right
// edge, in a gap between tabs or right of the last tab is over no tab. Hover and press looks
// live only in the buffer until the tab is next redrawn; "selected" is kept in the tab.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/gdi_plus_layer.h"

namespace corvane::ui {

// The font family the captions are drawn in: the first preferred family that is installed, else
// the application's font when it writes Simplified Chinese, else the first installed family that
// does, so that the captions show wherever a CJK font exists.
std::string CaptionFontFamily(std::span<const char* const> preferred);

// What a caller fills and hands to AddTab; the bar keeps its own copy.
struct NavTab {
  QByteArray picture;   // an image file held in memory (PNG); decoded whenever the tab is drawn
  std::string caption;  // UTF-8
  int layout = 0;       // 0: picture above the caption; nonzero: picture left of the caption
  std::string tooltip;  // empty: no tooltip
  int toggle = 0;       // consulted only when single selection is off: a click flips `selected`
  int selected = 0;     // 1: drawn with the selected look
};

class NavigationBar : public QWidget {
  Q_OBJECT

 public:
  using ClickCallback = std::function<void(int tab_number)>;

  explicit NavigationBar(QWidget* parent = nullptr);
  ~NavigationBar() override;

  // Stores the click callback (an empty function: none). It runs after the clicked tab and the
  // previously selected one have been redrawn; it may reset or re-attach the bar.
  void SetClickCallback(ClickCallback callback);
  // The next paint rebuilds the whole buffer.
  void Invalidate();
  // Resets the bar (which clears the click callback, so set it afterwards) and binds it to
  // `host`: the bar becomes the host's child covering it, its buffer is as wide as the host's
  // parent and as high as the host. Colours are COLORREF values (0x00BBGGRR); an absent caption
  // colour is black. The background picture, the gloss options and the transparent background
  // are accepted and not drawn. A null host binds the bar where it is, at its own size.
  void Attach(QWidget* host, int tab_width, int tab_height,
              std::optional<std::uint32_t> caption_colour, std::uint32_t background_colour,
              const QByteArray& background_picture, int gloss_overlay = 1, int gloss_mode = 0,
              int single_selection = 0, int transparent_background = 0);
  // Repaints the host's parent.
  void RefreshParent();
  // Appends a copy of the tab: tab n sits at x = (n − 1)·W + 5·n, y = 0, size W × H.
  void AddTab(const NavTab& tab);
  // A vertical line after the v-th tab position (v may exceed the tab count).
  void AddSeparator(int v);
  // Draws tab n (ignored outside 1 … tab count). With `into_caller` nonzero it draws with `g`;
  // otherwise into the buffer over a fresh background and then onto the screen (nothing when
  // there is no buffer yet).
  void DrawTab(int n, GdiGraphics* g, int into_caller, int hover = 0, int pressed = 0);
  void PaintBackground(GdiGraphics& g);
  void PaintBackgroundRegion(GdiGraphics& g, int x, int y, int width, int height);
  void SetBackgroundColour(std::uint32_t colorref);
  void OnMouseMove(int x, int y);
  // The click: selects the tab under x (y is not used) and calls back unless it was selected.
  void OnMouseUp(int x, int y);
  void MoveTo(int x, int y, std::optional<int> width = std::nullopt,
              std::optional<int> height = std::nullopt);
  void SetHover(int tab_number);
  // The open top-rounded figure: up the left side, round the top corners, down the right side.
  static void AddTopRoundedRect(GdiGraphicsPath& path, int x, int y, int width, int height,
                                int radius);
  void RedrawTab(int n);
  void PaintFromBuffer(QPainter& dc, const QRect& rect);
  // Sets tab n's selected field (1 or 0); in single-selection mode selecting a tab deselects
  // the others. Redraws what changed; calls nobody.
  void SelectTab(int n, int value);
  // True when 1 ≤ n ≤ tab count and tab n is selected.
  bool IsTabSelected(int n) const;
  void RepaintAll(QPainter& dc);
  // Back to the empty state: no tabs, separators, colours, sizes, callback or selection.
  void Reset();

  // The tab under x, 0 for none.
  int HitTest(float x) const;
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  // Tab n's rectangle; all zero outside 1 … tab count.
  GdiRectF TabRect(int n) const;
  // Tab n's record; nullptr outside 1 … tab count.
  const NavTab* Tab(int n) const;
  int HoverIndex() const { return hover_index_; }
  int DrawnHoverIndex() const { return drawn_hover_index_; }
  int SelectedIndex() const { return selected_index_; }
  bool FullRepaintPending() const { return full_repaint_; }
  bool HasClickCallback() const { return static_cast<bool>(click_callback_); }
  // Clicks tab n as a pointer release over its middle would (the accessible press action).
  void PressTab(int n);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ToolTip {
    int tab_number;
    QRect rect;
    QString text;
  };

  static void AddRoundedRect(GdiGraphicsPath& path, float x, float y, float width, float height,
                             int radius);
  void DrawTabLook(GdiGraphics& g, const NavTab& tab, int x0, int hover, int pressed);
  void DrawTabContent(GdiGraphics& g, const NavTab& tab, int x0);
  // Announces tab n's selected state to assistive technology.
  void NotifySelection(int n);

  QPointer<QWidget> host_;  // null after the host is gone
  int tab_width_ = 0;
  int tab_height_ = 0;
  int bar_width_ = 0;
  int bar_height_ = 0;
  std::uint32_t caption_colour_ = 0;
  std::uint32_t background_colour_ = 0;
  QByteArray background_picture_;
  std::vector<NavTab> tabs_;
  std::vector<GdiRectF> tab_rects_;
  std::vector<int> separators_;
  int hover_index_ = 0;
  int drawn_hover_index_ = 0;
  ClickCallback click_callback_;
  int single_selection_ = 0;
  int selected_index_ = 0;
  bool full_repaint_ = true;
  GdiSolidBrush background_brush_;
  QImage buffer_;   // bar width × bar height; null until the first full repaint
  QSize sized_to_;  // the widget size of the last resize
  std::vector<ToolTip> tooltips_;
};

}  // namespace corvane::ui
