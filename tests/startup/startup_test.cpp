#include "startup/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/ini_file.h"
#include "base/utf8_path.h"
#include "settings/service_addresses.h"
#include "settings/settings_file.h"
#include "support/test_support.h"
#include "support/user_folders.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "program"); }
  // Opens a portable copy in dir_/program, which is then its home and package folder.
  void OpenPortable(Startup& startup) {
    StartupRequest request;
    request.program_dir = dir_ / "program";
    std::string error;
    ASSERT_TRUE(startup.Open(request, &error)) << error;
  }

  testing_support::ScratchFolder scratch_{"corvane-startup"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(StartupTest, TheDefaultHomeIsMadeAndKeepsItsInstallationIdentifier) {
  StartupRequest request;
  request.program_dir = dir_ / "program";
  std::string error;
  Startup first;
  ASSERT_TRUE(first.Open(request, &error)) << error;
  EXPECT_EQ(first.home(), dir_ / "program");
  const std::string id = first.services().install_id;
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "program" / "options" / "options.ini"));

  // A second object on the same folder stands for the next run: it can match the first identifier
  // only by reading back what the first Open stored.
  Startup second;
  ASSERT_TRUE(second.Open(request, &error)) << error;
  EXPECT_EQ(second.services().install_id, id);
}

TEST_F(StartupTest, AFreshHomeHasNoServiceUntilItsAddressesAreSaved) {
  StartupRequest request;
  request.program_dir = dir_ / "program";
  std::string error;
  Startup fresh;
  ASSERT_TRUE(fresh.Open(request, &error)) << error;
  EXPECT_FALSE(fresh.service_configured());
  // Nothing is asked of the network: the answer names what is missing.
  const CredentialLoad load = fresh.LoadCredentialList();
  EXPECT_TRUE(load.credentials.empty());
  EXPECT_EQ(load.problem, fresh.MissingServiceMessage());
  EXPECT_NE(load.problem.find("credential_base"), std::string::npos) << load.problem;

  ServiceConfig entered = fresh.services();
  entered.credential_base = "http://127.0.0.1:8765";
  ASSERT_TRUE(SaveServiceAddresses(fresh.options(), entered, &error)) << error;
  Startup again;
  ASSERT_TRUE(again.Open(request, &error)) << error;
  EXPECT_TRUE(again.service_configured());
  EXPECT_EQ(again.services().install_id, fresh.services().install_id);
}

TEST_F(StartupTest, AGivenIdentifierAndServiceValuesServeThisRunOnlyAndWriteNothing) {
  StartupRequest request;
  request.program_dir = dir_ / "program";
  request.install_id = "0123456789abcdef0123456789abcdef";
  request.gateway_host = "gw.localhost:1";
  std::string error;
  Startup startup;
  ASSERT_TRUE(startup.Open(request, &error)) << error;
  EXPECT_EQ(startup.services().install_id, *request.install_id);
  EXPECT_EQ(startup.services().gateway_host, "gw.localhost:1");
  // The options file is absent because the identifier came with the request; the test above, which
  // gives none, finds the file written.
  EXPECT_FALSE(fs::exists(dir_ / "program" / "options" / "options.ini"));
}

TEST_F(StartupTest, AnUnusableHomeOrOptionsFileSaysWhatIsWrong) {
  // A directory takes the options file's name, so the path exists but cannot be read as a file.
  fs::create_directories(dir_ / "folder-home" / "options" / "options.ini");
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "file-home", "x"));
  const struct {
    fs::path home;
    std::string message;
  } cases[] = {
      {dir_ / "missing", "主目录不存在：" + PathToUtf8(dir_ / "missing")},
      {dir_ / "file-home", "主目录无法使用：" + PathToUtf8(dir_ / "file-home")},
      {dir_ / "folder-home", "配置文件无法使用：" +
                                 PathToUtf8(dir_ / "folder-home" / "options" / "options.ini") +
                                 "：不是普通文件"},
  };
  for (const auto& c : cases) {
    StartupRequest request;
    request.program_dir = dir_ / "program";
    request.home = c.home;
    std::string error;
    Startup startup;
    EXPECT_FALSE(startup.Open(request, &error)) << c.home;
    // Only the beginning is compared, because a reason worded by the system may follow the path.
    EXPECT_TRUE(error.starts_with(c.message)) << error;
  }
}

TEST_F(StartupTest, TheDefaultPackageIsNamedAfterTheSecondsStampInTheHomeFolder) {
  Startup startup;
  OpenPortable(startup);
  // 2013-05-16 10:30:15 in a UTC+8 zone.
  const FixedClock clock(1368671415000, 480);
  EXPECT_EQ(startup.DefaultOutputPath(clock), PathToUtf8(dir_ / "program" / "csv1368671415.csv"));
}

