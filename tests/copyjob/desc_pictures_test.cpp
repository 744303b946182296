#include "copyjob/desc_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "net/cancel_token.h"
#include "sandbox/picture_maker.h"
#include "sandbox/sandbox.h"
#include "support/test_support.h"
#include "text/md5_text.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_support::ReasonsShown;

constexpr char kReset[] = "连接被重置";

// What the description holds for a stored picture: a file address, "file:///" and the path
// ("file://" before a path that begins with "/").
std::string FileReference(const std::string& path) {
  return (path.starts_with("/") ? "file://" : "file:///") + path;
}

// A picture host in memory: answers the bytes set for an address and "HTTP 404" for any other,
// and fails an address with a reset connection as often as asked before it answers.
struct FakeHost {
  std::map<std::string, std::string> bytes;
  std::map<std::string, int> failures_left;
  // Holds failed attempts as well, in order, so its size is the number of fetches, retries
  // included.
  std::vector<std::string> requested;

  TransferResult Fetch(const std::string& url) {
    requested.push_back(url);
    // operator[] creates a zero entry for an address not listed, so such an address goes straight
    // to the lookup. With 1 set, the first call fails and lowers it to 0, and the second call is
    // answered.
    if (failures_left[url] > 0) {
      --failures_left[url];
      return TransferResult::Failure(kReset);
    }
    auto it = bytes.find(url);
    if (it == bytes.end()) return TransferResult::Failure("HTTP 404", 404);
    return TransferResult::Success(it->second);
  }
};

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Two real formats let a test see whether the stored extension follows the content or the address.
const std::string kJpeg = sandbox::MakeJpeg(1, sandbox::kMinPictureBytes);
const std::string kPng = sandbox::MakePng(2, sandbox::kMinPictureBytes);

class DescPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "p");
    context_.worker = 2;
    context_.item = 3;
    context_.total = 7;
    context_.picture_folder = (dir_ / "p").string();
    context_.log = &log_;
    context_.picture_failed = [this](PictureFailure) { ++failed_; };
    context_.fetch_description_picture = [this](const std::string& url) {
      return host_.Fetch(url);
    };
    settings_.DescPictureMode = 1;
    settings_.DescPictureFailurePolicy = 1;
    record_.title = "Title";
  }

  // True means the stage went through to its end, even if pictures failed; false means it was
  // stopped by the safe point or the cancel token.
  bool Run() { return LocaliseDescriptionPictures(context_, settings_, matcher_, &record_); }

  // The folder of the title "Title" and the path of a picture stored there for the address
  // (without "http://") and the extension.
  std::string Folder() const { return context_.picture_folder + kPathSeparator + "Title"; }
  // The file name is the hash of the address exactly as the text writes it, entities included, so
  // a test must pass the written form and not the requested one.
  std::string PicturePath(const std::string& s, const std::string& extension) const {
    return Folder() + kPathSeparator + Md5Text(s, /*middle=*/true) + "." + extension;
  }

  // A whole log line of this worker and item: the time stamp, then the text, then "\r\n".
  std::string Line(const std::string& text) const {
    // The stamp is taken from the same fixed clock the context was built with, which makes it
    // possible to compare whole lines for equality.
    return LogTimeStamp(clock_) + " 线程：2" + text + "\r\n";
  }
  // k is the place of the match within its pass and m the number of matches of that pass, not of
  // the whole item.
  static std::string Downloading(int k, int m) {
    return "  正在下载第:3/7 个宝贝 描述图片 " + std::to_string(k) + "/" + std::to_string(m);
  }

  testing_support::ScratchFolder scratch_{"corvane-desc-pictures"};
  const fs::path dir_ = scratch_.path();
  FakeHost host_;
  ActivityLog log_;
  FixedClock clock_{1715000000123, 480};
  PictureStageContext context_{clock_};
  Settings settings_;
  RegexMatcher matcher_;
  ItemRecord record_;
  int failed_ = 0;  // pictures the stage reported as failed
};

