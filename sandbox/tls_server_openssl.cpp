/*
 * Builds the HTTPS server on httplib's SSLServer and asks is_valid() right after construction,
 * because the constructor itself returns no error for unusable certificate files.
 */
#include "sandbox/tls_server.h"

namespace corvane::sandbox {

bool HasTlsServer() { return true; }

std::unique_ptr<httplib::Server> MakeTlsServer(const std::string& cert_file,
                                               const std::string& key_file, std::string* error) {
  auto server = std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str());
  if (!server->is_valid()) {
    *error = "cannot load the certificate or its key";
    return nullptr;
  }
  return server;
}

}  // namespace corvane::sandbox
