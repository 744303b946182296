#pragma once

// ThemeEngine is Corvane's own skin: it reads a theme description (the palette's colours before
// any tint and the widget style to use), applies it to the whole application through Qt's
// widget style and palette, tints it by hue, saturation and brightness, and exempts single
// widgets from it. GUI thread only; one per application.
//
// Theme description: UTF-8 text, at most 64 KiB. Blank lines and lines starting with ";" are
// ignored; the first other line is "corvane-theme 1"; then "key = value" lines: "style" names a
// Qt widget style (for example "Fusion"), and a palette colour role ("Window", "Button",
// "Highlight", …, optionally prefixed "Disabled.") takes a colour "#rrggbb". A description that
// breaks these rules is refused with a message naming the line, and the theme stays as it was.

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/skin_tint.h"

class QWidget;

namespace corvane::ui {

struct ThemeDescription {
  QString style;     // empty: keep the application's style
  QPalette palette;  // every group and role set
};

// The parsed description, or nullopt with `*error` saying what is wrong.
std::optional<ThemeDescription> ParseThemeDescription(std::span<const std::byte> bytes,
                                                      std::string* error);

// The colour tinted: the hue turned by `tint.hue` degrees (grey stays grey), saturation and
// brightness moved towards their maximum by a positive value and towards zero by a negative
// one, in percent of the way (100: all the way). Alpha is kept.
QColor TintColour(const QColor& colour, HsvTint tint);

// The theme description built into the program (from the Qt resources).
QByteArray BuiltInThemeDescription();

class ThemeEngine {
 public:
  ThemeEngine() = default;
  ThemeEngine(const ThemeEngine&) = delete;
  ThemeEngine& operator=(const ThemeEngine&) = delete;

  // Applies the description with the tint to the application. False (the look unchanged, the
  // reason in `*error` when given and in the log) when the description is refused.
  bool Attach(std::span<const std::byte> description, HsvTint tint, std::string* error = nullptr);
  // Accepted and kept: a window's title bar and menu bar belong to the window manager here.
  void SetTitleMenuBar(QWidget* window, int value1, int value2, int value3, int value4);
  // Re-tints the attached theme; before Attach only remembered.
  void AdjustHsv(HsvTint tint);
  // Gives the widget (and its children) back the look the application had before the theme;
  // later tints leave it alone.
  void Detach(QWidget* widget);

  bool IsAttached() const { return description_.has_value(); }
  HsvTint Tint() const { return tint_; }
  // The palette of the description before tinting; default palette before Attach.
  QPalette BasePalette() const;

 private:
  void Apply();

  std::optional<ThemeDescription> description_;
  HsvTint tint_;
  QPalette untouched_;  // the application's palette before the first Attach, every role set
  std::vector<QPointer<QWidget>> detached_;
};

}  // namespace corvane::ui
