#include "settings/service_addresses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/files.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace corvane {
namespace {

TEST(ServiceConfiguredTest, OnlyACredentialServiceMakesAServiceConfigured) {
  ServiceConfig fresh;  // a first start: the defaults, no credential service
  EXPECT_FALSE(ServiceConfigured(fresh));
  fresh.credential_base = " \t";
  EXPECT_FALSE(ServiceConfigured(fresh));
  fresh.credential_base = "http://127.0.0.1:8765";
  EXPECT_TRUE(ServiceConfigured(fresh));
  EXPECT_NE(MissingServiceText("/h/options/options.ini").find("/h/options/options.ini"),
            std::string::npos);
}

// Each row: one key's value (the others usable) and whether it is accepted.
struct AddressCase {
  ServiceAddressKey key;
  const char* value;
  bool accepted;
};

class CheckServiceAddressesTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CheckServiceAddressesTest, EachKeyAcceptsOnlyTheFormItsCallersUse) {
  ServiceConfig addresses;
  addresses.credential_base = "http://127.0.0.1:8765";
  addresses.proxy_host = "proxy.localhost:8765";
  ServiceAddress(addresses, GetParam().key) = GetParam().value;
  const std::vector<ServiceAddressProblem> problems =
      CheckServiceAddresses(NormalizedServiceAddresses(addresses));
  if (GetParam().accepted) {
    EXPECT_TRUE(problems.empty()) << problems.front().reason;
  } else {
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, GetParam().key);
    EXPECT_FALSE(problems[0].reason.empty());
  }
}

using K = ServiceAddressKey;
INSTANTIATE_TEST_SUITE_P(
    Addresses, CheckServiceAddressesTest,
    ::testing::Values(AddressCase{K::kCredentialBase, "http://127.0.0.1:8765", true},
                      AddressCase{K::kCredentialBase, " HTTPS://svc.localhost/keys/ ", true},
                      AddressCase{K::kCredentialBase, "127.0.0.1:8765", false},
                      AddressCase{K::kCredentialBase, "ftp://127.0.0.1", false},
                      AddressCase{K::kCredentialBase, "http://", false},
                      AddressCase{K::kCredentialBase, "http://a b.localhost", false},
                      AddressCase{K::kCredentialBase, "http://user@127.0.0.1", false},
                      AddressCase{K::kCredentialBase, "http://127.0.0.1/x?un=1", false},
                      AddressCase{K::kCredentialBase, "http://127.0.0.1:0", false},
                      AddressCase{K::kCredentialBase, "", false},
                      AddressCase{K::kGatewayHost, "gw.localhost:8765", true},
                      AddressCase{K::kGatewayHost, "127.0.0.1", true},
                      AddressCase{K::kGatewayHost, "http://gw.localhost", false},
                      AddressCase{K::kGatewayHost, "gw.localhost/router", false},
                      AddressCase{K::kGatewayHost, "gw.localhost:99999", false},
                      AddressCase{K::kGatewayHost, "gw.localhost:", false},
                      AddressCase{K::kGatewayHost, "-gw.localhost", false},
                      AddressCase{K::kGatewayHost, "gw..localhost", false},
                      AddressCase{K::kGatewayHost, "", false}, AddressCase{K::kProxyHost, "", true},
                      AddressCase{K::kProxyHost, "proxy.localhost:1", true},
                      AddressCase{K::kProxyHost, "proxy host", false},
                      AddressCase{K::kItemHost, "item.localhost:8765", true},
                      AddressCase{K::kItemHost, "商品.localhost", false},
                      AddressCase{K::kMallHost, "mall.localhost:65535", true},
                      AddressCase{K::kMallHost, "mall.localhost:8765x", false}));

class SaveServiceAddressesTest : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"corvane-service"};
  const std::filesystem::path file_ = scratch_.path() / "options.ini";
};

TEST_F(SaveServiceAddressesTest, WritesTheAddressesAndKeepsEveryOtherKeyAndSection) {
  ASSERT_TRUE(ReplaceFileAtomically(file_,
                                    "[SAVE]\r\ntype=4\r\n[SERVICE]\r\ninstall_id=abc\r\n"
                                    "credential_key=00ff\r\nhelp_url=http://h.localhost/\r\n"
                                    "gateway_host=old.localhost\r\n[PR_INFO]\r\nprice=120\r\n"));
  IniFile ini(file_);
  ServiceConfig entered;
  entered.credential_base = "  http://127.0.0.1:8765/ ";
  entered.gateway_host = "gw.localhost:8765";
  entered.proxy_host = "";
  entered.item_host = "item.localhost:8765";
  entered.mall_host = "mall.localhost:8765";
  std::string error;
  ASSERT_TRUE(SaveServiceAddresses(ini, entered, &error)) << error;

  const ServiceConfig loaded = LoadServiceConfig(ini, nullptr);
  EXPECT_TRUE(ServiceConfigured(loaded));
  EXPECT_EQ(loaded.credential_base, "http://127.0.0.1:8765");  // blanks and the "/" dropped
  EXPECT_EQ(loaded.gateway_host, "gw.localhost:8765");
  EXPECT_EQ(loaded.proxy_host, "");
  EXPECT_EQ(loaded.item_host, "item.localhost:8765");
  EXPECT_EQ(loaded.mall_host, "mall.localhost:8765");
  EXPECT_EQ(loaded.install_id, "abc");
  EXPECT_EQ(loaded.credential_key, "00ff");
  EXPECT_EQ(loaded.help_url, "http://h.localhost/");
  EXPECT_EQ(ini.ReadString("SAVE", "type"), "4");
  EXPECT_EQ(ini.ReadString("PR_INFO", "price"), "120");
}

TEST_F(SaveServiceAddressesTest, AnUnusableAddressWritesNothingAndSaysWhichKey) {
  ServiceConfig entered;
  entered.credential_base = "http://127.0.0.1:8765";
  entered.mall_host = "http://mall.localhost";
  IniFile ini(file_);
  std::string error;
  EXPECT_FALSE(SaveServiceAddresses(ini, entered, &error));
  EXPECT_NE(error.find("mall_host"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(file_));  // not even the usable keys
}

TEST_F(SaveServiceAddressesTest, AFailedWriteSaysWhy) {
  ServiceConfig entered;
  entered.credential_base = "http://127.0.0.1:8765";
  IniFile ini(scratch_.path() / "missing" / "options.ini");  // its folder does not exist
  std::string error;
  EXPECT_FALSE(SaveServiceAddresses(ini, entered, &error));
  EXPECT_TRUE(error.starts_with("服务地址保存失败：")) << error;
}

}  // namespace
}  // namespace corvane
