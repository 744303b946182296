#pragma once

// Conversion between UTF-8, the in-memory text of Corvane, and GBK (code page 936), the
// encoding of every file and page the system reads or writes. Stateless and safe from any
// thread.

#include <string>
#include <string_view>

namespace corvane {

// Decodes GBK bytes. A byte sequence that is not GBK becomes U+FFFD and decoding goes on with
// the next byte, so any input yields valid UTF-8.
std::string GbkToUtf8(std::string_view gbk);

// Encodes UTF-8 text as GBK. A character GBK lacks becomes "?", except the half-width yen sign
// (written as the full-width "￥") and the no-break space (written as a space). Bytes that are not
// valid UTF-8 become "?" too.
std::string Utf8ToGbk(std::string_view utf8);

// How FitToGbk writes a character that GBK cannot hold.
enum class GbkFit {
  kSpace,               // an ASCII space: plain columns and titles
  kCharacterReference,  // "&#" + its code point in decimal + ";": HTML text keeps the character
};

// The UTF-8 text with every character that GBK cannot hold replaced, so that converting it to
// GBK loses nothing more: the half-width yen sign becomes the full-width "￥" and a no-break space
// an ordinary space (look-alikes, not counted); any other such character (emoji, rare characters,
// "®", zero-width joiners, U+FEFF, ill-formed bytes) becomes what `fit` says and is counted in
// *lost when given. The same on every platform: whether GBK holds a character is asked of the
// platform's converter once per character and remembered.
std::string FitToGbk(std::string_view utf8, GbkFit fit, int* lost = nullptr);

// The UTF-8 text as HTML text that GBK holds exactly: "&" → "&amp;", a double quote → "&quot;",
// and every character GBK cannot hold, look-alikes included, as a numeric character reference.
// Decoding the HTML gives back the text itself, so a file path written this way names its file.
std::string HtmlTextForGbk(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// The length (1-4) of the well-formed UTF-8 character that starts at byte i, or 0 when the bytes
// there are ill-formed. i must be below text.size().
size_t Utf8CharLength(std::string_view text, size_t i);

// False only when byte position p lies inside a well-formed multi-byte character of the text; the
// bytes of ill-formed sequences count as characters of their own, so any bytes stay searchable.
bool IsUtf8CharBoundary(std::string_view text, size_t p);

}  // namespace corvane
