/*
 * Sends picture transfers through the pool to local servers, then looks at the outcome, the file
 * and what is left in a scratch folder. ThroughPool turns the pool's callback into a return value,
 * so the first two tests read like direct calls; the cancellation test holds the promise itself
 * because it has to act between the start and the outcome. Each test ends by counting files, which
 * would reveal a temporary one left behind.
 */
#include "net/picture_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "base/files.h"
#include "base/utf8_path.h"
#include "local_server.h"
#include "net/cancel_token.h"
#include "net/com_http_client.h"
#include "net/timed_request.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Counts every entry directly in the folder, whatever its name. A default-constructed iterator is
// the end position.
int FilesIn(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Blocks until the callback has delivered. The callback may run only once, since a promise takes a
// single value, and the outcome is moved along each step because it carries the file.
PictureDownload ThroughPool(PictureDownloader& pool, PictureFetch fetch) {
  std::promise<PictureDownload> outcome;
  pool.Start(std::move(fetch), [&outcome](PictureDownload d) { outcome.set_value(std::move(d)); });
  return outcome.get_future().get();
}

// The pool sends each picture exactly as the download call it stands for, and the file holds
// the body.
TEST(PictureDownloaderTest, APooledPictureGoesOutAsItsDownloadCallAndLandsInItsFile) {
  ScratchFolder folder("corvane-pool");
  struct Case {
    PictureCall call;
    // The ordinary call whose request the pool has to reproduce.
    std::function<void(const std::string&)> direct;
  };
  const Case cases[] = {
      {PictureCall::kTimedRequest, [](const std::string& url) { TimedRequest(url); }},
      {PictureCall::kComHttpClient, [](const std::string& url) { ComHttpClient(url); }},
  };
  PictureDownloader pool(2);
  for (const Case& c : cases) {
    // A recorder per case keeps the count at three: the direct call, the pool and FetchPicture, in
    // that order, because each one finishes before the next begins.
    RequestRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    const std::string url = recorder.Url("/bao/1.jpg");
    c.direct(url);
    PictureDownload pooled = ThroughPool(pool, {url, c.call, folder.path().string(), nullptr});
    // Makes the same transfer without the pool. Its file is discarded so that it does not show in
    // the final count.
    FetchPicture({url, c.call, folder.path().string(), nullptr}).file.Discard();

    ASSERT_EQ(recorder.requests().size(), 3u);
    EXPECT_EQ(recorder.requests()[1], recorder.requests()[0]);
    EXPECT_EQ(recorder.requests()[2], recorder.requests()[0]);
    ASSERT_TRUE(pooled.result.ok()) << pooled.result.error;
    EXPECT_EQ(pooled.head, "ok");
    EXPECT_EQ(pooled.size, 2u);
    ASSERT_TRUE(pooled.file.CommitAs(PathToUtf8(folder.path() / "1.tbi")));
    EXPECT_EQ(ReadWholeFile(folder.path() / "1.tbi"), "ok");
  }
  // Both cases commit under the name 1.tbi, so a single file remains.
  EXPECT_EQ(FilesIn(folder.path()), 1);
}

TEST(PictureDownloaderTest, FailuresKeepNoFileAndSayWhy) {
  ScratchFolder folder("corvane-pool");
  LocalServer server(/*keep_alive=*/true);
  server.server().Get("/missing.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  PictureDownloader pool;

  // The 404 answer has a body of its own, which must not be kept as a picture.
  PictureDownload missing = ThroughPool(
      pool, {server.Url("/missing.jpg"), PictureCall::kTimedRequest, folder.path().string()});
  EXPECT_EQ(missing.result.error, "HTTP 404");
  EXPECT_FALSE(missing.file.is_open());

  // A folder that cannot take the file: the transfer still tells how it went.
  server.server().Get("/a.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("GIF89a-picture", "image/gif");
  });
  // The folder "gone" does not exist, so the write fails while the transfer succeeds. The result
  // stays ok, head still holds the bytes received, and the trouble is told by write_error alone.
  PictureDownload unwritable = ThroughPool(
      pool, {server.Url("/a.jpg"), PictureCall::kComHttpClient, (folder.path() / "gone").string()});
  EXPECT_TRUE(unwritable.result.ok());
  EXPECT_EQ(unwritable.head, "GIF89a-picture");
  EXPECT_FALSE(unwritable.write_error.empty());
  EXPECT_EQ(FilesIn(folder.path()), 0);
}

TEST(PictureDownloaderTest, ACancelledTransferEndsWithoutWaitingForTheServer) {
  ScratchFolder folder("corvane-pool");
  LocalServer server;
  server.server().Get("/slow.jpg", [&server](const httplib::Request&, httplib::Response& res) {
    // A transfer that ignored the token would sit here for up to a minute. The hold ends early
    // once the server stops.
    server.Hold(std::chrono::seconds(60));
    res.set_content("late", "image/jpeg");
  });
  ASSERT_TRUE(server.Start());
  CancelToken cancel;
  std::promise<PictureDownload> outcome;
  {
    PictureDownloader pool;
    pool.Start(
        {server.Url("/slow.jpg"), PictureCall::kComHttpClient, folder.path().string(), &cancel},
        [&outcome](PictureDownload d) { outcome.set_value(std::move(d)); });
    // This may come before the transfer has begun or in the middle of it; the outcome must be the
    // same either way.
    cancel.Cancel();
    PictureDownload cancelled = outcome.get_future().get();
    EXPECT_EQ(cancelled.result.error, "已取消");
    EXPECT_FALSE(cancelled.file.is_open());
  }
  // Counted after the pool's scope has closed, so files are looked for once its destructor has
  // run.
  EXPECT_EQ(FilesIn(folder.path()), 0);
  server.Stop();
}

}  // namespace
}  // namespace corvane
