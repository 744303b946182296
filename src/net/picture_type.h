#pragma once

// Picks a picture's file extension from its first bytes, so that a downloaded picture is saved
// under the type it really has rather than the one its address suggests. Stateless; safe from any
// thread.

#include <string>
#include <string_view>

namespace corvane {

// The signature text of the first 10 bytes (fewer when the data is shorter): "00" for a zero
// byte, otherwise the byte in upper-case hexadecimal without a leading zero ("A" for 0x0A), all
// joined without separators.
std::string SignatureText(std::string_view bytes);

// The extension (without the dot) for the data: "jpg", "tga", "gif", "png", "bmp", "tiff", "ico",
// "iff" or "ani" by signature; otherwise the first 10 characters of the signature text followed
// by ".JPG" (".JPG" alone for empty data).
std::string PictureType(std::string_view bytes);

// True when PictureType recognises the data by one of its signatures: the bytes are a picture, not
// an error page or an empty answer served in its place.
bool IsPicture(std::string_view bytes);

}  // namespace corvane
