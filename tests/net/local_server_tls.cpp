// LocalServer's HTTPS form, where cpp-httplib has OpenSSL's ssl library (Linux builds only).

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "net/local_server.h"

namespace corvane {

// Builds the certificate in memory, valid from an hour ago until an hour from now. Its subject is
// also its issuer and its own key signs it.
std::unique_ptr<LocalServer> LocalServer::WithSelfSignedCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 counts versions from zero, so 2 stands for version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Signing comes last because the signature covers all the fields set above.
  X509_sign(cert, key, EVP_sha256());
  auto server = std::make_unique<httplib::SSLServer>(cert, key);  // takes its own references
  X509_free(cert);
  EVP_PKEY_free(key);
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(server), true));
}

}  // namespace corvane