// The description carries its quotes doubled. Only the address between them is exchanged; the
// upper-case tag name and the align attribute have to come through unchanged.
TEST_F(DescPicturesTest, ImageTagKeepsItsQuotesAndPointsAtTheStoredFile) {
  host_.bytes["http://x/a.jpg"] = kJpeg;
  record_.desc = "<p><IMG src=\"\"http://x/a.jpg\"\" align=\"\"middle\"\"></p>";

  ASSERT_TRUE(Run());

  const std::string path = PicturePath("x/a.jpg", "jpg");
  EXPECT_EQ(record_.desc,
            "<p><IMG src=\"\"" + FileReference(path) + "\"\" align=\"\"middle\"\"></p>");
  // The middle form of the hash has 16 characters, half of the usual 32 hexadecimal digits of an
  // MD5.
  EXPECT_EQ(Md5Text("x/a.jpg", true).size(), 16u);
  EXPECT_EQ(ReadWholeFile(path), kJpeg);
  EXPECT_EQ(host_.requested, std::vector<std::string>{"http://x/a.jpg"});
  // A picture that succeeds adds nothing to the log after its downloading line.
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{Line(Downloading(1, 1))});
}

TEST_F(DescPicturesTest, WirelessPictureGetsThePlainPathWithoutPrefix) {
  host_.bytes["http://x/a.jpg"] = kJpeg;
  record_.wireless_desc = "<wapDesc><img>http://x/a.jpg</img></wapDesc>";

  ASSERT_TRUE(Run());

  const std::string path = PicturePath("x/a.jpg", "jpg");
  EXPECT_EQ(record_.wireless_desc, "<wapDesc><img>" + path + "</img></wapDesc>");
  EXPECT_EQ(ReadWholeFile(path), kJpeg);
}

TEST_F(DescPicturesTest, FileTypeComesFromTheBytesAndAnythingElseIsAFailedPicture) {
  host_.bytes["http://x/a.jpg"] = kPng;
  host_.bytes["http://x/b.gif"] = "<!DOCTYPE html><html><body>404</body></html>";
  host_.bytes["http://x/c.gif"] = "";
  record_.desc =
      "<IMG src=\"\"http://x/a.jpg\"\"><IMG src=\"\"http://x/b.gif\"\">"
      "<IMG src=\"\"http://x/c.gif\"\">";

  ASSERT_TRUE(Run());

  const std::string png = PicturePath("x/a.jpg", "png");
  EXPECT_EQ(ReadWholeFile(png), kPng);
  // A page served with 200 in a picture's place, or nothing at all, is no picture: nothing is
  // stored for it, the address stays (the keep policy) and the failure is counted with its
  // reason.
  EXPECT_EQ(record_.desc,
            "<IMG src=\"\"" + FileReference(png) +
                "\"\"><IMG src=\"\"http://x/b.gif\"\"><IMG src=\"\"http://x/c.gif\"\">");
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(Folder())) ++files;
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(failed_, 2);
  const std::vector<std::string> lines = log_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      Line("  第:3/7 个宝贝 描述图片 2/3 下载失败：回答不是图片")),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      Line("  第:3/7 个宝贝 描述图片 3/3 下载失败：没有收到数据")),
            lines.end());
}

