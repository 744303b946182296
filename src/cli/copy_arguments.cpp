#include "cli/copy_arguments.h"

#include <functional>
#include <map>

namespace corvane {

std::string CopyUsage() {
  return "Usage: corvane-cli copy --list FILE --out PACKAGE.csv [options]\n"
         "  --list FILE             item list file (GBK, \"||\"-separated); \"-\" = stdin\n"
         "  --out FILE              the data package's CSV path (its folder must exist)\n"
         "  --home DIR              folder holding options/options.ini\n"
         "  --layout 4|5            --desc-pictures none|all|taobao\n"
         "  --picture-failure keep|delete|retry\n"
         "  --price-percent P       (turns price adjustment on)   --price-decimals D\n"
         "  --stock N               (turns stock unification on)  --replace FROM TO (up to 3 "
         "times)\n"
         "  --gateway HOST[:PORT]   --proxy HOST[:PORT]   --credentials URL\n"
         "  --item-host HOST[:PORT] --mall-host HOST[:PORT]\n"
         "  --install-id TEXT       --credential-key HEX64\n"
         "  --remaining FILE        write the entries that produced no row (list file format)\n"
         "  --log FILE              append every activity line (UTF-8)\n"
         "  --resume                continue a job that was interrupted before its package was\n"
         "                          written (its journal PACKAGE.csv.journal is kept beside it)\n"
         "Exit status: 0 every entry copied; 3 some entries produced no row (package written);\n"
         "             2 bad usage or unreadable list; 1 could not start or package not written.\n";
}

std::optional<CopyArguments> ParseCopyArguments(const std::vector<std::string>& args,
                                                std::string* error) {
  CopyArguments parsed;
  using Setter = std::function<bool(const std::string&)>;
  const auto text = [](std::string* field) -> Setter {
    return [field](const std::string& v) {
      *field = v;
      return true;
    };
  };
  const auto optional_text = [](std::optional<std::string>* field) -> Setter {
    return [field](const std::string& v) {
      *field = v;
      return true;
    };
  };
  const auto choice = [](std::optional<int>* field,
                         std::initializer_list<std::pair<const char*, int>> choices) -> Setter {
    std::vector<std::pair<const char*, int>> list(choices);
    return [field, list](const std::string& v) {
      for (const auto& [name, number] : list) {
        if (v == name) {
          *field = number;
          return true;
        }
      }
      return false;
    };
  };
  const std::map<std::string, Setter> flags = {
      {"--list", text(&parsed.list)},
      {"--out", text(&parsed.out)},
      {"--home", text(&parsed.home)},
      {"--remaining", text(&parsed.remaining)},
      {"--log", text(&parsed.log)},
      {"--layout", choice(&parsed.layout, {{"4", 4}, {"5", 5}})},
      {"--desc-pictures",
       choice(&parsed.desc_picture_mode, {{"none", 0}, {"all", 1}, {"taobao", 2}})},
      {"--picture-failure",
       choice(&parsed.picture_failure_policy, {{"keep", 1}, {"delete", 2}, {"retry", 3}})},
      {"--price-percent", optional_text(&parsed.price_percent)},
      {"--price-decimals", optional_text(&parsed.price_decimals)},
      {"--stock", optional_text(&parsed.stock)},
      {"--gateway", optional_text(&parsed.gateway)},
      {"--proxy", optional_text(&parsed.proxy)},
      {"--credentials", optional_text(&parsed.credentials)},
      {"--item-host", optional_text(&parsed.item_host)},
      {"--mall-host", optional_text(&parsed.mall_host)},
      {"--install-id", optional_text(&parsed.install_id)},
      {"--credential-key", optional_text(&parsed.credential_key)},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--resume") {
      parsed.resume = true;
      continue;
    }
    if (flag == "--replace") {
      if (i + 2 >= args.size()) {
        *error = "--replace needs FROM and TO";
        return std::nullopt;
      }
      if (parsed.replace.size() == 3) {
        *error = "--replace may be given at most 3 times";
        return std::nullopt;
      }
      parsed.replace.emplace_back(args[i + 1], args[i + 2]);
      i += 2;
      continue;
    }
    const auto it = flags.find(flag);
    if (it == flags.end()) {
      *error = "unknown argument: " + flag;
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      *error = flag + " needs a value";
      return std::nullopt;
    }
    if (!it->second(args[++i])) {
      *error = "bad value for " + flag + ": " + args[i];
      return std::nullopt;
    }
  }
  if (parsed.list.empty()) {
    *error = "--list is required";
    return std::nullopt;
  }
  if (parsed.out.empty()) {
    *error = "--out is required";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace corvane
