/*
 * Drives two kinds of test server, each from a thread that its object starts and joins.
 * LocalServer binds before cpp-httplib begins to accept, so the port is known when Start()
 * returns; RequestRecorder works on raw sockets, reads a request up to the end of its body, stores
 * it and only then answers. Both stop through a flag guarded by a mutex, which releases handlers
 * waiting in Hold() and ends the recorder's loop. Url() gives a usable address only after Start()
 * has succeeded.
 */
#include "net/local_server.h"

#include <cctype>
#include <cstdlib>

#include "net/raw_socket.h"

namespace corvane {
namespace {

// Waits up to five seconds for the socket to become readable.
bool Readable(RawSocket socket) { return WaitReadable(socket, 5000); }

// Only text is folded, so lower_prefix must be in lower case already. The cast matters because
// tolower is undefined for the negative values a plain char can hold.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower_prefix[i]) return false;
  }
  return true;
}

// Returns the value of the first such line, or 0 without one, so a GET counts as having no body.
// strtoul skips the space after the colon: "Content-Length: 12" gives 12.
size_t ContentLength(std::string_view head) {
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(start, end - start);
    constexpr std::string_view kName = "content-length:";
    if (line.size() > kName.size() && StartsWithIgnoringCase(line, kName)) {
      return std::strtoul(std::string(line.substr(kName.size())).c_str(), nullptr, 10);
    }
    start = end + 2;
  }
  return 0;
}

}  // namespace

// The private constructor limits every connection to one request; keep_alive then raises that to
// 100, with at most one second of waiting for the next request.
LocalServer::LocalServer(bool keep_alive)
    : LocalServer(std::make_unique<httplib::Server>(), false) {
  if (keep_alive) {
    server_->set_keep_alive_max_count(100);
    server_->set_keep_alive_timeout(1);
  }
}

LocalServer::LocalServer(std::unique_ptr<httplib::Server> server, bool tls)
    : server_(std::move(server)), tls_(tls) {
  // Without keep-alive an idle client connection cannot hold up Stop().
  server_->set_keep_alive_max_count(1);
}

LocalServer::~LocalServer() { Stop(); }

bool LocalServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is ignored until the accept loop runs; the socket already queues connections.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// The flag is announced before the join, because a handler still waiting in Hold() would keep the
// server's thread from ending. A second call finds no joinable thread and changes nothing more, so
// the destructor may follow an explicit Stop().
void LocalServer::Stop() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  stopping_changed_.notify_all();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string LocalServer::Url(std::string_view path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) +
         std::string(path);
}

void LocalServer::Hold(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and also a stop that came before the wait began: then
  // the handler returns at once.
  stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void LocalServer::ServeTrickle(const std::string& path) {
  server_->Get(path, [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/jpeg", [](size_t offset, httplib::DataSink& sink) {
      // offset counts the bytes already written. Twelve calls write one byte each and the
      // thirteenth ends the answer, about three seconds in all.
      if (offset >= 12) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      sink.write("t", 1);
      return true;
    });
  });
}

RequestRecorder::~RequestRecorder() { Stop(); }

bool RequestRecorder::Start() {
  listener_ = BoundLoopbackSocket(&port_);
  // The socket listens before the thread exists, so a client may connect as soon as Start()
  // returns and waits in the queue until it is accepted.
  if (listener_ == kNoSocket || !Listen(listener_)) return false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void RequestRecorder::Stop() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  // The join comes before the close, since Serve() uses listener_ until it returns. Setting
  // kNoSocket afterwards keeps a second call from closing the socket twice.
  if (thread_.joinable()) thread_.join();
  if (listener_ != kNoSocket) CloseSocket(listener_);
  listener_ = kNoSocket;
}

std::string RequestRecorder::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RequestRecorder::requests() const {
  std::scoped_lock lock(mutex_);
  return requests_;
}

void RequestRecorder::Serve() {
  for (;;) {
    {
      std::scoped_lock lock(mutex_);
      if (stopping_) return;
    }
    // Waiting in slices of 20 ms brings the loop back to stopping_ even if no client comes; a
    // blocking accept would hold up the join in Stop().
    if (!WaitReadable(listener_, 20)) continue;
    const RawSocket connection = Accept(listener_);
    if (connection == kNoSocket) continue;
    ServeOne(connection);
    CloseSocket(connection);
  }
}

// A request may arrive in pieces, so they are collected until the blank line shows up and then
// until the body is complete. A connection that ends or stays silent for five seconds inside the
// head is dropped unrecorded; one that does so inside the body is recorded as far as it came.
void RequestRecorder::ServeOne(RawSocket connection) {
  std::string request;
  char buffer[4096];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    if (!Readable(connection)) return;
    const long n = Receive(connection, buffer, sizeof(buffer));
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
    head_end = request.find("\r\n\r\n");
  }
  // The 4 is the blank line's own bytes: a head of 100 bytes with a Content-Length of 12 makes a
  // total of 116.
  const size_t total = head_end + 4 + ContentLength(request.substr(0, head_end));
  while (request.size() < total) {
    if (!Readable(connection)) break;
    const long n = Receive(connection, buffer, sizeof(buffer));
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    // Recorded before the answer is sent, so a client that has its answer can rely on finding the
    // request in requests().
    std::scoped_lock lock(mutex_);
    requests_.push_back(request);
  }
  if (reset_) {
    ResetOnClose(connection);
    return;
  }
  constexpr std::string_view kAnswer =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  SendAll(connection, kAnswer);
}

int RefusingPort() {
  int port = -1;
  const RawSocket socket = BoundLoopbackSocket(&port);
  if (socket != kNoSocket) CloseSocket(socket);  // bound, never listening: connections refused
  return port;
}

std::vector<std::string> RecordedHeaderLines(std::string_view request) {
  std::vector<std::string> lines;
  const size_t head_end = request.find("\r\n\r\n");
  const std::string_view head = request.substr(0, head_end);
  size_t start = head.find("\r\n");
  // start is at the line break before the next line, the first being the end of the request line.
  // The last line has no break after it, so end is npos: the line takes the rest and the loop
  // ends.
  while (start != std::string_view::npos) {
    start += 2;
    size_t end = head.find("\r\n", start);
    lines.emplace_back(head.substr(start, end == std::string_view::npos ? end : end - start));
    start = end;
  }
  return lines;
}

}  // namespace corvane