TEST_F(DescPicturesTest, TodaysAddressFormsAreLocalisedAndSharedBeginningsStayApart) {
  // "https://" and the scheme-less "//" (read over http), and addresses that begin alike: each
  // reference is its own file.
  const std::string a = sandbox::MakeJpeg(3, sandbox::kMinPictureBytes);
  const std::string b = sandbox::MakeJpeg(4, sandbox::kMinPictureBytes);
  host_.bytes["https://x/s.jpg"] = kPng;
  host_.bytes["http://x/r.jpg"] = kJpeg;
  host_.bytes["http://x/pa.jpg"] = a;
  host_.bytes["http://x/pa.jpg_430x430q90.jpg"] = b;
  record_.desc =
      "<IMG src=\"\"https://x/s.jpg\"\"><IMG src=\"\"//x/r.jpg\"\">"
      "<IMG src=\"\"http://x/pa.jpg_430x430q90.jpg\"\"><IMG src=\"\"http://x/pa.jpg\"\">"
      "<a href=\"\"http://x/r.jpg\"\">r</a>";
  record_.wireless_desc = "<img>//x/r.jpg</img><img>https://x/s.jpg</img>";

  ASSERT_TRUE(Run());

  const std::string s = PicturePath("https://x/s.jpg", "png");
  const std::string r = PicturePath("//x/r.jpg", "jpg");
  const std::string pa = PicturePath("x/pa.jpg", "jpg");
  const std::string pa430 = PicturePath("x/pa.jpg_430x430q90.jpg", "jpg");
  EXPECT_EQ(record_.desc, "<IMG src=\"\"" + FileReference(s) + "\"\"><IMG src=\"\"" +
                              FileReference(r) + "\"\"><IMG src=\"\"" + FileReference(pa430) +
                              "\"\"><IMG src=\"\"" + FileReference(pa) +
                              "\"\"><a href=\"\"http://x/r.jpg\"\">r</a>");
  EXPECT_EQ(record_.wireless_desc, "<img>" + r + "</img><img>" + s + "</img>");
  EXPECT_EQ(ReadWholeFile(s), kPng);
  EXPECT_EQ(ReadWholeFile(r), kJpeg);
  EXPECT_EQ(ReadWholeFile(pa), a);
  EXPECT_EQ(ReadWholeFile(pa430), b);
  EXPECT_EQ(failed_, 0);
}

TEST_F(DescPicturesTest, ReferencesNameTheirFilesWhateverThePackageFolderHolds) {
  // The package folder's path holds characters GBK lacks, "&" and, where the system allows one
  // in a name, a double quote: the reference is HTML text that GBK holds, and decoding it gives
  // the path of the file written.
  const bool quotes_allowed = kPathSeparator == '/';
  const std::string odd = "\xC2\xAE\xC2\xA5\xC2\xA0" + std::string(quotes_allowed ? "\"&" : "&");
  const std::string escaped_odd =
      "&#174;&#165;&#160;" + std::string(quotes_allowed ? "&quot;&amp;" : "&amp;");
  const std::string base = context_.picture_folder;
  context_.picture_folder = base + odd;
  fs::create_directories(PathFromUtf8(context_.picture_folder));
  host_.bytes["http://x/a.jpg"] = kJpeg;
  record_.desc = "<IMG src=\"\"http://x/a.jpg\"\">";
  record_.wireless_desc = "<img>http://x/a.jpg</img>";

  ASSERT_TRUE(Run());

  const std::string path = PicturePath("x/a.jpg", "jpg");
  EXPECT_EQ(ReadWholeFile(PathFromUtf8(path)), kJpeg);
  const std::string escaped = base + escaped_odd + path.substr(context_.picture_folder.size());
  EXPECT_EQ(record_.desc, "<IMG src=\"\"" + FileReference(escaped) + "\"\">");
  EXPECT_EQ(record_.wireless_desc, "<img>" + escaped + "</img>");
  EXPECT_EQ(Utf8ToGbk(record_.desc).find('?'), std::string::npos);
}

// The image tag supplies the match, but the replacement runs over the whole description and
// ignores letter case, so the link around the picture is changed too. The host knows just the
// lower-case address, so the download must use the spelling of the image tag.
TEST_F(DescPicturesTest, EveryOccurrenceOfTheAddressIsReplacedWhateverItsLetterCase) {
  host_.bytes["http://x/a.jpg"] = kJpeg;
  // The link's address starts after a false start ("http://" twice).
  record_.desc = "<a href=\"\"http://HTTP://X/A.JPG\"\"><IMG src=\"\"http://x/a.jpg\"\"></a>";

  ASSERT_TRUE(Run());

  const std::string reference = FileReference(PicturePath("x/a.jpg", "jpg"));
  EXPECT_EQ(record_.desc,
            "<a href=\"\"http://" + reference + "\"\"><IMG src=\"\"" + reference + "\"\"></a>");
}

