#pragma once

// Fetching a marketplace page as text: the listing pages and single item pages that collection
// reads. Plain functions; safe from any thread (each thread uses its own connection).

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Fetches an address and gives its text; collection takes it as a parameter so that tests and
// benchmarks can serve pages without a network. Called on the listing threads at once.
using PageFetcher = std::function<std::string(const std::string& address)>;

// The page's bytes as UTF-8 text. Every zero byte becomes a space first. The charset comes from
// the Content-Type header's "charset=" (when given), else from the page's <meta> charset
// declaration within its head; utf-8 pages are taken as UTF-8 (ill-formed bytes become U+FFFD),
// every other page, declared or not, as GBK.
std::string DecodePageBytes(std::string bytes, std::string_view content_type = {});

// Fetches the address with a plain GET under the 90-second limit and decodes it as above. Empty
// text when the request fails, times out or answers with an HTTP error.
std::string FetchPageText(const std::string& address);

}  // namespace corvane
