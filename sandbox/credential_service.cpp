#include "sandbox/credential_service.h"

#include <openssl/evp.h>

#include <memory>
#include <set>

#include "base/ascii_text.h"
#include "sandbox/seeded_random.h"

namespace corvane::sandbox {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Reading each byte as unsigned keeps c >> 4 within 0 to 15; a negative char would index outside
  // kHexDigits.
  for (unsigned char c : bytes) {
    hex.push_back(kHexDigits[c >> 4]);
    hex.push_back(kHexDigits[c & 0x0F]);
  }
  return hex;
}

std::string RandomBytes(SeededRandom& random, size_t count) {
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random.Next() & 0xFF);
  return bytes;
}

std::string Digits(SeededRandom& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random.Between(0, 9)));
  return text;
}

// Lets unique_ptr own the OpenSSL context, so every early return in ProtectEntry releases it.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::vector<SandboxCredential> MakeCredentials(uint64_t seed, int count) {
  SeededRandom random(SeededRandom::Derive(seed, "credentials"));
  std::vector<SandboxCredential> list;
  std::set<std::string> used;
  // The list only grows when a key is accepted, so a rejected duplicate is retried for the same
  // position and the every-third pattern holds. A zero or negative count gives an empty list.
  while (static_cast<int>(list.size()) < count) {
    const bool proxy = list.size() % 3 == 2;
    std::string key =
        std::string(1, static_cast<char>('1' + random.Between(0, 8))) + Digits(random, 5);
    std::string tail = Digits(random, 2);
    // The last two digits alone mark the kind: positions 2, 5, 8 (from zero) get "99", and a
    // random "99" elsewhere becomes "98" so that an ordinary key can't pass for a proxy one.
    if (proxy) {
      tail = "99";
    } else if (tail == "99") {
      tail = "98";
    }
    key += tail;
    if (!used.insert(key).second) continue;
    std::string secret;
    for (int i = 0; i < 32; ++i) secret.push_back(kHexDigits[random.Between(0, 15)]);
    list.push_back({std::move(key), std::move(secret)});
  }
  return list;
}

std::optional<std::string> ParseCredentialKey(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string EntryKey(std::string_view key_bytes, std::string_view install_id) {
  std::string input(key_bytes);
  input += install_id;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    // The empty key fails ProtectEntry's 32-byte check, so a digest failure ends as an empty
    // entry.
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string ProtectEntry(std::string_view entry_key, std::string_view install_id,
                         std::string_view plaintext, std::string_view nonce) {
  if (nonce.size() != 12 || entry_key.size() != 32) return std::string();
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::string();
  const auto* key = reinterpret_cast<const unsigned char*>(entry_key.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
  int length = 0;
  std::string cipher(plaintext.size() + 16, '\0');
  unsigned char tag[16];
  auto* out = reinterpret_cast<unsigned char*>(cipher.data());
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce set. The update without an output buffer feeds the installation id as authenticated
  // data, which must come before the plaintext.
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                        reinterpret_cast<const unsigned char*>(install_id.data()),
                        static_cast<int>(install_id.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out, &length,
                        reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1) {
    return std::string();
  }
  // The plaintext update was the last to write length, so the count from the installation id is
  // already gone and total covers ciphertext only.
  int total = length;
  if (EVP_EncryptFinal_ex(ctx.get(), out + total, &length) != 1) return std::string();
  total += length;
  // GCM has the tag ready only after the final step, so it can't be fetched earlier.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) != 1) return std::string();
  cipher.resize(static_cast<size_t>(total));
  std::string record(nonce);
  record += cipher;
  record.append(reinterpret_cast<const char*>(tag), 16);
  return ToHex(record);
}

CredentialService::CredentialService(uint64_t seed, int count, CredentialAnswer mode,
                                     std::string key_bytes)
    : seed_(seed),
      mode_(mode),
      key_bytes_(std::move(key_bytes)),
      credentials_(MakeCredentials(seed, count)) {}

std::string CredentialService::Answer(std::string_view install_id) const {
  SeededRandom random(
      SeededRandom::Derive(seed_, std::string("answer:") + std::string(install_id)));
  std::string body;
  switch (mode_) {
    case CredentialAnswer::kNone:
      return body;
    case CredentialAnswer::kGarbage:
      // Entries of the right length that no key opens, then one that is not hexadecimal.
      for (const SandboxCredential& pair : credentials_) {
        body +=
            ToHex(RandomBytes(random, 12 + pair.app_key.size() + 1 + pair.app_secret.size() + 16));
        body += ',';
      }
      body += "<html>not a credential</html>,";
      return body;
    case CredentialAnswer::kGood:
    case CredentialAnswer::kMixed:
      break;
  }
  const std::string key = EntryKey(key_bytes_, install_id);
  for (size_t i = 0; i < credentials_.size(); ++i) {
    const SandboxCredential& pair = credentials_[i];
    std::string entry = ProtectEntry(key, install_id, pair.app_key + "." + pair.app_secret,
                                     RandomBytes(random, 12));
    if (mode_ == CredentialAnswer::kMixed && i % 2 == 1 && entry.size() > 24) {
      // Flip the low bit of the first ciphertext byte: the tag no longer matches.
      char& digit = entry[25];
      digit = kHexDigits[HexDigitValue(digit) ^ 1];
    }
    body += entry;
    body += ',';
  }
  return body;
}

}  // namespace corvane::sandbox
