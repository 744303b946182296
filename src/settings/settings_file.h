#pragma once

// Reading and writing options/options.ini: the settings page and its record (sections DL_PIC,
// PR_INFO, REPLACE, SAVE) and the service addresses of the section SERVICE, plus where the file
// lives. Plain functions over an IniFile the caller owns. LoadSettings and SaveSettings belong
// to the window thread (they are the only writers of the Settings record); LoadServiceConfig runs
// once at start-up. Any thread may call the path functions.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"
#include "settings/service_config.h"
#include "settings/settings.h"
#include "settings/word_rules.h"

namespace corvane {

// What "保存配置" tells the user: saved is true only when every key was written.
struct SaveOutcome {
  bool saved = false;
  std::string message;
};

// Fills the page values and the record from the file. Keys that are absent (a missing file
// counts as all keys absent) take their defaults: "下载描述图片" ticked, failure choice item 3,
// the number boxes and replacement boxes empty, layout 5. A "fall" value other than empty, "1",
// "2" or "3" leaves the drop-down text and the failure policy as they were in the store.
// A boolean key is ticked only when it is exactly "真".
// The listing rules come from their own sections ([PRICE_RULES] "count" and "1".."count" in
// PriceRuleText form, [TITLE] "shorten"); a file without them has no price rules and keeps long
// titles, as it always did. A stored rule that cannot be read is left out and named in *problems
// (when given) with its reason, for the caller to log.
void LoadSettings(const IniFile& ini, SettingsStore* store,
                  std::vector<std::string>* problems = nullptr);

// Writes the page values to the file and updates the record, step by step in this order: the two
// picture flags (then DescPictureMode), the price and stock flags, the failure choice (and
// DescPictureFailurePolicy), the three number boxes, the replacement boxes, the layout (and
// PackageLayout), then the price rules and the title option. Keys of other sections and unknown
// keys are kept. The word list has its own file (SaveWordList).
// - A ticked box whose number cannot be used (page_numbers.h) writes nothing, with the message
//   that names every such box (saved false).
// - An empty failure choice stops after the price and stock flags with the message
//   "请设置图片下载失败处理方式" (saved false); the record keeps its other values.
// - A failed write stops at once with the message "配置保存失败：" + the reason (saved false):
//   nothing after it is written and the record changes of the later steps do not happen.
// - Otherwise saved is true and the message is "已经保存！".
SaveOutcome SaveSettings(IniFile& ini, SettingsStore* store);

// The copy job's transfer values from [TRANSFER] ("picture_concurrency", "host_connections"):
// a key that is absent or not a whole number keeps the store's value; numbers out of range are
// brought to the nearest bound. The settings page's keys are not touched.
void LoadTransferSettings(const IniFile& ini, SettingsStore* store);

// Writes the two [TRANSFER] values; false, with *error (when given), when a write failed.
bool SaveTransferSettings(IniFile& ini, const SettingsStore& store, std::string* error = nullptr);

// The [SERVICE] values; an absent key keeps the ServiceConfig default. When install_id is absent
// or empty, make_install_id (when given) makes one, which is written back to the file so that it
// is kept for later runs; when that write fails the new id still serves this run. An empty result
// of make_install_id leaves install_id empty and writes nothing.
ServiceConfig LoadServiceConfig(IniFile& ini, const std::function<std::string()>& make_install_id);

// The word list beside the options file (WordListPath) into the store's page: the file's text as
// it stands (absent = no list). Lines that are no rule are returned for the caller to name; they
// are skipped when the rules apply.
std::vector<WordRuleProblem> LoadWordList(const std::filesystem::path& options_file,
                                          SettingsStore* store);

// Writes the word list's text beside the options file, replacing the file whole. An empty text
// writes nothing while there is no file yet. False with *error (when given) on a failed write.
bool SaveWordList(const std::filesystem::path& options_file, std::string_view text,
                  std::string* error = nullptr);

// home/options/options.ini.
std::filesystem::path OptionsFilePath(const std::filesystem::path& home);

// The user's home folder: $HOME, else the account's home (on Windows %USERPROFILE%, else the
// profile known folder); empty when neither is known.
std::filesystem::path UserHome();

// The user's configuration folder: $XDG_CONFIG_HOME when that variable holds an absolute path,
// otherwise ~/.config (on Windows %APPDATA% when absolute, else the roaming AppData known folder).
std::filesystem::path UserConfigHome();

// The user's documents folder: on Linux XDG_DOCUMENTS_DIR of user-dirs.dirs in UserConfigHome()
// (DocumentsFolder), on Windows the Documents known folder. nullopt when the user has none.
std::optional<std::filesystem::path> UserDocumentsFolder();

// The documents folder named by XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file: a
// quoted "$HOME/…" (relative to user_home) or an absolute path. nullopt when the key is missing,
// malformed, relative, or names the home folder itself (the file's way to say "none").
std::optional<std::filesystem::path> DocumentsFolder(std::string_view user_dirs,
                                                     const std::filesystem::path& user_home);

// The folder of the running program's file, as the system records it (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows), so that both front ends find the same program folder however
// they were started; empty when the system cannot say.
std::filesystem::path RunningProgramFolder();

// True when this process may write into the folder.
bool FolderWritable(const std::filesystem::path& folder);

// True for the folders an installed copy lives in (under /usr; Program Files on Windows).
bool IsSystemFolder(const std::filesystem::path& folder);

// True for a portable copy: a program folder this process may write into that is not under /usr
// (an installed copy keeps its settings and packages per user, also when run as root).
bool IsPortableProgramFolder(const std::filesystem::path& program_dir);

// The program's home folder: program_dir for a portable copy (IsPortableProgramFolder), otherwise
// UserConfigHome()/corvane (on Windows UserConfigHome()\Corvane).
// The folder is not created.
std::filesystem::path DefaultHome(const std::filesystem::path& program_dir);

}  // namespace corvane
