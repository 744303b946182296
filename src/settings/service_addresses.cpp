#include "settings/service_addresses.h"

#include <charconv>

#include "base/ascii_text.h"

namespace corvane {
namespace {

constexpr std::string_view kServiceSection = "SERVICE";
constexpr char kHostForm[] = "应为主机名或主机名:端口（不带 http://），如 127.0.0.1:8765";
constexpr char kBaseForm[] = "应为 http:// 或 https:// 开头的地址，如 http://127.0.0.1:8765";

bool IsHostLabelByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A host name (dot-separated labels of letters, digits and "-", not starting or ending with
// "-") or a dotted IPv4 address, which has the same form.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  while (start <= host.size()) {
    const size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!IsHostLabelByte(c)) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
  return false;
}

// "" when the text is host[:port]; otherwise why not.
std::string HostAndPortProblem(std::string_view text) {
  const size_t colon = text.find(':');
  if (!IsHostName(text.substr(0, colon))) return kHostForm;
  if (colon == std::string_view::npos) return "";
  const std::string_view port = text.substr(colon + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || port.size() > 5 || error != std::errc() || end != port.data() + port.size() ||
      value < 1 || value > 65535) {
    return "端口应为 1 到 65535 的数字";
  }
  return "";
}

bool IsFolderByte(char c) {
  return IsHostLabelByte(c) || c == '.' || c == '_' || c == '~' || c == '/' || c == '%';
}

std::string BaseProblem(std::string_view text) {
  std::string_view rest;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithIgnoringAsciiCase(text, scheme)) rest = text.substr(scheme.size());
  }
  if (rest.empty()) return kBaseForm;
  const size_t slash = rest.find('/');
  if (!HostAndPortProblem(rest.substr(0, slash)).empty()) {
    return std::string(kBaseForm) + "（主机名或端口不对）";
  }
  if (slash == std::string_view::npos) return "";
  for (char c : rest.substr(slash)) {
    if (!IsFolderByte(c)) return std::string(kBaseForm) + "（地址中不能有空格、?、# 等字符）";
  }
  return "";
}

// The key's field, for a record that may be const.
template <typename Config>
auto& AddressIn(Config& services, ServiceAddressKey key) {
  switch (key) {
    case ServiceAddressKey::kCredentialBase:
      return services.credential_base;
    case ServiceAddressKey::kGatewayHost:
      return services.gateway_host;
    case ServiceAddressKey::kProxyHost:
      return services.proxy_host;
    case ServiceAddressKey::kItemHost:
      return services.item_host;
    case ServiceAddressKey::kMallHost:
      break;
  }
  return services.mall_host;
}

}  // namespace

bool ServiceConfigured(const ServiceConfig& services) {
  return !IsBlankText(services.credential_base);
}

std::string MissingServiceText(std::string_view options_file) {
  return "尚未设置服务地址：" + std::string(options_file) +
         " 的 [SERVICE] 中没有 credential_base（凭据服务地址），无法加载预定信息";
}

std::string_view ServiceAddressKeyName(ServiceAddressKey key) {
  switch (key) {
    case ServiceAddressKey::kCredentialBase:
      return "credential_base";
    case ServiceAddressKey::kGatewayHost:
      return "gateway_host";
    case ServiceAddressKey::kProxyHost:
      return "proxy_host";
    case ServiceAddressKey::kItemHost:
      return "item_host";
    case ServiceAddressKey::kMallHost:
      return "mall_host";
  }
  return "";
}

std::string& ServiceAddress(ServiceConfig& services, ServiceAddressKey key) {
  return AddressIn(services, key);
}

const std::string& ServiceAddress(const ServiceConfig& services, ServiceAddressKey key) {
  return AddressIn(services, key);
}

ServiceConfig NormalizedServiceAddresses(ServiceConfig addresses) {
  for (ServiceAddressKey key : kServiceAddressKeys) {
    std::string& value = ServiceAddress(addresses, key);
    value = std::string(TrimBlanks(value, kAsciiWhiteSpace));
  }
  std::string& base = addresses.credential_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return addresses;
}

std::vector<ServiceAddressProblem> CheckServiceAddresses(const ServiceConfig& addresses) {
  std::vector<ServiceAddressProblem> problems;
  for (ServiceAddressKey key : kServiceAddressKeys) {
    const std::string& value = ServiceAddress(addresses, key);
    std::string reason;
    if (value.empty()) {
      if (key != ServiceAddressKey::kProxyHost) reason = "不能为空";
    } else if (key == ServiceAddressKey::kCredentialBase) {
      reason = BaseProblem(value);
    } else {
      reason = HostAndPortProblem(value);
    }
    if (!reason.empty()) problems.push_back({key, std::move(reason)});
  }
  return problems;
}

bool SaveServiceAddresses(IniFile& ini, const ServiceConfig& addresses, std::string* error) {
  const ServiceConfig normalized = NormalizedServiceAddresses(addresses);
  const std::vector<ServiceAddressProblem> problems = CheckServiceAddresses(normalized);
  if (!problems.empty()) {
    *error =
        std::string(ServiceAddressKeyName(problems.front().key)) + "：" + problems.front().reason;
    return false;
  }
  for (ServiceAddressKey key : kServiceAddressKeys) {
    std::string reason;
    if (!ini.WriteString(kServiceSection, ServiceAddressKeyName(key),
                         ServiceAddress(normalized, key), &reason)) {
      *error = "服务地址保存失败：" + reason;
      return false;
    }
  }
  return true;
}

}  // namespace corvane
