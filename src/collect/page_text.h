#pragma once

// Fetching a marketplace page as text: the listing pages and single item pages that collection
// reads. Plain functions; safe from any thread (each thread uses its own connection).

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class CancelToken;

// A page as collection sees it: its text, or why it could not be read.
struct PageResult {
  std::string text;   // UTF-8; empty when the page could not be read
  std::string error;  // why not ("HTTP 500", "连接超时", ...); empty when it was read

  bool ok() const { return error.empty(); }
};

// Fetches an address and gives its text or the reason it failed; collection takes it as a
// parameter so that tests and benchmarks can serve pages without a network. Called on the
// listing threads at once; a cancelled token (when given) must end the fetch within a second.
using PageFetcher =
    std::function<PageResult(const std::string& address, const CancelToken* cancel)>;

// The page's bytes as UTF-8 text. Every zero byte becomes a space first. The charset comes, in
// this order, from a UTF-8 byte-order mark (dropped), the Content-Type header's "charset=", or a
// <meta charset=…> or <meta http-equiv="Content-Type" content="…charset=…"> tag in the page's
// head; no other tag counts (a script's charset attribute names the script's, not the page's).
// utf-8 pages are taken as UTF-8 (ill-formed bytes become U+FFFD), every other page, declared or
// not, as GBK.
std::string DecodePageBytes(std::string bytes, std::string_view content_type = {});

// Fetches the address with a plain GET under the 90-second limit and decodes it as above. An
// address without a scheme is fetched over http. A request that fails, times out, is cancelled
// or answers with an HTTP error gives no text and the reason.
PageResult FetchPage(const std::string& address, const CancelToken* cancel = nullptr);

}  // namespace corvane