TEST_F(DescPicturesTest, PassesRunInOrderEachCountingItsOwnMatches) {
  for (const char* url :
       {"http://x/1.jpg", "http://x/2.jpg", "http://x/w.jpg", "http://x/bg.jpg"}) {
    host_.bytes[url] = kJpeg;
  }
  // The background stands first in the text but is fetched last, so the order below comes from the
  // passes and not from the position in the text.
  record_.desc =
      "<table background=\"\"http://x/bg.jpg\"\"><IMG src=\"\"http://x/1.jpg\"\">"
      "<IMG src=\"\"http://x/2.jpg\"\"></table>";
  record_.wireless_desc = "<img>http://x/w.jpg</img>";

  ASSERT_TRUE(Run());

  EXPECT_EQ(host_.requested, (std::vector<std::string>{"http://x/1.jpg", "http://x/2.jpg",
                                                       "http://x/w.jpg", "http://x/bg.jpg"}));
  // The numbering starts again in each pass: 1/2 and 2/2 for the image tags, 1/1 for the wireless
  // picture, 1/1 for the background.
  EXPECT_EQ(log_.Lines(),
            (std::vector<std::string>{Line(Downloading(1, 2)), Line(Downloading(2, 2)),
                                      Line(Downloading(1, 1)), Line(Downloading(1, 1))}));
  EXPECT_EQ(record_.desc.find("http://"), std::string::npos) << record_.desc;
  EXPECT_NE(record_.desc.find("background=\"\"" + FileReference(PicturePath("x/bg.jpg", "jpg"))),
            std::string::npos);
}

// The request turns "&amp;h=2" into "&h=2", while the file name is still hashed from the text with
// "&amp;". Hashing the cleaned address would give another name than the one expected here.
TEST_F(DescPicturesTest, AmpEntityIsDroppedForTheDownloadButNamesTheFileAsWritten) {
  const std::string written = "x/a.jpg?w=1&amp;h=2";
  host_.bytes["http://x/a.jpg?w=1&h=2"] = kJpeg;
  record_.desc = "<IMG src=\"\"http://" + written + "\"\">";

  ASSERT_TRUE(Run());

  EXPECT_EQ(host_.requested, std::vector<std::string>{"http://x/a.jpg?w=1&h=2"});
  const std::string path = PicturePath(written, "jpg");
  EXPECT_EQ(ReadWholeFile(path), kJpeg);
  EXPECT_EQ(record_.desc, "<IMG src=\"\"" + FileReference(path) + "\"\">");
}

