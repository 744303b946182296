#include "api/credentials.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <optional>

#include "api/gateway_url.h"
#include "base/ascii_text.h"
#include "net/com_http_client.h"

namespace corvane {
namespace {

constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr size_t kKeyBytes = 32;

// SHA-256(credential key ‖ installation identifier). The credential key must be exactly 64
// hexadecimal digits; anything else is no key at all (nullopt), so a mistyped setting cannot
// quietly become a different key.
std::optional<std::string> EntryKey(std::string_view credential_key_hex,
                                    std::string_view install_id) {
  // DecodeHexText reads a non-digit as 0 instead of failing, so the length (64 characters for 32
  // bytes) and every digit are checked before it is called.
  if (credential_key_hex.size() != 2 * kKeyBytes) return std::nullopt;
  for (char c : credential_key_hex) {
    if (HexDigitValue(c) < 0) return std::nullopt;
  }
  std::string input = DecodeHexText(credential_key_hex);
  input.append(install_id);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  OPENSSL_cleanse(input.data(), input.size());
  std::string key(reinterpret_cast<const char*>(digest), sizeof digest);
  OPENSSL_cleanse(digest, sizeof digest);
  return key;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-256-GCM open of nonce ‖ ciphertext ‖ tag; nullopt when it does not authenticate.
std::optional<std::string> OpenSealed(std::string_view sealed, const std::string& key,
                                      std::string_view aad) {
  // The minimum is 12 + 16 = 28 bytes, which leaves an empty ciphertext. Anything shorter would
  // make the unsigned subtraction below wrap around.
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::string_view cipher_text =
      sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
  // Copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
  std::string tag(sealed.substr(sealed.size() - kTagBytes));

  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded, since the nonce is read with the length set before.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1) {
    return std::nullopt;
  }
  int len = 0;
  // A null output buffer marks this input as additional authenticated data: it counts towards the
  // tag but yields no text. It has to go in before the ciphertext.
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                                        reinterpret_cast<const unsigned char*>(aad.data()),
                                        static_cast<int>(aad.size())) != 1) {
    return std::nullopt;
  }
  // GCM adds no padding, so the plaintext is exactly as long as the ciphertext.
  std::string plain(cipher_text.size(), '\0');
  int plain_len = 0;
  if (!cipher_text.empty() &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                        reinterpret_cast<const unsigned char*>(cipher_text.data()),
                        static_cast<int>(cipher_text.size())) != 1) {
    return std::nullopt;
  }
  // The text decrypted so far is unverified. The expected tag must be set before
  // EVP_DecryptFinal_ex, which compares it; on a mismatch the text is wiped and not returned.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) {
    return std::nullopt;
  }
  int final_len = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + plain_len,
                          &final_len) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  plain.resize(static_cast<size_t>(plain_len) + static_cast<size_t>(final_len));
  return plain;
}

// Reads one entry with the derived entry key; see UnprotectCredentialEntry.
bool UnprotectWithKey(std::string_view entry_hex, const std::string& key,
                      std::string_view install_id, CredentialPair* pair) {
  std::optional<std::string> plain = OpenSealed(DecodeHexText(entry_hex), key, install_id);
  if (!plain) return false;

  // Read as text: up to the first zero byte; then key "." secret, the secret ending at a further
  // "." if there is one.
  std::string_view text(*plain);
  // Without a zero byte find returns npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  const size_t dot = text.find('.');
  bool ok = false;
  if (dot != std::string_view::npos) {
    const std::string_view app_key = text.substr(0, dot);
    std::string_view app_secret = text.substr(dot + 1);
    // For "k1.s1.x" the key is "k1" and the rest "s1.x", which this cuts to "s1".
    app_secret = app_secret.substr(0, app_secret.find('.'));
    if (!app_key.empty() && !app_secret.empty()) {
      // The pair is written only once both parts are known to be non-empty, so a rejected entry
      // leaves it untouched.
      pair->appKey = std::string(app_key);
      pair->appSecret = std::string(app_secret);
      ok = true;
    }
  }
  // The views above point into this buffer, so it is wiped only after the pair holds its own
  // copies.
  OPENSSL_cleanse(plain->data(), plain->size());
  return ok;
}

}  // namespace

std::string DecodeHexText(std::string_view hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // Requiring a second character drops an odd last one: "4f7" gives the single byte 0x4F, and a
  // text of one character gives none.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    bytes.push_back(static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low)));
  }
  return bytes;
}

bool UnprotectCredentialEntry(std::string_view entry_hex, std::string_view install_id,
                              std::string_view credential_key_hex, CredentialPair* pair) {
  std::optional<std::string> key = EntryKey(credential_key_hex, install_id);
  if (!key) return false;
  const bool ok = UnprotectWithKey(entry_hex, *key, install_id, pair);
  OPENSSL_cleanse(key->data(), key->size());
  return ok;
}

CredentialList ParseCredentialAnswer(std::string_view answer, std::string_view install_id,
                                     std::string_view credential_key_hex) {
  // Derived once for the whole answer, as the key depends on the installation and not on the
  // entry.
  std::optional<std::string> key = EntryKey(credential_key_hex, install_id);
  if (!key) return {};
  answer = answer.substr(0, answer.find('\0'));
  CredentialList list;
  size_t start = 0;
  while (start < answer.size()) {
    size_t comma = answer.find(',', start);
    // The last entry has no comma after it, so the end of the text serves as one. For "aa,bb" the
    // entries start at 0 and 3; then comma is 5 and start becomes 6, which ends the loop.
    if (comma == std::string_view::npos) comma = answer.size();
    CredentialPair pair;
    // An empty piece between two commas decodes to no bytes and is skipped by the length check in
    // OpenSealed.
    if (UnprotectWithKey(answer.substr(start, comma - start), *key, install_id, &pair)) {
      list.push_back(std::move(pair));
    }
    start = comma + 1;
  }
  OPENSSL_cleanse(key->data(), key->size());
  return list;
}

CredentialLoad LoadCredentialsWithReason(std::string_view credential_base,
                                         std::string_view install_id,
                                         std::string_view credential_key_hex) {
  const std::string url =
      std::string(credential_base) + "/logo321.php?un=" + PercentEncode(install_id);
  const TransferResult answer = ComHttpClientResult(url);
  CredentialLoad load;
  if (!answer.ok()) {
    load.problem = "凭据服务无法访问：" + answer.error;
  } else if (answer.body.empty()) {
    load.problem = "凭据服务的回答为空";
  } else {
    load.credentials = ParseCredentialAnswer(answer.body, install_id, credential_key_hex);
    if (load.credentials.empty()) {
      load.problem = "凭据服务的回答中没有本机可用的凭据（凭据密钥或安装标识不符）";
    }
  }
  return load;
}

CredentialList LoadCredentials(std::string_view credential_base, std::string_view install_id,
                               std::string_view credential_key_hex) {
  return LoadCredentialsWithReason(credential_base, install_id, credential_key_hex).credentials;
}

std::string MakeInstallId() {
  unsigned char bits[16];
  // The buffer is uninitialised until RAND_bytes reports 1, so any other result must not be turned
  // into an identifier.
  if (RAND_bytes(bits, sizeof bits) != 1) return "";
  return HexText(std::string_view(reinterpret_cast<const char*>(bits), sizeof bits));
}

}  // namespace corvane
