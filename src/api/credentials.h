#pragma once

// The application credentials that item-detail calls are made with, as the credential service
// hands them out at start-up. The front end loads the list once, before any worker runs, and the
// workers only read it afterwards. The functions are stateless and safe from any thread.
//
// Each entry of the service's answer is the hexadecimal text of nonce (12 bytes) ‖ ciphertext ‖
// tag (16 bytes) under AES-256-GCM, keyed with SHA-256(credential key ‖ installation identifier)
// and authenticated with the installation identifier, so an answer is only readable by the
// installation it was made for. The plaintext is app key + "." + app secret.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct CredentialPair {
  std::string appKey;     // 8 characters; a key ending in "99" is served through the proxy
  std::string appSecret;  // 32 characters
};

// In the service's order.
using CredentialList = std::vector<CredentialPair>;

// Hexadecimal text to bytes: two characters per byte, the first giving the high four bits; a
// character that is not a hexadecimal digit counts as 0 and an odd last character is ignored.
std::string DecodeHexText(std::string_view hex);

// One entry of the service's answer, unprotected with the installation identifier and the
// credential key (64 hexadecimal digits). Returns false, leaving *pair unchanged, when the key is
// invalid, the entry is too short or fails authentication, or its text lacks a ".", an app key
// or an app secret.
bool UnprotectCredentialEntry(std::string_view entry_hex, std::string_view install_id,
                              std::string_view credential_key_hex, CredentialPair* pair);

// The pairs of a whole answer: the text up to its first zero byte, split at ","; entries that
// cannot be unprotected are skipped. Empty when none can be read.
CredentialList ParseCredentialAnswer(std::string_view answer, std::string_view install_id,
                                     std::string_view credential_key_hex);

// What asking the credential service came to: the pairs, or why there are none.
struct CredentialLoad {
  CredentialList credentials;
  // Empty when credentials holds a pair; otherwise the reason in Chinese, for the seller: the
  // transfer's reason (TransferResult::error: "连接被拒绝", "连接超时", "HTTP 404", …), an empty
  // answer, or an answer with no entry this installation can read. Never an address or a key.
  std::string problem;
};

// Asks the credential service at credential_base + "/logo321.php?un=" + the installation
// identifier (15-second phase limits) and reads its answer.
CredentialLoad LoadCredentialsWithReason(std::string_view credential_base,
                                         std::string_view install_id,
                                         std::string_view credential_key_hex);

// The pairs of LoadCredentialsWithReason: an empty list means the service was unreachable or its
// answer unusable.
CredentialList LoadCredentials(std::string_view credential_base, std::string_view install_id,
                               std::string_view credential_key_hex);

// A new installation identifier: 128 random bits as 32 lower-case hexadecimal digits, or "" when
// the system's random source fails.
std::string MakeInstallId();

}  // namespace corvane
