/*
 * Plays the client that receives the answers of CredentialService. SplitEntries cuts an answer at
 * its commas, Decrypt opens each entry with a key made from the configured key and the
 * installation identifier, and the result is compared with the pairs the service holds. The answer
 * mode decides which entries must open. Decrypt calls OpenSSL itself, so the service is not
 * checked with its own code.
 */
#include "sandbox/credential_service.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::sandbox {
namespace {

const std::string kKeyHex = ServiceConfig().credential_key;
// Mixed case matters: Decrypt uses the identifier byte for byte, both in the key and as additional
// data.
constexpr std::string_view kInstallId = "0123456789abcdef0123456789ABCDEF";

// Empty pieces are skipped, so the trailing comma adds no entry: "a,b," gives a and b.
std::vector<std::string> SplitEntries(const std::string& body) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < body.size()) {
    size_t comma = body.find(',', start);
    if (comma == std::string::npos) comma = body.size();
    if (comma > start) entries.push_back(body.substr(start, comma - start));
    start = comma + 1;
  }
  return entries;
}

// Each pair of digits becomes one byte, so "0aff" gives 0A FF; an odd last digit is ignored.
// Decrypt checks the digits first, because std::stoi throws on a pair that holds no number.
std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The client's side of the convention, written against OpenSSL directly: key =
// SHA-256(K || id), AES-256-GCM, nonce 12 bytes first, tag 16 bytes last, id as AAD.
std::optional<std::string> Decrypt(const std::string& entry_hex, std::string_view install_id) {
  for (char c : entry_hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const std::string record = HexToBytes(entry_hex);
  // Nonce and tag take 28 bytes together. A shorter record would make the ciphertext length below
  // negative.
  if (record.size() < 12 + 16) return std::nullopt;
  std::string key_input;
  for (size_t i = 0; i < kKeyHex.size(); i += 2) {
    key_input.push_back(static_cast<char>(std::stoi(kKeyHex.substr(i, 2), nullptr, 16)));
  }
  key_input += install_id;
  unsigned char key[32];
  unsigned int key_length = 0;
  EVP_Digest(key_input.data(), key_input.size(), key, &key_length, EVP_sha256(), nullptr);

  const auto* data = reinterpret_cast<const unsigned char*>(record.data());
  const int cipher_length = static_cast<int>(record.size() - 28);
  std::string plain(static_cast<size_t>(cipher_length) + 16, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  int total = 0;
  unsigned char tag[16];
  std::copy(data + 12 + cipher_length, data + record.size(), tag);
  // The order is fixed by GCM: key and nonce first, then the identifier as additional data, for
  // which the output pointer is null, then the ciphertext. The nonce length need not be set, since
  // 12 bytes is the default.
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, data) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &length,
                              reinterpret_cast<const unsigned char*>(install_id.data()),
                              static_cast<int>(install_id.size())) == 1 &&
            EVP_DecryptUpdate(ctx, out, &length, data + 12, cipher_length) == 1;
  // Saved before the final call reuses length for its own count.
  total = length;
  // The final step succeeds only if the tag matches, so changed bytes, a different key or a
  // different identifier end in nullopt.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 &&
       EVP_DecryptFinal_ex(ctx, out + total, &length) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  plain.resize(static_cast<size_t>(total) + static_cast<size_t>(length));
  return plain;
}

CredentialService Service(CredentialAnswer mode, int count = 6) {
  return CredentialService(7, count, mode, *ParseCredentialKey(kKeyHex));
}

TEST(CredentialServiceTest, CredentialsAreEightDigitKeysAndHexSecretsWithEveryThirdForTheProxy) {
  const std::vector<SandboxCredential> list = MakeCredentials(7, 9);
  ASSERT_EQ(list.size(), 9u);
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].app_key.size(), 8u);
    EXPECT_EQ(list[i].app_key.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(list[i].app_secret.size(), 32u);
    EXPECT_EQ(list[i].app_secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Of nine credentials, those at indexes 2, 5 and 8 end in 99.
    EXPECT_EQ(list[i].app_key.ends_with("99"), i % 3 == 2);
  }
  // The same first argument gives the same secrets again, while another one gives different
  // secrets.
  EXPECT_EQ(MakeCredentials(7, 9)[4].app_secret, list[4].app_secret);
  EXPECT_NE(MakeCredentials(8, 9)[4].app_secret, list[4].app_secret);
}

TEST(CredentialServiceTest, GoodAnswerDecryptsToEveryPairInOrderWithATrailingComma) {
  const CredentialService service = Service(CredentialAnswer::kGood);
  const std::string body = service.Answer(kInstallId);
  EXPECT_TRUE(body.ends_with(","));
  EXPECT_EQ(body.find_first_of("ABCDEF"), std::string::npos);  // lower-case hexadecimal
  const std::vector<std::string> entries = SplitEntries(body);
  ASSERT_EQ(entries.size(), service.credentials().size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const SandboxCredential& pair = service.credentials()[i];
    EXPECT_EQ(Decrypt(entries[i], kInstallId), pair.app_key + "." + pair.app_secret);
  }
  // A repeated call gives the identical text, nonces included, so a nonce drawn afresh on each
  // call would fail here.
  EXPECT_EQ(service.Answer(kInstallId), body);
}

// Another identifier changes both the derived key and the additional data, so no entry opens.
TEST(CredentialServiceTest, EntriesAreBoundToTheInstallationIdentifier) {
  const std::string body = Service(CredentialAnswer::kGood).Answer(kInstallId);
  for (const std::string& entry : SplitEntries(body)) {
    EXPECT_FALSE(Decrypt(entry, "another-installation"));
  }
}

TEST(CredentialServiceTest, MixedAnswerTampersEverySecondEntry) {
  const CredentialService service = Service(CredentialAnswer::kMixed, 5);
  const std::vector<std::string> entries = SplitEntries(service.Answer(kInstallId));
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const std::optional<std::string> plain = Decrypt(entries[i], kInstallId);
    // Of the five entries, 0, 2 and 4 open and 1 and 3 do not, so a client must be able to skip a
    // bad entry and go on.
    if (i % 2 == 0) {
      EXPECT_EQ(plain,
                service.credentials()[i].app_key + "." + service.credentials()[i].app_secret);
    } else {
      EXPECT_FALSE(plain) << "a tampered entry must fail authentication";
    }
  }
}

TEST(CredentialServiceTest, NoneAndGarbageAnswersYieldNoCredential) {
  EXPECT_EQ(Service(CredentialAnswer::kNone).Answer(kInstallId), "");
  const std::vector<std::string> garbage =
      SplitEntries(Service(CredentialAnswer::kGarbage).Answer(kInstallId));
  // Without this check an empty answer would pass, as the loop would have nothing to look at.
  ASSERT_FALSE(garbage.empty());
  for (const std::string& entry : garbage) EXPECT_FALSE(Decrypt(entry, kInstallId)) << entry;
}

TEST(CredentialServiceTest, CredentialKeyMustBeSixtyFourHexDigits) {
  EXPECT_TRUE(ParseCredentialKey(kKeyHex));
  EXPECT_FALSE(ParseCredentialKey(kKeyHex.substr(2)));
  // The length is right here, so it is the two letters outside the hexadecimal digits that must
  // cause the refusal.
  EXPECT_FALSE(ParseCredentialKey("zz" + kKeyHex.substr(2)));
}

}  // namespace
}  // namespace corvane::sandbox
