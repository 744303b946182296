#pragma once

// CredentialService plays the maker's credential service: it holds the sandbox's application
// credentials (deterministic from the seed) and answers "/logo321.php?un=<installation id>" with
// protected entries. The Sandbox owns one; after construction it is read-only and safe to call
// from any thread.
//
// Answer format: entries joined by "," with a trailing ","; each entry is the lower-case
// hexadecimal text of nonce (12 bytes) || ciphertext || tag (16 bytes), AES-256-GCM under the key
// SHA-256(K || installation id as UTF-8), K being the 32 bytes of the 64-digit credential key; the
// additional authenticated data is the installation id as UTF-8 and the plaintext is
// app key + "." + app secret.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/sandbox_options.h"

namespace corvane::sandbox {

struct SandboxCredential {
  std::string app_key;     // 8 digits; every third one ends in "99" (a proxy credential)
  std::string app_secret;  // 32 lower-case hexadecimal digits
};

// The credentials of a seed: `count` pairs (at least 0), the 3rd, 6th, 9th, ... with app keys
// ending in "99", all others not; app keys are distinct.
std::vector<SandboxCredential> MakeCredentials(uint64_t seed, int count);

// The 32 bytes of a 64-digit hexadecimal key (either case); nullopt for any other text.
std::optional<std::string> ParseCredentialKey(std::string_view hex);

// SHA-256(key_bytes || install_id): the AES-256-GCM key of one installation.
std::string EntryKey(std::string_view key_bytes, std::string_view install_id);

// One protected entry as lower-case hexadecimal text; "" when the cipher fails or the nonce is
// not 12 bytes.
std::string ProtectEntry(std::string_view entry_key, std::string_view install_id,
                         std::string_view plaintext, std::string_view nonce);

class CredentialService {
 public:
  // key_bytes: the 32 bytes of the credential key (see ParseCredentialKey).
  CredentialService(uint64_t seed, int count, CredentialAnswer mode, std::string key_bytes);

  const std::vector<SandboxCredential>& credentials() const { return credentials_; }

  // The answer body for the installation identifier in the configured mode. Deterministic:
  // the same identifier always gets the same bytes.
  std::string Answer(std::string_view install_id) const;

 private:
  uint64_t seed_;
  CredentialAnswer mode_;
  std::string key_bytes_;
  std::vector<SandboxCredential> credentials_;
};

}  // namespace corvane::sandbox
