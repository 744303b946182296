#include "ui/theme_engine.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace corvane::ui {
namespace {

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;
constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};

// A palette that carries every group and role itself, so that application palette changes
// never reach a widget it is set on.
QPalette FullySet(const QPalette& source) {
  // Setting each brush marks its role as explicit; merely copying the source would leave inherited
  // roles open to the application palette.
  QPalette full;
  for (QPalette::ColorGroup group : kGroups) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto r = static_cast<QPalette::ColorRole>(role);
      full.setBrush(group, r, source.brush(group, r));
    }
  }
  return full;
}

bool IsHexColour(const QString& value) {
  // QColor also reads colour names and shorter forms, which this keeps out.
  if (value.size() != 7 || value[0] != QLatin1Char('#')) return false;
  return std::all_of(value.begin() + 1, value.end(), [](QChar c) {
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
  });
}

float MoveTowardsLimit(float value, int percent) {
  // Clamping keeps a value from 0 to 1 in that range. From 0.4, 50 percent gives 0.4 + 0.6 × 0.5 =
  // 0.7 and −50 percent gives 0.4 × 0.5 = 0.2.
  const float share = static_cast<float>(std::clamp(percent, -100, 100)) / 100.0f;
  return share >= 0 ? value + (1.0f - value) * share : value * (1.0f + share);
}

}  // namespace

std::optional<ThemeDescription> ParseThemeDescription(std::span<const std::byte> bytes,
                                                      std::string* error) {
  const auto fail = [&](const QString& message) -> std::optional<ThemeDescription> {
    if (error != nullptr) *error = message.toStdString();
    return std::nullopt;
  };
  if (bytes.size() > kMaxDescriptionBytes) return fail(QStringLiteral("theme: larger than 64 KiB"));
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size()));
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();

  ThemeDescription description;
  QPalette palette;
  std::vector<bool> disabled_set(QPalette::NColorRoles, false);
  bool header_seen = false;
  int line_number = 0;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    ++line_number;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    const QString where = QStringLiteral("theme: line %1: ").arg(line_number);
    if (!header_seen) {
      if (line != QLatin1String("corvane-theme 1")) {
        return fail(where + QStringLiteral("expected \"corvane-theme 1\""));
      }
      header_seen = true;
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return fail(where + QStringLiteral("expected key = value"));
    QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (key == QLatin1String("style")) {
      description.style = value;
      continue;
    }
    const bool disabled = key.startsWith(QLatin1String("Disabled."));
    if (disabled) key = key.mid(9);
    bool known = false;
    const int role = roles.keyToValue(key.toLatin1().constData(), &known);
    if (!known || role < 0 || role >= QPalette::NColorRoles || role == QPalette::NoRole) {
      return fail(where + QStringLiteral("unknown key \"%1\"").arg(key.left(40)));
    }
    if (!IsHexColour(value)) return fail(where + QStringLiteral("colour is not #rrggbb"));
    const QColor colour(value);
    const auto r = static_cast<QPalette::ColorRole>(role);
    if (disabled) {
      palette.setColor(QPalette::Disabled, r, colour);
      disabled_set[static_cast<size_t>(role)] = true;
    } else {
      palette.setColor(QPalette::Active, r, colour);
      palette.setColor(QPalette::Inactive, r, colour);
      if (!disabled_set[static_cast<size_t>(role)]) {
        palette.setColor(QPalette::Disabled, r, colour);
      }
    }
  }
  if (!header_seen) return fail(QStringLiteral("theme: empty description"));
  // Disabled texts fade half way into their background unless the description says otherwise.
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> faded[] = {
      {QPalette::WindowText, QPalette::Window},
      {QPalette::Text, QPalette::Base},
      {QPalette::ButtonText, QPalette::Button}};
  for (const auto& [text_role, background_role] : faded) {
    if (disabled_set[text_role]) continue;
    const QColor a = palette.color(QPalette::Active, text_role);
    const QColor b = palette.color(QPalette::Active, background_role);
    palette.setColor(
        QPalette::Disabled, text_role,
        QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2));
  }
  description.palette = FullySet(palette);
  return description;
}

QColor TintColour(const QColor& colour, HsvTint tint) {
  float h = 0;
  float s = 0;
  float v = 0;
  float a = 0;
  colour.getHsvF(&h, &s, &v, &a);
  if (h >= 0)
    h = std::fmod(std::fmod(h + static_cast<float>(tint.hue) / 360.0f, 1.0f) + 1.0f, 1.0f);
  s = MoveTowardsLimit(s, tint.saturation);
  v = MoveTowardsLimit(v, tint.brightness);
  return QColor::fromHsvF(h, s, v, a).toRgb();
}

QByteArray BuiltInThemeDescription() {
  QFile file(QStringLiteral(":/corvane/theme/corvane.theme"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool ThemeEngine::Attach(std::span<const std::byte> description, HsvTint tint, std::string* error) {
  std::string reason;
  std::optional<ThemeDescription> parsed = ParseThemeDescription(description, &reason);
  if (!parsed) {
    qWarning("%s", reason.c_str());
    if (error != nullptr) *error = reason;
    return false;
  }
  if (!description_) untouched_ = FullySet(QApplication::palette());
  description_ = std::move(parsed);
  if (!description_->style.isEmpty()) {
    if (QStyle* style = QStyleFactory::create(description_->style)) {
      QApplication::setStyle(style);
    } else {
      qWarning("theme: no widget style \"%s\"; keeping the current one",
               qPrintable(description_->style));
    }
  }
  tint_ = tint;
  Apply();
  return true;
}

void ThemeEngine::SetTitleMenuBar(QWidget* /*window*/, int /*value1*/, int /*value2*/,
                                  int /*value3*/, int /*value4*/) {}

void ThemeEngine::AdjustHsv(HsvTint tint) {
  tint_ = tint;
  // Without a description Apply has no palette to work on. A tint stored this early is replaced by
  // the one Attach is given.
  if (description_) Apply();
}

void ThemeEngine::Detach(QWidget* widget) {
  if (widget == nullptr) return;
  // Widgets deleted since leave null pointers; dropping them keeps the list from growing.
  detached_.erase(std::remove(detached_.begin(), detached_.end(), nullptr), detached_.end());
  if (std::find(detached_.begin(), detached_.end(), widget) == detached_.end()) {
    detached_.emplace_back(widget);
  }
  // Before the first Attach the current palette is the untouched one; the full copy keeps the
  // coming theme from reaching the widget.
  widget->setPalette(description_ ? untouched_ : FullySet(QApplication::palette()));
}

QPalette ThemeEngine::BasePalette() const {
  return description_ ? description_->palette : QPalette();
}

// Needs description_ to be set, which both callers ensure.
void ThemeEngine::Apply() {
  QPalette tinted;
  for (QPalette::ColorGroup group : kGroups) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto r = static_cast<QPalette::ColorRole>(role);
      // Tints start from the description's own colours, so they do not add up: hue 10 followed by
      // hue 20 ends at 20, not 30.
      tinted.setColor(group, r, TintColour(description_->palette.color(group, r), tint_));
    }
  }
  QApplication::setPalette(tinted);
  for (const QPointer<QWidget>& widget : detached_) {
    if (widget != nullptr) widget->setPalette(untouched_);
  }
}

}  // namespace corvane::ui
