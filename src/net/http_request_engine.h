#pragma once

// HttpRequestEngine performs one complete HTTP exchange described by an HttpExchange: it sends
// the request with the system's default headers, reads the whole body and, when asked, the raw
// response headers and the cookies the server set. It runs on the calling thread, over that
// thread's own connection handle; the caller owns the exchange. Safe from any number of threads.

#include <string>
#include <string_view>

namespace corvane {

struct HttpExchange;
struct CurlRequest;

// Runs the exchange when its state is requested (otherwise does nothing). The state becomes
// connected once the transfer is set up and complete when it has ended; it stays requested when
// this thread cannot make requests at all, and connected for a method other than "GET", "POST"
// or empty. A complete exchange's result is ok() only when the transfer finished without a
// transport error, the final status is below 400 and the body fits max_body_bytes; otherwise its
// body, headers and cookies are empty and the result's error says why (as it does for an
// exchange left requested or connected).
void HttpRequestEngine(HttpExchange& exchange);

// The libcurl request the engine makes for the exchange (internal to src/net); false for a
// method other than "GET", "POST" or empty.
bool EngineTransferRequest(const HttpExchange& exchange, CurlRequest* request);

// The caller's header text (lines ending in "\r\n") followed by the default lines it lacks,
// in this order: "Accept: image/gif, …, */*", "Referer: " + url and "Accept-Language: zh-cn".
// A default is left out when its name followed by ": " occurs anywhere in the caller's text,
// ignoring case.
std::string CompleteRequestHeaders(std::string_view headers, std::string_view url);

// Appends to *cookies the cookies set in raw response headers (lines separated by "\r\n"):
// for each line containing "Set-Cookie" whose text between its first "=" and the next ";" is
// not empty, the trimmed text between "Set-Cookie:" and the next ";" — preceded by "; " when
// *cookies is not empty. A cookie whose line has no ";" or whose value is empty adds nothing.
void AppendSetCookies(std::string_view raw_headers, std::string* cookies);

}  // namespace corvane
