/*
 * Builds complete JPEG, PNG and GIF files as byte strings, writing the headers, checksums and code
 * streams by hand instead of calling an image library. MakePicture turns a path into a file type
 * and a seed, then hands both the seed and a target size to one of the three makers. Each maker
 * draws its look from its own SeededRandom, so equal arguments give equal bytes and nothing
 * mutable is shared between calls. The small Put helpers append to the output in the byte order
 * each format needs: big-endian for JPEG and PNG, little-endian for GIF and for deflate block
 * lengths.
 */
#include "sandbox/picture_maker.h"

#include <algorithm>
#include <array>

#include "base/ascii_text.h"
#include "sandbox/seeded_random.h"

namespace corvane::sandbox {
namespace {

// Only the low 16 bits are written, so callers keep lengths at 65535 or less.
void PutBig16(std::string& out, size_t value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutLittle16(std::string& out, size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The reflected CRC-32 that PNG requires. The table is built once, on the first call, and C++
// makes that initialisation safe between threads.
uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  uint32_t crc = 0xFFFFFFFFU;
  for (unsigned char b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

// Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half. For the single
// byte 97, a and b both become 98 and the result is 0x00620062.
uint32_t Adler32(std::string_view bytes) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// The length counts the data alone, while the CRC covers type and data; hence the two are joined
// in body first.
void PutPngChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  PutBig32(out, Crc32(body));
}

}  // namespace

std::string MakeJpeg(uint64_t seed, size_t size) {
  SeededRandom random(seed);
  std::string head = "\xFF\xD8";  // SOI
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  head += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  std::string tail;
  // Quantisation table: 16 for the DC coefficient, 1 elsewhere.
  tail += "\xFF\xDB";
  // A JPEG segment length counts its own two bytes but not the marker: 2 + 1 table byte + 64
  // entries = 67.
  PutBig16(tail, 67);
  tail += '\0';
  tail += '\x10';
  tail += std::string(63, '\x01');
  // Baseline frame: 8 bits, 8x8 pixels, one grey component.
  tail += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
  // DC table: the single code "0" for category 4; AC table: the single code "0" for EOB.
  const std::string one_code_bits = std::string("\x01", 1) + std::string(15, '\0');
  tail += "\xFF\xC4";
  PutBig16(tail, 20);
  tail += '\0';
  tail += one_code_bits;
  tail += '\x04';
  tail += "\xFF\xC4";
  PutBig16(tail, 20);
  tail += '\x10';
  tail += one_code_bits;
  tail += '\0';
  tail += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  // One block: DC code "0", four bits of difference (a magnitude of 8 to 15, either sign, so the
  // grey level differs from picture to picture), EOB code "0", then "11" padding.
  const int difference_bits = random.Between(0, 15);
  // The top bit is the DC code and bit 2 the EOB code, both 0. The largest value is 0x7B, so the
  // scan never holds 0xFF, which would need a stuffed zero after it.
  tail += static_cast<char>((difference_bits << 3) | 0x03);
  tail += "\xFF\xD9";  // EOI

  std::string jpeg = head;
  const size_t fixed = head.size() + tail.size();
  // A size below the fixed parts gets no padding instead of wrapping around.
  size_t padding = size > fixed ? size - fixed : 0;
  static constexpr std::string_view kText =
      "corvane sandbox picture; comment segments pad this file to a realistic size. ";
  size_t text_at = static_cast<size_t>(random.Between(0, static_cast<int>(kText.size()) - 1));
  while (padding >= 4) {
    // A comment segment costs 4 bytes besides its text, and its length field, text + 2, may not
    // pass 65535; hence 65533.
    const size_t payload = std::min<size_t>(padding - 4, 65533);
    // A segment cannot leave fewer than 4 bytes behind it that no segment could take.
    const size_t left = padding - 4 - payload;
    // With padding 65540, a full segment would leave 3 bytes. Taking 65532 instead leaves 4, which
    // the next round fills with an empty segment.
    const size_t take = (left > 0 && left < 4) ? payload - (4 - left) : payload;
    jpeg += "\xFF\xFE";
    PutBig16(jpeg, take + 2);
    for (size_t i = 0; i < take; ++i) jpeg += kText[(text_at + i) % kText.size()];
    text_at += take;
    padding -= take + 4;
  }
  jpeg += tail;
  return jpeg;
}

std::string MakePng(uint64_t seed, size_t size) {
  SeededRandom random(seed);
  const size_t width = static_cast<size_t>(random.Between(128, 384));
  const size_t row_bytes = 1 + 3 * width;
  // The 200 bytes are set aside for the signature, chunk frames and zlib framing. Whole rows only,
  // and at least one, since PNG forbids a height of zero.
  const size_t height = std::max<size_t>(1, (size > 200 ? size - 200 : 0) / row_bytes);
  const int tint = random.Between(0, 255);
  const int stripe = random.Between(4, 32);

  std::string raw;
  raw.reserve(height * row_bytes);
  for (size_t y = 0; y < height; ++y) {
    raw += '\0';  // filter type None
    for (size_t x = 0; x < width; ++x) {
      const bool band = ((x / static_cast<size_t>(stripe)) + (y / static_cast<size_t>(stripe))) % 2;
      raw += static_cast<char>((x * 255 / width) & 0xFF);
      raw += static_cast<char>((y * 255 / height) & 0xFF);
      raw += static_cast<char>(band ? tint : 255 - tint);
    }
  }
  std::string zlib = "\x78\x01";
  // A stored deflate block holds at most 65535 bytes: 100000 raw bytes become blocks of 65535 and
  // 34465, and only the second carries the final flag.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    PutLittle16(zlib, length);
    // Each stored block repeats its length as a one's complement, which inflaters check.
    PutLittle16(zlib, ~length & 0xFFFF);
    zlib.append(raw, at, length);
    if (last) break;
  }
  // The checksum is taken over the uncompressed rows and, unlike the block lengths, is big-endian.
  PutBig32(zlib, Adler32(raw));

  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IDAT", zlib);
  PutPngChunk(png, "IEND", "");
  return png;
}

std::string MakeGif(uint64_t seed, size_t size) {
  SeededRandom random(seed);
  const size_t width = static_cast<size_t>(random.Between(100, 300));
  // About one byte per pixel, plus a clear code every 120 pixels and one length byte per 255.
  const size_t height =
      std::clamp<size_t>((size > 600 ? size - 600 : 0) * 120 / 121 * 255 / 256 / width, 1, 65535);
  const int shift = random.Between(0, 127);

  std::string gif = "GIF89a";
  PutLittle16(gif, width);
  PutLittle16(gif, height);
  gif += '\xF6';  // global colour table of 128 entries, 8 bits of colour resolution
  gif += '\0';
  gif += '\0';
  for (int i = 0; i < 128; ++i) {
    gif += static_cast<char>((i * 2) & 0xFF);
    gif += static_cast<char>((255 - i * 2) & 0xFF);
    gif += static_cast<char>(((i * 37 + shift) * 2) & 0xFF);
  }
  gif += '\x2C';
  PutLittle16(gif, 0);
  PutLittle16(gif, 0);
  PutLittle16(gif, width);
  PutLittle16(gif, height);
  gif += '\0';
  gif += '\x07';  // LZW minimum code size: 128 colours

  // With a clear code (128) before every 120 literals the table never reaches 256 entries, so
  // every code stays 8 bits wide and takes exactly one byte.
  std::string codes;
  codes.reserve(width * height * 121 / 120 + 2);
  // Starting at the limit makes the very first code a clear code. New table entries start at 130
  // and the first literal after a clear adds none, so 120 literals reach entry 248 at most.
  size_t since_clear = 120;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      if (since_clear == 120) {
        codes += '\x80';
        since_clear = 0;
      }
      // The modulo keeps literals below 128, clear of the codes 128 (clear) and 129 (end).
      codes += static_cast<char>(((x / 8) + (y / 8) * 3 + static_cast<size_t>(shift)) % 128);
      ++since_clear;
    }
  }
  codes += '\x81';  // end of information
  // GIF data travels in sub-blocks of up to 255 bytes, each led by its length; the zero byte after
  // the loop ends the list.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t length = std::min<size_t>(255, codes.size() - at);
    gif += static_cast<char>(length);
    gif.append(codes, at, length);
  }
  gif += '\0';
  gif += '\x3B';
  return gif;
}

