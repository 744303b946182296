#include "startup/startup.h"

#include <system_error>

#include "base/ascii_text.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/job_journal.h"
#include "settings/service_addresses.h"
#include "settings/settings_file.h"
#include "startup/package_folder.h"
#include "text/time_text.h"

namespace corvane {
namespace {

void Override(const std::optional<std::string>& value, std::string* field) {
  if (value) *field = *value;
}

// The package folder for this run, made when missing; the home folder when it cannot be made.
std::filesystem::path MakePackageFolder(const StartupRequest& request,
                                        const std::filesystem::path& home) {
  PackageFolderFacts facts;
  facts.home = home;
  facts.home_given = !request.home.empty();
  facts.portable_copy = IsPortableProgramFolder(request.program_dir);
  facts.user_home = UserHome();
  facts.documents = UserDocumentsFolder();
  // A documents folder that does not exist gives way to the home folder's "Corvane".
  const std::filesystem::path documents = DefaultPackageFolder(facts);
  facts.documents.reset();
  for (const std::filesystem::path& folder : {documents, DefaultPackageFolder(facts)}) {
    if (folder == home || MakeFolder(folder)) return folder;
  }
  return home;
}

}  // namespace

Startup::Startup() = default;
Startup::~Startup() = default;

bool Startup::Open(const StartupRequest& request, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool given = !request.home.empty();
  home_ = given ? request.home : DefaultHome(request.program_dir);
  if (given && !fs::exists(home_, ec)) {
    *error = "主目录不存在：" + PathToUtf8(home_);
    return false;
  }
  // The default home sits in the user's configuration folder, which a fresh user may not have
  // yet (no program has kept settings there): it is made too, so a first start needs nothing
  // prepared. A given home is the user's own choice and is only ever used as it is.
  std::string reason;
  const bool made = given ? MakeFolder(home_, &reason) : MakeFolderAndParents(home_, &reason);
  if (!made || !fs::is_directory(home_, ec)) {
    *error = "主目录无法使用：" + PathToUtf8(home_) + (reason.empty() ? "" : "：" + reason);
    return false;
  }
  const fs::path options_path = OptionsFilePath(home_);
  if (!MakeFolder(options_path.parent_path(), &reason)) {
    *error = "配置文件夹无法创建：" + PathToUtf8(options_path.parent_path()) + "：" + reason;
    return false;
  }
  if (fs::exists(options_path, ec) && !fs::is_regular_file(options_path, ec)) {
    *error = "配置文件无法使用：" + PathToUtf8(options_path) + "：不是普通文件";
    return false;
  }
  package_folder_ = MakePackageFolder(request, home_);
  options_ = std::make_unique<IniFile>(options_path);
  setting_problems_.clear();
  LoadSettings(*options_, &settings_, &setting_problems_);
  if (const std::vector<WordRuleProblem> words = LoadWordList(options_path, &settings_);
      !words.empty()) {
    setting_problems_.push_back("词语表 " + PathToUtf8(WordListPath(options_path)) +
                                " 有无法使用的行（已跳过）：" + WordRuleProblemText(words));
  }
  LoadTransferSettings(*options_, &settings_);
  // A given identifier is used as it is: the file is not touched for it.
  services_ = LoadServiceConfig(
      *options_, request.install_id ? std::function<std::string()>() : MakeInstallId);
  Override(request.gateway_host, &services_.gateway_host);
  Override(request.proxy_host, &services_.proxy_host);
  Override(request.credential_base, &services_.credential_base);
  Override(request.item_host, &services_.item_host);
  Override(request.mall_host, &services_.mall_host);
  Override(request.install_id, &services_.install_id);
  Override(request.credential_key, &services_.credential_key);
  return true;
}

bool Startup::service_configured() const { return ServiceConfigured(services_); }

std::string Startup::MissingServiceMessage() const {
  return MissingServiceText(PathToUtf8(OptionsFilePath(home_)));
}

CredentialLoad Startup::LoadCredentialList() const {
  if (!service_configured()) return {{}, MissingServiceMessage()};
  return LoadCredentialsWithReason(services_.credential_base, services_.install_id,
                                   services_.credential_key);
}

std::string Startup::DefaultOutputPath(const Clock& clock) const {
  return PathToUtf8(package_folder_ / ("csv" + UnixTimeText(/*in_seconds=*/true, clock) + ".csv"));
}

std::string Startup::FreshOutputPath(const Clock& clock) const {
  const std::filesystem::path base = PathFromUtf8(DefaultOutputPath(clock));
  std::filesystem::path fresh = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(fresh, ec) ||
                  std::filesystem::exists(PathFromUtf8(JobJournal::PathFor(PathToUtf8(fresh))), ec);
       ++n) {
    std::filesystem::path name = base.stem();
    name += "_" + std::to_string(n);
    name += base.extension();
    fresh = base.parent_path() / name;
  }
  return PathToUtf8(fresh);
}

std::optional<OutputPaths> Startup::ResolveOutput(const std::string& chosen,
                                                  const std::filesystem::path& relative_to,
                                                  std::string* error, OutputProblem* problem) {
  namespace fs = std::filesystem;
  const auto refuse = [problem](OutputProblem why) {
    if (problem != nullptr) *problem = why;
    return std::nullopt;
  };
  const std::string_view typed = TrimBlanks(chosen);
  if (!IsUsablePathText(typed)) {
    *error = "请检查保存的文件名是否正确！";
    return refuse(OutputProblem::kBadName);
  }
  // The naming rule (".csv" added to a name without any ".") applies to the text as typed; only
  // then is a relative path placed, so a folder with a dot in its name changes nothing.
  std::optional<OutputPaths> output = ChangeOutputFile(typed, error);
  if (output && PathFromUtf8(output->OutputPath).is_relative()) {
    output = ChangeOutputFile(PathToUtf8(relative_to / PathFromUtf8(output->OutputPath)), error);
  }
  if (!output) return refuse(OutputProblem::kBadName);
  std::error_code ec;
  if (fs::is_directory(PathFromUtf8(output->OutputPath), ec)) {
    *error = "保存路径是一个文件夹：" + output->OutputPath;
    return refuse(OutputProblem::kIsFolder);
  }
  const std::string folder = output->OutputDir.empty() ? "." : output->OutputDir;
  if (!fs::is_directory(PathFromUtf8(folder), ec)) {
    *error = "保存文件夹不存在：" + folder;
    return refuse(OutputProblem::kNoFolder);
  }
  const fs::path absolute_folder = fs::absolute(PathFromUtf8(folder), ec);
  if (!ec) {
    const std::string file_name = output->OutputPath.substr(output->OutputDir.size());
    output->OutputDir = PathToUtf8(absolute_folder.lexically_normal());
    if (!IsPathSeparator(output->OutputDir.back())) output->OutputDir += kPathSeparator;
    output->OutputPath = output->OutputDir + file_name;
  }
  return output;
}

std::optional<OutputPaths> Startup::ResolveTypedOutput(const std::string& typed,
                                                       std::string* error) const {
  return ResolveOutput(typed, package_folder_, error);
}

std::filesystem::path Startup::DialogFolder(const std::string& path) const {
  const std::string_view typed = TrimBlanks(path);
  if (!IsUsablePathText(typed)) return package_folder_;
  std::filesystem::path folder = PathFromUtf8(typed).parent_path();
  if (folder.empty()) return package_folder_;
  if (folder.is_relative()) folder = package_folder_ / folder;
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) ? folder.lexically_normal() : package_folder_;
}

}  // namespace corvane
