/*
 * Stands in for the HTTPS server in builds without one: each request for a server fails with an
 * explanatory message and nullptr.
 */
#include "sandbox/tls_server.h"

namespace corvane::sandbox {

bool HasTlsServer() { return false; }

std::unique_ptr<httplib::Server> MakeTlsServer(const std::string& /*cert_file*/,
                                               const std::string& /*key_file*/,
                                               std::string* error) {
  *error = "this build has no https listener (--tls-cert needs the Linux build)";
  return nullptr;
}

}  // namespace corvane::sandbox