TEST_F(DescPicturesTest, FailurePoliciesKeepRemoveOrRetryTheAddress) {
  // Selects which of the three passes finds the address, since the passes differ in what they log
  // after a failed retry.
  enum Where { kImageTag, kWireless, kBackground };
  struct Case {
    const char* name;
    // 0 and 1 keep the address, 2 removes it at once, 3 downloads one more time and removes it if
    // that fails too.
    int policy;
    Where where;
    int failures;                     // failed downloads before the host answers
    const char* expected;             // the rewritten text; "@" stands for the file reference
    std::vector<std::string> events;  // the log lines after the downloading line
    int fetches;
    int failed;  // pictures counted as failed
  };
  const std::string kReason = "  第:3/7 个宝贝 描述图片 1/1 下载失败：" + std::string(kReset);
  const std::string kDeleted = "  第:3/7 个宝贝 描述图片 字节集为0 已经删除 1/1";
  const std::string kRetrying = "  第:3/7 个宝贝 描述图片 字节集为0 正在重新下载 1/1";
  const std::string kRetryFailed =
      "  第:3/7 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 1/1";
  // Nine failures are more than the two attempts a case can make, so the host does not answer in
  // those cases. With one failure and policy 3, the first fetch fails and the second brings the
  // bytes: two fetches, no failed picture. When the retry fails as well, the reason is logged
  // twice but the picture counts once, and the closing line about the failed retry appears for the
  // background pass alone.
  const Case cases[] = {
      {"keep", 1, kImageTag, 9, "<IMG src=\"\"http://x/a.jpg\"\">", {kReason}, 1, 1},
      {"unset policy keeps", 0, kImageTag, 9, "<IMG src=\"\"http://x/a.jpg\"\">", {kReason}, 1, 1},
      {"delete", 2, kImageTag, 9, "<IMG src=\"\"\"\">", {kReason, kDeleted}, 1, 1},
      {"delete wireless", 2, kWireless, 9, "<img></img>", {kReason, kDeleted}, 1, 1},
      {"retry succeeds", 3, kImageTag, 1, "<IMG src=\"\"@\"\">", {kReason, kRetrying}, 2, 0},
      {"retry fails in image tag",
       3,
       kImageTag,
       9,
       "<IMG src=\"\"\"\">",
       {kReason, kRetrying, kReason},
       2,
       1},
      {"retry fails in wireless",
       3,
       kWireless,
       9,
       "<img></img>",
       {kReason, kRetrying, kReason},
       2,
       1},
      {"retry fails in background",
       3,
       kBackground,
       9,
       "<td background=\"\"\"\">",
       {kReason, kRetrying, kReason, kRetryFailed},
       2,
       1},
  };
  const std::string path = PicturePath("x/a.jpg", "jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a log of its own; lines from earlier cases would otherwise stand before the
    // expected ones.
    ActivityLog log;
    context_.log = &log;
    host_ = {};
    failed_ = 0;
    host_.bytes["http://x/a.jpg"] = kJpeg;
    host_.failures_left["http://x/a.jpg"] = c.failures;
    // A picture stored by the successful retry would still be there in the next case and break its
    // check that no file exists.
    fs::remove_all(Folder());
    settings_.DescPictureFailurePolicy = c.policy;
    // One text at most holds the address, so there is a single match and each line says 1/1.
    record_.desc = c.where == kImageTag     ? "<IMG src=\"\"http://x/a.jpg\"\">"
                   : c.where == kBackground ? "<td background=\"\"http://x/a.jpg\"\">"
                                            : "";
    record_.wireless_desc = c.where == kWireless ? "<img>http://x/a.jpg</img>" : "";

    // Failed downloads do not stop the stage, whatever the policy.
    ASSERT_TRUE(Run());

    std::string expected = c.expected;
    if (const size_t at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, FileReference(path));
      EXPECT_EQ(ReadWholeFile(path), kJpeg);
    } else {
      // After a failure no file may be left at the .jpg path, not even an empty one.
      EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(c.where == kWireless ? record_.wireless_desc : record_.desc, expected);
    // The downloading line is expected once; a retry announces itself with its own line instead of
    // repeating this one.
    std::vector<std::string> lines = {Line(Downloading(1, 1))};
    for (const std::string& event : c.events) lines.push_back(Line(event));
    EXPECT_EQ(log.Lines(), lines);
    EXPECT_EQ(static_cast<int>(host_.requested.size()), c.fetches);
    EXPECT_EQ(failed_, c.failed);
  }
}

TEST_F(DescPicturesTest, AFolderThatCannotBeMadeIsLoggedOnceAndEveryPictureInItCounted) {
  host_.bytes["http://x/1.jpg"] = kJpeg;
  host_.bytes["http://x/2.jpg"] = kJpeg;
  host_.bytes["http://x/w.jpg"] = kJpeg;
  // A plain file at the folder's path makes creating the folder fail and each later write beneath
  // it fail with "Not a directory".
  ASSERT_TRUE(WriteFileWhole(Folder(), "a file where the folder belongs"));
  record_.desc = "<IMG src=\"\"http://x/1.jpg\"\"><IMG src=\"\"http://x/2.jpg\"\">";
  record_.wireless_desc = "<img>http://x/w.jpg</img>";

  ASSERT_TRUE(Run());

  // The texts are rewritten all the same.
  EXPECT_EQ(record_.wireless_desc, "<img>" + PicturePath("x/w.jpg", "jpg") + "</img>");
  // Builds the expected line for a write that failed, with the place and number of matches of the
  // picture's own pass.
  const auto write_failed = [&](const std::string& s, int k, int m) {
    return Line("  第:3/7 个宝贝 描述图片 " + std::to_string(k) + "/" + std::to_string(m) +
                " 写入失败：" + PicturePath(s, "jpg") + "：Not a directory");
  };
  // The folder error comes once, before the first download, although three pictures in two passes
  // need the folder. Downloads still go on, and each one is followed by its own write error.
  EXPECT_EQ(
      ReasonsShown(log_.Lines()),
      ReasonsShown(std::vector<std::string>{
          Line("  第:3/7 个宝贝 描述图片 文件夹创建失败：" + Folder() + "：File exists"),
          Line(Downloading(1, 2)), write_failed("x/1.jpg", 1, 2), Line(Downloading(2, 2)),
          write_failed("x/2.jpg", 2, 2), Line(Downloading(1, 1)), write_failed("x/w.jpg", 1, 1)}));
  // The bytes arrived in all three cases; it is the failed write that makes them count.
  EXPECT_EQ(failed_, 3);
}

