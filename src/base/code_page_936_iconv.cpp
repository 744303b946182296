#include <errno.h>
#include <iconv.h>

#include "base/code_page_936.h"

namespace corvane {
namespace {

// One iconv descriptor per thread and direction: opening one costs more than converting a
// typical answer, and a descriptor must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  iconv_t get() const { return cd_; }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

Converter& GbkDecoder() {
  thread_local Converter c("UTF-8", "CP936");
  return c;
}

Converter& GbkEncoder() {
  thread_local Converter c("CP936", "UTF-8");
  return c;
}

}  // namespace

std::string ConvertCodePage936(CodePageDirection direction, std::string_view in,
                               std::string_view bad, CodePageSkip skip) {
  Converter& conv = direction == CodePageDirection::kToUtf8 ? GbkDecoder() : GbkEncoder();
  std::string out;
  out.reserve(in.size() + in.size() / 2 + 16);
  conv.Reset();
  if (conv.get() == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  size_t pos = 0;
  char buffer[8192];
  while (pos < in.size()) {
    char* src = const_cast<char*>(in.data() + pos);
    size_t src_left = in.size() - pos;
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    size_t r = iconv(conv.get(), &src, &src_left, &dst, &dst_left);
    const int err = errno;
    out.append(buffer, dst - buffer);
    pos = in.size() - src_left;
    if (r != static_cast<size_t>(-1)) continue;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
    out.append(bad);
    pos += skip(in, pos);
    conv.Reset();
  }
  return out;
}

}  // namespace corvane
