#pragma once

// Test servers on 127.0.0.1 with a random port, each living for one test: LocalServer runs a
// cpp-httplib server with the test's handlers; RequestRecorder keeps the exact bytes of every
// request it receives. Both stop in their destructors.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/raw_socket.h"

namespace corvane {

// The header lines every request of the system carries, as they must appear on the wire.
inline constexpr char kAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";
inline constexpr char kAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

class LocalServer {
 public:
  // A plain HTTP server. Each connection serves one request unless keep_alive is set.
  explicit LocalServer(bool keep_alive = false);
  // An HTTPS server whose certificate is self-signed, so no verifying client trusts it (Linux
  // builds only: local_server_tls.cpp).
  static std::unique_ptr<LocalServer> WithSelfSignedCertificate();
  ~LocalServer();

  // Register handlers here before Start().
  httplib::Server& server() { return *server_; }

  // Binds to a free port and serves on a thread of its own; false when that failed.
  bool Start();
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path ("https://" for the HTTPS server).
  std::string Url(std::string_view path) const;

  // For handlers that answer late: returns after the duration or as soon as Stop() begins.
  void Hold(std::chrono::milliseconds duration);

  // Answers GET path with 12 bytes, one every 250 ms: slow overall, never stalled.
  void ServeTrickle(const std::string& path);

 private:
  explicit LocalServer(std::unique_ptr<httplib::Server> server, bool tls);

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;  // guarded by mutex_
};

// Answers every request with "200 OK" and the body "ok", closing the connection, and records
// each request exactly as it arrived: request line, header lines in order, blank line, body.
class RequestRecorder {
 public:
  RequestRecorder() = default;
  ~RequestRecorder();

  // From now on a request is answered by resetting the connection instead. Call before Start().
  void ResetConnections() { reset_ = true; }

  bool Start();
  void Stop();

  int port() const { return port_; }
  std::string Url(std::string_view path) const;
  std::vector<std::string> requests() const;

 private:
  void Serve();
  void ServeOne(RawSocket connection);

  RawSocket listener_ = kNoSocket;
  int port_ = -1;
  bool reset_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;  // guarded by mutex_
  bool stopping_ = false;              // guarded by mutex_
};

// A port on 127.0.0.1 on which nothing listens, so connecting to it is refused.
int RefusingPort();

// The header lines of a recorded request, without the request line and the body.
std::vector<std::string> RecordedHeaderLines(std::string_view request);

}  // namespace corvane
