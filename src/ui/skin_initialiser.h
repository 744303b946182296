#pragma once

// Chooses the engine the skin calls go to. A skin engine image in the program's resources is
// handed to the mapped-image factory (which the in-memory loader provides); the engine it makes
// is used. Without an image, without a factory, or when the factory refuses the image, the
// calls go to Corvane's own theme (ThemeSkinEngine). The program ships no engine image, so today
// the theme is always chosen. GUI thread only, once at start-up.

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace corvane::ui {

class SkinEngine;

// Makes an engine from an engine image; nullptr when the image cannot be used. The image is
// only valid during the call: an engine that needs it later copies it.
using MappedSkinEngineFactory =
    std::function<std::unique_ptr<SkinEngine>(std::span<const std::byte> image)>;

// Where an engine image would be placed among the resources.
inline constexpr char kSkinEngineImageResource[] = ":/corvane/skin/engine.img";

// The engine image from the resources; nullopt when there is none (the shipped program).
std::optional<QByteArray> SkinEngineImageFromResources();

// The rule above for a given image.
std::unique_ptr<SkinEngine> ChooseSkinEngine(std::optional<std::span<const std::byte>> image,
                                             const MappedSkinEngineFactory& factory);

// The rule above for the resources' image.
std::unique_ptr<SkinEngine> InitialiseSkinEngine(const MappedSkinEngineFactory& factory = {});

}  // namespace corvane::ui