// An address in plain text is no match without a tag or attribute around it. The folder must not
// appear as long as no picture is found.
TEST_F(DescPicturesTest, TextWithoutPicturesCreatesNoFolderAndLogsNothing) {
  record_.desc = "<p>http://x/a.jpg without a tag</p>";
  record_.wireless_desc = "<wapDesc><txt>hello</txt></wapDesc>";
  const ItemRecord before = record_;

  ASSERT_TRUE(Run());

  EXPECT_EQ(record_.desc, before.desc);
  EXPECT_EQ(record_.wireless_desc, before.wireless_desc);
  EXPECT_FALSE(fs::exists(Folder()));
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_TRUE(host_.requested.empty());
}

TEST_F(DescPicturesTest, FolderNamesStayInsideThePictureFolder) {
  struct Case {
    std::string title;
    std::string folder;
  };
  // Separators, dots, spaces, a percent sign and control characters are dropped, not replaced:
  // "A/B. C:D%" becomes "ABCD". If nothing is left, as with "../..", the name is "_", so pictures
  // do not land directly in the picture folder.
  const Case cases[] = {
      {"A/B. C:D%", "ABCD"},
      {"../..", "_"},
      {"...", "_"},
      {"..\\..\\etc", "etc"},
      {"a<b>|c?*\"d\x01", "abcd"},
      {"", "_"},
      {"x字 y", "x字y"},
      // Cut at 120 bytes: 40 three-byte characters, never half of one.
      {Repeat("字", 45), Repeat("字", 40)},
  };
  host_.bytes["http://x/a.jpg"] = kJpeg;
  const std::string name = Md5Text("x/a.jpg", true) + ".jpg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    record_.title = c.title;
    // Has to be set again for each title because the previous run replaced the address with a file
    // reference.
    record_.desc = "<IMG src=\"\"http://x/a.jpg\"\">";

    ASSERT_TRUE(Run());

    const fs::path file = dir_ / "p" / PathFromUtf8(c.folder) / name;
    EXPECT_EQ(ReadWholeFile(file), kJpeg);
    EXPECT_EQ(record_.desc, "<IMG src=\"\"" + FileReference(PathToUtf8(file)) + "\"\">");
    // canonical() resolves links and ".." parts, so this holds just when the file lies exactly one
    // folder below the picture folder.
    EXPECT_EQ(fs::canonical(file).parent_path().parent_path(), fs::canonical(dir_ / "p"));
  }
}

TEST_F(DescPicturesTest, StopAtASafePointEndsTheStageBeforeTheNextPicture) {
  for (const char* url : {"http://x/1.jpg", "http://x/2.jpg", "http://x/3.jpg"}) {
    host_.bytes[url] = kJpeg;
  }
  record_.desc =
      "<IMG src=\"\"http://x/1.jpg\"\"><IMG src=\"\"http://x/2.jpg\"\">"
      "<IMG src=\"\"http://x/3.jpg\"\">";
  int calls = 0;
  // The first call returns true and the second false. One picture is therefore fetched before the
  // stop, which shows that the check comes ahead of each download.
  context_.safe_point = [&calls] { return ++calls < 2; };

  EXPECT_FALSE(Run());

  // After the refusal the stage must not ask again for the third picture.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(host_.requested, std::vector<std::string>{"http://x/1.jpg"});
}