TEST_F(StartupTest, AFreshNameStepsPastPackagesAndUnfinishedJobsOfTheSameSecond) {
  Startup startup;
  OpenPortable(startup);
  const FixedClock clock(1368671415000, 480);
  const fs::path folder = dir_ / "program";
  EXPECT_EQ(startup.FreshOutputPath(clock), startup.DefaultOutputPath(clock));
  // A package of this second, then the journal of an unfinished job at the next name.
  ASSERT_TRUE(WriteFileWhole(folder / "csv1368671415.csv", "x"));
  EXPECT_EQ(startup.FreshOutputPath(clock), PathToUtf8(folder / "csv1368671415_2.csv"));
  ASSERT_TRUE(WriteFileWhole(folder / "csv1368671415_2.csv.journal", "x"));
  EXPECT_EQ(startup.FreshOutputPath(clock), PathToUtf8(folder / "csv1368671415_3.csv"));
}

TEST_F(StartupTest, AnInstalledCopyKeepsOptionsInTheConfigFolderAndPackagesInDocuments) {
  // A program folder this process cannot write into (here: one that does not exist).
  const fs::path user = dir_ / "mei";
  const fs::path config = user / "config";
  const fs::path documents = user / PathFromUtf8("文档");
  fs::create_directories(documents);
  fs::create_directories(config);
  // Must stay in scope for both Open calls below; its destructor puts the real user's folders
  // back.
  const testing_support::ScopedUserFolders folders({user, config, documents});
  StartupRequest request;
  request.program_dir = dir_ / "installed" / "bin";
  std::string error;
  Startup startup;
  ASSERT_TRUE(startup.Open(request, &error)) << error;
  EXPECT_TRUE(fs::is_regular_file(testing_support::InstalledSettingsFolder(config) / "options" /
                                  "options.ini"));
  EXPECT_EQ(startup.package_folder(), documents / "Corvane");
  EXPECT_TRUE(fs::is_directory(documents / "Corvane"));
  const FixedClock clock(1368671415000, 480);
  EXPECT_EQ(startup.DefaultOutputPath(clock),
            PathToUtf8(documents / "Corvane" / "csv1368671415.csv"));

  // Without its documents folder the user finds them in the home folder.
  fs::remove_all(documents);
  // The user's settings still name the documents folder, but it is gone from disk, so this Open
  // has to fall back to the home folder.
  Startup again;
  ASSERT_TRUE(again.Open(request, &error)) << error;
  EXPECT_EQ(again.package_folder(), user / "Corvane");
  EXPECT_TRUE(fs::is_directory(user / "Corvane"));
}

TEST_F(StartupTest, AFirstStartOfAFreshUserMakesTheSettingsAndPackageFolders) {
  // A user who has never run a program that keeps settings: the configuration folder does not
  // exist yet, and there is no documents folder.
  const fs::path user = dir_ / PathFromUtf8("新用户");
  const fs::path config = user / "AppData" / "Roaming";
  fs::create_directories(user);
  // With no documents folder given, the configuration folder is not created here, so Open itself
  // has to make AppData, Roaming and the settings folder below them.
  const testing_support::ScopedUserFolders folders({user, config, std::nullopt});
  StartupRequest request;
  request.program_dir = dir_ / "installed" / "bin";
  std::string error;
  Startup startup;
  ASSERT_TRUE(startup.Open(request, &error)) << error;
  EXPECT_EQ(startup.home(), testing_support::InstalledSettingsFolder(config));
  EXPECT_TRUE(fs::is_regular_file(startup.home() / "options" / "options.ini"));
  EXPECT_EQ(startup.package_folder(), user / "Corvane");
  EXPECT_TRUE(fs::is_directory(user / "Corvane"));

  // A configuration folder that cannot be made (a file stands in its way) is named in Chinese.
  fs::remove_all(user / "AppData");
  // A regular file now holds the name of a parent directory, so nothing can be created beneath it.
  ASSERT_TRUE(ReplaceFileAtomically(user / "AppData", "x"));
  Startup blocked;
  EXPECT_FALSE(blocked.Open(request, &error));
  // The first startup still holds the path that the blocked one tried to use.
  EXPECT_TRUE(error.starts_with("主目录无法使用：" + PathToUtf8(startup.home()))) << error;
}

