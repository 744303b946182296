#include "api/credentials.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>
#include <mutex>
#include <string>
#include <thread>

namespace corvane {
namespace {

constexpr char kKeyHex[] = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr char kInstallId[] = "3f2a9c0d1e4b5a697887766554433221";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The loop variable is unsigned because a negative char would index outside the table.
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    // std::stoi throws on a pair such as "zz", so only well-formed keys may be given here.
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// Makes an entry the way the credential service does, with OpenSSL directly: hex of
// nonce ‖ AES-256-GCM(SHA-256(key ‖ id), plaintext, aad) ‖ tag.
std::string SealEntry(const std::string& plaintext, const std::string& install_id,
                      const std::string& key_hex = kKeyHex, const std::string* aad = nullptr,
                      const std::string& nonce = "nonce-012345") {
  // The hash covers the 32 raw key bytes, not their hex text, followed by the identifier as text.
  const std::string key_input = Unhex(key_hex) + install_id;
  unsigned char key[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key_input.data()), key_input.size(), key);
  // A separate aad lets a test seal with the right key but other associated data; null means the
  // identifier.
  const std::string& ad = aad ? *aad : install_id;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(plaintext.size() + 16, '\0');
  int len = 0;
  int total = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  // The nonce length has to be set between choosing the cipher and passing the nonce, which is
  // read at that length.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, key,
                     reinterpret_cast<const unsigned char*>(nonce.data()));
  // A null output buffer marks the input as associated data, which GCM needs before the plaintext.
  EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(ad.data()),
                    static_cast<int>(ad.size()));
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                    reinterpret_cast<const unsigned char*>(plaintext.data()),
                    static_cast<int>(plaintext.size()));
  total = len;
  // GCM adds no bytes here, but the tag can be read only after this call.
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len);
  total += len;
  unsigned char tag[16];
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(total));
  // A pair of 8 and 32 characters makes 41 bytes of text, so 12 + 41 + 16 = 69 bytes or 138
  // digits.
  return Hex(nonce + out + std::string(reinterpret_cast<char*>(tag), sizeof tag));
}

const CredentialPair kFirst{"12345678", "0123456789abcdef0123456789abcdef"};
const CredentialPair kSecond{"87654399", "fedcba9876543210fedcba9876543210"};

std::string Plain(const CredentialPair& pair) { return pair.appKey + "." + pair.appSecret; }

void ExpectPairs(const CredentialList& list, const std::vector<CredentialPair>& expected) {
  // The size check must stop the helper, or the loop could read past the end of expected.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].appKey, expected[i].appKey) << "pair " << i;
    EXPECT_EQ(list[i].appSecret, expected[i].appSecret) << "pair " << i;
  }
}

TEST(DecodeHexTextTest, TwoDigitsPerByteWithNonDigitsAsZeroAndAnOddLastDigitIgnored) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"4a4B", "\x4A\x4B"},
      {"4a4", "\x4A"},
      {"", ""},
      {"f", ""},
      {"FF00", std::string("\xFF\x00", 2)},
      {"zz", std::string(1, '\0')},
      {"g1", "\x01"},
      {"1g", "\x10"},
      {"中", std::string(1, '\0')},  // three bytes: one pair of non-digits, one odd byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DecodeHexText(c.in), c.out);
  }
}

TEST(ParseCredentialAnswerTest, TwoEntriesAndATrailingCommaGiveTwoPairsInOrder) {
  const std::string answer =
      SealEntry(Plain(kFirst), kInstallId) + "," + SealEntry(Plain(kSecond), kInstallId) + ",";
  ExpectPairs(ParseCredentialAnswer(answer, kInstallId, kKeyHex), {kFirst, kSecond});
}

