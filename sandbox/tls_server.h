#pragma once

// The simulator's HTTPS server, one form per build (chosen by CMake): tls_server_openssl.cpp
// where cpp-httplib has OpenSSL (Linux), tls_server_none.cpp where the build has no TLS library
// for a server (Windows: only libcrypto is built there, and Schannel has no server in cpp-httplib).
// Called from Sandbox::Start's thread.

#include <httplib.h>

#include <memory>
#include <string>

namespace corvane::sandbox {

// Whether this build has an HTTPS server (MakeTlsServer can succeed).
bool HasTlsServer();

// A server that answers over TLS with the certificate and key files; nullptr with *error set
// when they cannot be loaded or this build has no HTTPS server.
std::unique_ptr<httplib::Server> MakeTlsServer(const std::string& cert_file,
                                               const std::string& key_file, std::string* error);

}  // namespace corvane::sandbox
