#pragma once

// The addresses and keys of the outside services Corvane talks to: the values of the [SERVICE]
// section of options/options.ini. A plain value record; the front end fills it and hands copies
// to whoever needs them.

#include <string>

namespace corvane {

struct ServiceConfig {
  std::string gateway_host = "gw.api.taobao.com";  // host[:port] of the open-platform gateway
  std::string proxy_host;                          // host[:port] of the item-detail proxy
  std::string credential_base;                     // "http://host[:port][/folder]"
  std::string item_host = "item.taobao.com";       // host[:port] of marketplace item pages
  std::string mall_host = "detail.tmall.com";      // host[:port] of mall item pages
  std::string install_id;                          // made once: 32 hexadecimal digits
  // 64 hexadecimal digits: the key the credential entries are protected with.
  std::string credential_key = "5f1d3c9a7be24086a1c4e8d2f0b73a65c9e1d4f7a2b8063e5d9c1f4a7b2e8d03";
  std::string help_url;
  std::string news_url;
  std::string link_url;
  std::string failure_help_url;
};

}  // namespace corvane