std::optional<Picture> MakePicture(uint64_t seed, std::string_view path, size_t fixed_size,
                                   bool html_pages) {
  // Tested first, so a path holding both folders has no picture. Neither folder test looks at the
  // extension.
  if (path.find(kMissingPictureFolder) != std::string_view::npos) return std::nullopt;
  if (html_pages && path.find(kHtmlPictureFolder) != std::string_view::npos) {
    return Picture{
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>访问受限</title></head><body>"
        "<p>图片暂时无法访问，请稍后再试。</p></body></html>",
        "text/html"};
  }
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The last dot of the last path part decides: "pa.jpg_430x430q90.jpg" is a JPEG, and a dot in a
  // folder name does not count.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = AsciiLowerCopy(name.substr(dot + 1));
  SeededRandom random(SeededRandom::Derive(seed, path));
  // Drawn even when fixed_size replaces it, so that picture_seed is the same with and without a
  // fixed size.
  const size_t realistic = static_cast<size_t>(random.Between(12 * 1024, 290 * 1024));
  const size_t size = fixed_size > 0 ? fixed_size : realistic;
  const uint64_t picture_seed = random.Next();
  if (extension == "jpg" || extension == "jpeg") {
    return Picture{MakeJpeg(picture_seed, size), "image/jpeg"};
  }
  if (extension == "png") return Picture{MakePng(picture_seed, size), "image/png"};
  if (extension == "gif") return Picture{MakeGif(picture_seed, size), "image/gif"};
  return std::nullopt;
}

}  // namespace corvane::sandbox
