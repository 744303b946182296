#pragma once

// Picture bytes for the sandbox's picture hosts: every picture address gets a deterministic
// JPEG, PNG or GIF (chosen by the path's extension) of a realistic size that really decodes —
// a grey 8x8 baseline JPEG padded with comment segments, an RGB PNG with stored deflate blocks
// and correct CRCs, a 128-colour GIF whose LZW codes stay 8 bits wide. Plain functions; safe
// from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sandbox {

// A path holding kMissingPictureFolder has no picture (the host answers 404); with html_pages,
// a path holding kHtmlPictureFolder gets an HTML page instead of its picture.
inline constexpr std::string_view kMissingPictureFolder = "/missing/";
inline constexpr std::string_view kHtmlPictureFolder = "/html/";

// Every picture is between these sizes (in bytes).
inline constexpr size_t kMinPictureBytes = 10 * 1024;
inline constexpr size_t kMaxPictureBytes = 300 * 1024;

struct Picture {
  std::string bytes;
  std::string content_type;  // "image/jpeg", "image/png" or "image/gif"; "text/html" for a page
};

// The picture for a path (the part of the address after the host, without the query): ".jpg"
// and ".jpeg" give a JPEG, ".png" a PNG, ".gif" a GIF (letter case ignored). nullopt for any
// other extension and for every path containing "/missing/" (the host then answers 404).
// Deterministic: the same seed and path always give the same bytes. A fixed_size other than 0
// replaces the realistic size (at least 2 KB; large jobs in tests use small pictures). With
// html_pages, a path containing "/html/" gives an HTML page ("<!DOCTYPE html><html>...</html>",
// "text/html"), as a picture host does that answers a blocked or expired address with a page.
std::optional<Picture> MakePicture(uint64_t seed, std::string_view path, size_t fixed_size = 0,
                                   bool html_pages = false);

// The three makers, for a size in [kMinPictureBytes, kMaxPictureBytes]: the JPEG has exactly
// that size, the PNG and the GIF come within a few hundred bytes below or above it.
std::string MakeJpeg(uint64_t seed, size_t size);
std::string MakePng(uint64_t seed, size_t size);
std::string MakeGif(uint64_t seed, size_t size);

}  // namespace corvane::sandbox
