#pragma once

// Splits an absolute address into the host, the port and the request target the way the
// system's HTTP calls and their callers see them. Pure functions on text; safe from any thread.
//
// "http://" addresses follow one fixed reading (a text without a scheme is taken as host
// first); "https://" addresses are read the same way with 443 as their default port.

#include <string>
#include <string_view>

namespace corvane {

// The lower-cased host of the address: the text after "http://" (or from the start when the
// address has no "http://") up to the first "/" or to the end. Everything from the first ":" on
// is dropped unless keep_port is set. Never fails; an odd address gives an odd host.
std::string UrlHost(std::string_view url, bool keep_port = false);

// The request target: everything from the first "/" after the host to the end of the address,
// query included; "/" when there is none.
std::string UrlObject(std::string_view url);

// The number after the first ":" of the host with port; the scheme's default (80, or 443 for
// "https://") when the host has no ":"; 0 when no port number from 1 to 65535 follows the ":".
int UrlPort(std::string_view url);

}  // namespace corvane
