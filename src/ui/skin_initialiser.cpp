/*
 * Loads the optional engine image and falls back from the mapped engine to the built-in theme, so
 * callers get an engine whether or not an image works.
 */
#include "ui/skin_initialiser.h"

#include <QFile>
#include <QtDebug>

#include "ui/skin_engine.h"
#include "ui/theme_skin_engine.h"

namespace corvane::ui {

std::optional<QByteArray> SkinEngineImageFromResources() {
  QFile file(QString::fromLatin1(kSkinEngineImageResource));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // An image file of zero bytes still counts as an image, unlike a missing one.
  return file.readAll();
}

std::unique_ptr<SkinEngine> ChooseSkinEngine(std::optional<std::span<const std::byte>> image,
                                             const MappedSkinEngineFactory& factory) {
  if (image && factory) {
    if (std::unique_ptr<SkinEngine> mapped = factory(*image)) return mapped;
    qWarning("skin: the engine image was refused; using the built-in theme");
  }
  return std::make_unique<ThemeSkinEngine>();
}

std::unique_ptr<SkinEngine> InitialiseSkinEngine(const MappedSkinEngineFactory& factory) {
  const std::optional<QByteArray> image = SkinEngineImageFromResources();
  if (!image) return ChooseSkinEngine(std::nullopt, factory);
  // The span points into the local array, which lives until the factory has returned.
  return ChooseSkinEngine(std::as_bytes(std::span(image->constData(), image->size())), factory);
}

}  // namespace corvane::ui