TEST(ParseCredentialAnswerTest, UnreadableEntriesAreSkippedAndTheRestKept) {
  const std::string good = SealEntry(Plain(kFirst), kInstallId);
  std::string tampered_tag = SealEntry(Plain(kSecond), kInstallId);
  // Swapping one digit for another keeps the hex valid, so only authentication can fail.
  tampered_tag.back() = tampered_tag.back() == '0' ? '1' : '0';
  std::string tampered_text = SealEntry(Plain(kSecond), kInstallId);
  // Digits 0 to 23 are the nonce, so digit 30 belongs to the fourth byte of cipher text.
  tampered_text[30] = tampered_text[30] == '0' ? '1' : '0';
  const std::string empty_aad;
  // 54 digits make 27 bytes, one fewer than a 12-byte nonce and a 16-byte tag need.
  const struct {
    const char* label;
    std::string entry;
  } cases[] = {
      {"tampered tag", tampered_tag},
      {"tampered cipher text", tampered_text},
      {"no dot", SealEntry("12345678fedcba9876543210fedcba9876543210", kInstallId)},
      {"no app key", SealEntry(".fedcba9876543210fedcba9876543210", kInstallId)},
      {"no secret", SealEntry("12345678.", kInstallId)},
      {"empty plaintext", SealEntry("", kInstallId)},
      {"made for another installation", SealEntry(Plain(kSecond), "another-installation")},
      {"made under another credential key",
       SealEntry(Plain(kSecond), kInstallId, std::string(64, 'a'))},
      {"installation not authenticated",
       SealEntry(Plain(kSecond), kInstallId, kKeyHex, &empty_aad)},
      {"shorter than nonce and tag", std::string(54, 'a')},
      {"garbage", "this is not hexadecimal at all, nor is it long enough to be"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The good entry stands once after and once before the bad one, so stopping at an error or
    // discarding earlier pairs would show.
    ExpectPairs(ParseCredentialAnswer(c.entry + "," + good, kInstallId, kKeyHex), {kFirst});
    ExpectPairs(ParseCredentialAnswer(good + "," + c.entry, kInstallId, kKeyHex), {kFirst});
  }
}

TEST(ParseCredentialAnswerTest, EntriesAreReadAsTheHexRulesAndTheTextRulesSay) {
  std::string upper = SealEntry(Plain(kSecond), kInstallId);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // In the answer with a zero byte the second entry is intact, so losing it shows that reading
  // stopped there.
  const struct {
    const char* label;
    std::string answer;
    std::vector<CredentialPair> expected;
  } cases[] = {
      {"upper-case hex", upper, {kSecond}},
      {"an odd last digit is ignored", SealEntry(Plain(kSecond), kInstallId) + "7", {kSecond}},
      {"text ends at a zero byte",
       SealEntry(Plain(kFirst) + std::string(1, '\0') + "junk", kInstallId),
       {kFirst}},
      {"secret ends at a second dot", SealEntry(Plain(kFirst) + ".extra", kInstallId), {kFirst}},
      {"answer ends at a zero byte",
       SealEntry(Plain(kFirst), kInstallId) + std::string(1, '\0') + "," +
           SealEntry(Plain(kSecond), kInstallId),
       {kFirst}},
      {"empty answer", "", {}},
      {"only commas", ",,,", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectPairs(ParseCredentialAnswer(c.answer, kInstallId, kKeyHex), c.expected);
  }
}

TEST(ParseCredentialAnswerTest, AnInvalidCredentialKeyReadsNothing) {
  // Entries sealed under the key whose first byte is 0, which a lenient reading of "zz" would give.
  const std::string zero_first = "00" + std::string(kKeyHex).substr(2);
  const std::string answer = SealEntry(Plain(kFirst), kInstallId, zero_first);
  // Shows that the entry opens under the well-formed key, so the empty results below come from the
  // key's form.
  ASSERT_EQ(ParseCredentialAnswer(answer, kInstallId, zero_first).size(), 1u);
  for (const std::string& bad_key :
       {std::string(), zero_first.substr(1), zero_first + "0", "zz" + zero_first.substr(2)}) {
    SCOPED_TRACE(bad_key);
    EXPECT_TRUE(ParseCredentialAnswer(answer, kInstallId, bad_key).empty());
    CredentialPair pair{"unchanged", "unchanged"};
    EXPECT_FALSE(UnprotectCredentialEntry(answer, kInstallId, bad_key, &pair));
    EXPECT_EQ(pair.appKey, "unchanged");
  }
}

TEST(UnprotectCredentialEntryTest, ReadsOneEntry) {
  CredentialPair pair;
  ASSERT_TRUE(
      UnprotectCredentialEntry(SealEntry(Plain(kSecond), kInstallId), kInstallId, kKeyHex, &pair));
  EXPECT_EQ(pair.appKey, kSecond.appKey);
  EXPECT_EQ(pair.appSecret, kSecond.appSecret);
}

TEST(MakeInstallIdTest, GivesThirtyTwoLowerCaseHexDigitsThatDifferEachTime) {
  const std::string first = MakeInstallId();
  const std::string second = MakeInstallId();
  for (const std::string& id : {first, second}) {
    ASSERT_EQ(id.size(), 32u) << id;
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
  }
  // An identifier fixed per machine or process would pass the form check but fail here.
  EXPECT_NE(first, second);
}

// A credential service stand-in on 127.0.0.1 that answers under "/svc" and records what it saw.
class CredentialService {
 public:
  // The order matters: the handler is set before serving starts, and binding comes before the
  // thread so that port_ is known when base() is called.
  explicit CredentialService(std::string answer) : answer_(std::move(answer)) {
    server_.Get("/svc/logo321.php", [this](const httplib::Request& req, httplib::Response& res) {
      std::scoped_lock lock(mutex_);
      ++requests_;
      // The target is kept as sent, percent signs included, while un is decoded.
      target_ = req.target;
      un_ = req.get_param_value("un");
      res.set_content(answer_, "text/plain");
    });
    // One request per connection: a kept-alive connection would hold up stop().
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that is not running yet, so wait until it is.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~CredentialService() {
    // Ends listen_after_bind, so that the join returns; destroying a thread not yet joined would
    // end the program.
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/svc"; }
  int requests() {
    std::scoped_lock lock(mutex_);
    return requests_;
  }
  std::string target() {
    std::scoped_lock lock(mutex_);
    return target_;
  }
  std::string un() {
    std::scoped_lock lock(mutex_);
    return un_;
  }

 private:
  const std::string answer_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int requests_ = 0;    // protected by mutex_
  std::string target_;  // protected by mutex_
  std::string un_;      // protected by mutex_
};

TEST(LoadCredentialsTest, AsksTheServiceForThisInstallationAndReadsItsAnswer) {
  CredentialService service(SealEntry(Plain(kFirst), kInstallId) + "," +
                            SealEntry(Plain(kSecond), kInstallId) + ",");
  ExpectPairs(LoadCredentials(service.base(), kInstallId, kKeyHex), {kFirst, kSecond});
  EXPECT_EQ(service.requests(), 1);
  EXPECT_EQ(service.target(), std::string("/svc/logo321.php?un=") + kInstallId);
}

TEST(LoadCredentialsTest, InstallationIdentifierIsPercentEncodedInTheAddress) {
  // Unencoded, this would end the value at the ampersand and add a second un.
  const std::string odd_id = "id 1&un=x";
  CredentialService service(SealEntry(Plain(kFirst), odd_id));
  // The pair opens only if the key is derived from the plain identifier, not its encoded form.
  ExpectPairs(LoadCredentials(service.base(), odd_id, kKeyHex), {kFirst});
  EXPECT_EQ(service.target(), "/svc/logo321.php?un=id%201%26un%3Dx");
  EXPECT_EQ(service.un(), odd_id);
}

TEST(LoadCredentialsTest, UnreachableOrUnusableServiceGivesNoPairsAndSaysWhy) {
  std::string closed_base;
  {
    CredentialService gone("");
    closed_base = gone.base();
  }
  EXPECT_TRUE(LoadCredentials(closed_base, kInstallId, kKeyHex).empty());
  CredentialLoad refused = LoadCredentialsWithReason(closed_base, kInstallId, kKeyHex);
  EXPECT_TRUE(refused.credentials.empty());
  EXPECT_EQ(refused.problem, "凭据服务无法访问：连接被拒绝");

  CredentialService empty("");
  CredentialLoad nothing = LoadCredentialsWithReason(empty.base(), kInstallId, kKeyHex);
  EXPECT_TRUE(nothing.credentials.empty());
  EXPECT_EQ(nothing.problem, "凭据服务的回答为空");
  EXPECT_EQ(empty.requests(), 1);

  CredentialService wrong_key(SealEntry(Plain(kFirst), kInstallId));
  CredentialLoad unreadable =
      LoadCredentialsWithReason(wrong_key.base(), kInstallId, std::string(64, 'a'));
  EXPECT_TRUE(unreadable.credentials.empty());
  EXPECT_TRUE(unreadable.problem.starts_with("凭据服务的回答中没有本机可用的凭据"))
      << unreadable.problem;

  // A pair read means no problem.
  EXPECT_EQ(LoadCredentialsWithReason(wrong_key.base(), kInstallId, kKeyHex).problem, "");
}

}  // namespace
}  // namespace corvane
