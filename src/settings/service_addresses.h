#pragma once

// The rules for the addresses of the [SERVICE] section: whether a service is configured at all
// (a fresh copy has none, and without a credential service nothing can be copied), which
// addresses a seller may enter for each key, and writing them into options.ini. Both front ends
// word what these functions decide. Plain functions; safe from any thread (SaveServiceAddresses
// as safe as IniFile::WriteString).

#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"
#include "settings/service_config.h"

namespace corvane {

// True when the values name a credential service (credential_base is not blank): the
// credential list, without which no item can be copied, comes from there. The other address keys
// have usable defaults.
bool ServiceConfigured(const ServiceConfig& services);

// What a front end says when ServiceConfigured is false, naming the file and the missing key.
std::string MissingServiceText(std::string_view options_file);

// The [SERVICE] keys a seller enters by hand, in the order a form shows them.
enum class ServiceAddressKey { kCredentialBase, kGatewayHost, kProxyHost, kItemHost, kMallHost };
inline constexpr ServiceAddressKey kServiceAddressKeys[] = {
    ServiceAddressKey::kCredentialBase, ServiceAddressKey::kGatewayHost,
    ServiceAddressKey::kProxyHost, ServiceAddressKey::kItemHost, ServiceAddressKey::kMallHost};

// The key's name in the file ("credential_base", "gateway_host", …).
std::string_view ServiceAddressKeyName(ServiceAddressKey key);
// The key's value in the record.
std::string& ServiceAddress(ServiceConfig& services, ServiceAddressKey key);
const std::string& ServiceAddress(const ServiceConfig& services, ServiceAddressKey key);

struct ServiceAddressProblem {
  ServiceAddressKey key;
  std::string reason;  // Chinese, without the key's name: the front end says which box
};

// The entered addresses after the outer blanks are dropped and credential_base loses a trailing
// "/" (the service path is appended to it). Only the five address keys change.
ServiceConfig NormalizedServiceAddresses(ServiceConfig addresses);

// Checks the five address keys of (normalized) values, one problem per key that is unusable:
// credential_base must be an "http://" or "https://" address of a host (a port and a folder may
// follow; no query, fragment, blanks or user name); gateway_host, item_host and mall_host must be
// a host name or IPv4 address with an optional ":port" (1 to 65535) and nothing else, the form
// their callers put after "http://"; proxy_host is the same or empty (no proxy). Empty when all
// are usable.
std::vector<ServiceAddressProblem> CheckServiceAddresses(const ServiceConfig& addresses);

// Normalizes and checks the addresses, then writes the five keys into the [SERVICE] section,
// keeping every other key and section of the file. False with *error (Chinese) when an address is
// unusable (nothing is written) or a write failed (the keys before it are written).
bool SaveServiceAddresses(IniFile& ini, const ServiceConfig& addresses, std::string* error);

}  // namespace corvane