// Real downloads from the simulated picture hosts.
class DescPicturesSandboxTest : public DescPicturesTest {
 protected:
  void SetUp() override {
    DescPicturesTest::SetUp();
    context_.fetch_description_picture = nullptr;
    sandbox::SandboxOptions options;
    options.port = 0;
    sandbox_ = std::make_unique<sandbox::Sandbox>(options);
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
  }
  void TearDown() override { sandbox_->Stop(); }
  // The address without "http://" of a path on a host.
  std::string At(std::string_view host, const std::string& path) const {
    return std::string(host) + ":" + std::to_string(sandbox_->port()) + path;
  }
  std::string Served(const std::string& path) const {
    return sandbox::MakePicture(sandbox_->options().seed, path, sandbox_->options().picture_bytes)
        ->bytes;
  }

  std::unique_ptr<sandbox::Sandbox> sandbox_;
};

TEST_F(DescPicturesSandboxTest, OnlyTaobaoPicturesAreDownloadedInTaobaoMode) {
  settings_.DescPictureMode = 2;
  const std::string taobao = At(sandbox::kTaobaoPictureHost, "/i1/p.png");
  const std::string other = At(sandbox::kPictureHost, "/i2/q.jpg");
  record_.desc = "<IMG src=\"\"http://" + taobao + "\"\"><IMG src=\"\"http://" + other + "\"\">";

  ASSERT_TRUE(Run());

  const std::string path = PicturePath(taobao, "png");
  EXPECT_EQ(ReadWholeFile(path), Served("/i1/p.png"));
  EXPECT_EQ(record_.desc,
            "<IMG src=\"\"" + FileReference(path) + "\"\"><IMG src=\"\"http://" + other + "\"\">");
  // The skipped picture still counts in the total and takes number 2/2, with the notice on the
  // same line as its downloading text.
  EXPECT_EQ(log_.Lines(),
            (std::vector<std::string>{
                Line(Downloading(1, 2)),
                Line("  正在下载第:3/7 个宝贝 描述图片 2/2  非淘宝空间图片 已跳过")}));
  // Shows that the picture was skipped before a request was sent, not dropped after the download.
  EXPECT_EQ(sandbox_->ServedCount(sandbox::kPictureHost), 0);
}

TEST_F(DescPicturesSandboxTest, MissingPictureIsDeletedUnderTheDeletePolicy) {
  settings_.DescPictureFailurePolicy = 2;
  const std::string missing = At(sandbox::kPictureHost, "/missing/a.jpg");
  const std::string good = At(sandbox::kPictureHost, "/b.gif");
  record_.wireless_desc = "<img>http://" + missing + "</img><img>http://" + good + "</img>";

  ASSERT_TRUE(Run());

  const std::string path = PicturePath(good, "gif");
  EXPECT_EQ(record_.wireless_desc, "<img></img><img>" + path + "</img>");
  EXPECT_EQ(ReadWholeFile(path), Served("/b.gif"));
  // The reason and the deletion of picture 1 are logged before picture 2 starts, so a failure does
  // not hold up the rest of the pass.
  EXPECT_EQ(log_.Lines(),
            (std::vector<std::string>{
                Line(Downloading(1, 2)), Line("  第:3/7 个宝贝 描述图片 1/2 下载失败：HTTP 404"),
                Line("  第:3/7 个宝贝 描述图片 字节集为0 已经删除 1/2"), Line(Downloading(2, 2))}));
  EXPECT_EQ(failed_, 1);
}

TEST_F(DescPicturesSandboxTest, StoppedJobLeavesTheTextAndAppliesNoFailurePolicy) {
  CancelToken cancel;
  // Cancelled before the run, so the very first download is the one that breaks off.
  cancel.Cancel();
  context_.cancel = &cancel;
  const std::string address = "http://" + At(sandbox::kPictureHost, "/a.jpg");
  record_.desc = "<IMG src=\"\"" + address + "\"\">";
  settings_.DescPictureFailurePolicy = 2;

  // The aborted download is no failed picture: the delete policy does not remove the address.
  EXPECT_FALSE(Run());

  EXPECT_EQ(record_.desc, "<IMG src=\"\"" + address + "\"\">");
  // The folder is made once a picture is found, ahead of the download, so it exists here but holds
  // nothing.
  EXPECT_TRUE(fs::is_empty(Folder()));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{Line(Downloading(1, 1))});
  EXPECT_EQ(failed_, 0);
}

}  // namespace
}  // namespace corvane