TEST_F(StartupTest, AChosenOutputBecomesAbsoluteOrIsRefusedWithItsReason) {
  fs::create_directories(dir_ / "out" / "shop.csv");
  std::string error;
  // The kind tells a name to write again (bad usage) from a place the run cannot start in.
  Startup::OutputProblem problem = Startup::OutputProblem::kBadName;
  EXPECT_FALSE(
      Startup::ResolveOutput(PathToUtf8(dir_ / "out" / "shop.csv"), dir_, &error, &problem));
  EXPECT_EQ(error, "保存路径是一个文件夹：" + PathToUtf8(dir_ / "out" / "shop.csv"));
  EXPECT_EQ(problem, Startup::OutputProblem::kIsFolder);
  EXPECT_FALSE(
      Startup::ResolveOutput(PathToUtf8(dir_ / "nowhere" / "a.csv"), dir_, &error, &problem));
  EXPECT_EQ(error, "保存文件夹不存在：" + PathToUtf8(dir_ / "nowhere") + kPathSeparator);
  EXPECT_EQ(problem, Startup::OutputProblem::kNoFolder);
  EXPECT_FALSE(Startup::ResolveOutput(".csv", dir_, &error, &problem));
  EXPECT_EQ(error, "请检查文件名是否正确！");
  EXPECT_EQ(problem, Startup::OutputProblem::kBadName);

  // A relative path is placed in the folder given, whatever the working folder is.
  const std::optional<OutputPaths> output = Startup::ResolveOutput("out/../a.b", dir_, &error);
  ASSERT_TRUE(output.has_value()) << error;
  const std::string folder = PathToUtf8(dir_) + kPathSeparator;
  EXPECT_EQ(output->OutputPath, folder + "a.b");
  EXPECT_EQ(output->OutputDir, folder);
  EXPECT_EQ(output->PictureFolder(), folder + "a");
}

// The seller's "保存路径" as typed: a relative name lands in the package folder (a portable
// copy's program folder here), never in the working folder; what names no file here is refused.
TEST_F(StartupTest, ATypedOutputPathMeansWhatItSays) {
  Startup startup;
  OpenPortable(startup);
  const fs::path packages = startup.package_folder();
  ASSERT_EQ(packages, dir_ / "program");
  fs::create_directories(packages / "sub");
  fs::create_directories(dir_ / "elsewhere");
  const fs::path saved = fs::current_path();
  // The working folder is another folder, which a fault would write into.
  fs::current_path(dir_ / "elsewhere");
  struct Case {
    const char* typed;
    std::optional<fs::path> written;  // nullopt: refused
    const char* message;              // the refusal's message
  };
  const std::string name_check = "请检查保存的文件名是否正确！";
  const Case cases[] = {
      {"shopout", packages / "shopout.csv", ""},
      {"sub/x.csv", packages / "sub" / "x.csv", ""},
      {"  shop.csv\t", packages / "shop.csv", ""},  // blanks around the text are no name
      {"店铺 一", packages / PathFromUtf8("店铺 一.csv"), ""},
      {"", std::nullopt, name_check.c_str()},
      {"   ", std::nullopt, name_check.c_str()},
      {"\t", std::nullopt, name_check.c_str()},
      {"nowhere/x.csv", std::nullopt, ""},  // the folder does not exist
      {".csv", std::nullopt, "请检查文件名是否正确！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string error;
    const std::optional<OutputPaths> output = startup.ResolveTypedOutput(c.typed, &error);
    if (c.written) {
      ASSERT_TRUE(output.has_value()) << error;
      EXPECT_EQ(output->OutputPath, PathToUtf8(*c.written));
      EXPECT_EQ(output->OutputDir, PathToUtf8(c.written->parent_path()) + kPathSeparator);
    } else {
      EXPECT_FALSE(output.has_value());
      if (*c.message != '\0') {
        EXPECT_EQ(error, c.message);
      }
    }
  }
  // A Windows path on Linux is no path here: taken as written it would be one file named
  // "D:\out\shop.csv" in the package folder.
  std::string error;
  if (kThisPathSystem == PathSystem::kPosix) {
    EXPECT_FALSE(startup.ResolveTypedOutput("D:\\out\\shop", &error));
    EXPECT_EQ(error, name_check);
  }
  // The command line's relative --out is the shell's: the working folder.
  const std::optional<OutputPaths> cli = Startup::ResolveOutput("cli", fs::current_path(), &error);
  ASSERT_TRUE(cli.has_value()) << error;
  EXPECT_EQ(cli->OutputPath, PathToUtf8(dir_ / "elsewhere" / "cli.csv"));
  fs::current_path(saved);
}

TEST_F(StartupTest, FileDialogsOpenInTheFolderOfThePathOrThePackageFolder) {
  Startup startup;
  OpenPortable(startup);
  const fs::path packages = startup.package_folder();
  fs::create_directories(dir_ / "out");
  const struct {
    std::string path;
    fs::path folder;
  } cases[] = {
      {PathToUtf8(dir_ / "out" / "a.csv"), dir_ / "out"},
      {"sub/a.csv", packages},  // no such folder in the package folder
      {"a.csv", packages},
      {"", packages},
      {PathToUtf8(dir_ / "gone" / "a.csv"), packages},
      {"   ", packages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(startup.DialogFolder(c.path), c.folder);
  }
  fs::create_directories(packages / "sub");
  EXPECT_EQ(startup.DialogFolder("sub/a.csv"), packages / "sub");
}

}  // namespace
}  // namespace corvane
