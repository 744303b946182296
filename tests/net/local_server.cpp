#include "net/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane {
namespace {

int BoundSocket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Waits up to five seconds for the socket to become readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 5000) > 0;
}

size_t ContentLength(std::string_view head) {
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(start, end - start);
    constexpr std::string_view kName = "content-length:";
    if (line.size() > kName.size() && strncasecmp(line.data(), kName.data(), kName.size()) == 0) {
      return std::strtoul(std::string(line.substr(kName.size())).c_str(), nullptr, 10);
    }
    start = end + 2;
  }
  return 0;
}

}  // namespace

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

std::unique_ptr<LocalServer> LocalServer::WithSelfSignedCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  auto server = std::make_unique<httplib::SSLServer>(cert, key);  // takes its own references
  X509_free(cert);
  EVP_PKEY_free(key);
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(server), true));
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
  stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void LocalServer::ServeTrickle(const std::string& path) {
  server_->Get(path, [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/jpeg", [](size_t offset, httplib::DataSink& sink) {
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
  listener_ = BoundSocket(&port_);
  if (listener_ < 0 || listen(listener_, 16) != 0) return false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void RequestRecorder::Stop() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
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
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ServeOne(connection);
    close(connection);
  }
}

void RequestRecorder::ServeOne(int connection) {
  std::string request;
  char buffer[4096];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    if (!Readable(connection)) return;
    const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
    head_end = request.find("\r\n\r\n");
  }
  const size_t total = head_end + 4 + ContentLength(request.substr(0, head_end));
  while (request.size() < total) {
    if (!Readable(connection)) break;
    const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    std::scoped_lock lock(mutex_);
    requests_.push_back(request);
  }
  if (reset_) {
    // Closing with a zero linger time sends a reset instead of an orderly end.
    const linger abort{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    return;
  }
  constexpr std::string_view kAnswer =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  send(connection, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
}

int RefusingPort() {
  int port = -1;
  const int fd = BoundSocket(&port);
  if (fd >= 0) close(fd);  // bound but never listening: connections are refused
  return port;
}

std::vector<std::string> RecordedHeaderLines(std::string_view request) {
  std::vector<std::string> lines;
  const size_t head_end = request.find("\r\n\r\n");
  const std::string_view head = request.substr(0, head_end);
  size_t start = head.find("\r\n");
  while (start != std::string_view::npos) {
    start += 2;
    size_t end = head.find("\r\n", start);
    lines.emplace_back(head.substr(start, end == std::string_view::npos ? end : end - start));
    start = end;
  }
  return lines;
}

}  // namespace corvane
