#include "sandbox/sandbox.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "base/ascii_text.h"
#include "sandbox/item_api.h"
#include "sandbox/item_page.h"
#include "sandbox/picture_maker.h"
#include "sandbox/seeded_random.h"
#include "sandbox/server_sockets.h"
#include "sandbox/shop_pages.h"
#include "sandbox/tls_server.h"

namespace corvane::sandbox {
namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// One served host: adding a host is one Serve function and one entry in Impl::MakeRoutes().
struct HostRoute {
  std::string name;
  bool faults = true;        // latency and faults apply
  bool xml_answers = false;  // the malformed-XML fault applies
  Handler serve;
  std::atomic<int> served{0};
  std::atomic<int> open_connections{0};  // connections whose requests are for this host
  std::atomic<int> peak_connections{0};  // the most of them at one time
  mutable std::mutex targets_mutex;
  std::map<std::string, int> targets;  // protected by targets_mutex: requests per target
};

std::string HostName(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) host.resize(colon);
  return AsciiLowerCopy(host);
}

std::string QueryOf(const httplib::Request& request) {
  const size_t question = request.target.find('?');
  return question == std::string::npos ? std::string() : request.target.substr(question + 1);
}

std::string HelpPage(std::string_view title, std::string_view text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
         "</title></head><body><h1>" + std::string(title) + "</h1><p>" + std::string(text) +
         "</p></body></html>";
}

// A document that no XML reader accepts: the answer cut at a tag boundary past its middle and
// closed with an end tag that matches no open element.
std::string Malformed(const std::string& body) {
  size_t cut = body.find('<', body.size() * 3 / 5);
  if (cut == std::string::npos) cut = body.size();
  return body.substr(0, cut) + "</broken_answer>";
}

// The host the connection served by this thread is for: each connection runs as one task of
// the server's pool, and its first request names the host.
thread_local HostRoute* connection_host = nullptr;

void OpenConnection(HostRoute* route) {
  const int open = ++route->open_connections;
  int peak = route->peak_connections.load();
  while (open > peak && !route->peak_connections.compare_exchange_weak(peak, open)) {
  }
}

// Moves the calling thread's connection to the route (a connection that changes hosts is
// counted for its latest one).
void CountConnection(HostRoute* route) {
  if (connection_host == route) return;
  if (connection_host != nullptr) --connection_host->open_connections;
  connection_host = route;
  OpenConnection(route);
}

// The server's pool of connection threads, counting the connections of every host: a
// connection's task ends when the server has closed it.
class CountingTaskQueue : public httplib::TaskQueue {
 public:
  explicit CountingTaskQueue(size_t threads) : pool_(threads) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([fn = std::move(fn)] {
      connection_host = nullptr;
      fn();
      if (connection_host != nullptr) --connection_host->open_connections;
      connection_host = nullptr;
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
};

}  // namespace

struct Sandbox::Impl {
  explicit Impl(SandboxOptions o)
      : options(std::move(o)), fault_random(SeededRandom::Derive(options.seed, "faults")) {}

  // Waits up to the duration; false when the sandbox is stopping.
  bool Wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(wait_mutex);
    return !stop_wait.wait_for(lock, duration, [this] { return stopping; });
  }

  std::optional<Fault> DrawFault(const HostRoute& route) {
    double u;
    {
      std::scoped_lock lock(random_mutex);
      u = fault_random.Unit();
    }
    const FaultOptions& f = options.faults;
    const std::array<std::pair<double, Fault>, kFaultKinds> shares = {{
        {f.reset_share, Fault::kReset},
        {f.stall_share, Fault::kStall},
        {f.error500_share, Fault::kError500},
        {f.truncate_share, Fault::kTruncate},
        {f.malformed_share, Fault::kMalformed},
    }};
    double bound = 0.0;
    for (const auto& [share, fault] : shares) {
      bound += std::max(0.0, share);
      if (u < bound) {
        if (fault == Fault::kMalformed && !route.xml_answers) return std::nullopt;
        return fault;
      }
    }
    return std::nullopt;
  }

  // Makes the HTTPS listener over the same routes and binds its port (so the items can name
  // it); false with *error set when it cannot.
  bool BindTls(std::string* error) {
    auto fail = [error](std::string message) {
      if (error != nullptr) *error = std::move(message);
      return false;
    };
    std::string reason;
    tls_server = MakeTlsServer(options.tls_cert_file, options.tls_key_file, &reason);
    if (!tls_server) return fail(reason);
    Configure(*tls_server);
    if (options.tls_port == 0) {
      const int port = tls_server->bind_to_any_port("127.0.0.1");
      if (port < 0) return fail("cannot bind a port of 127.0.0.1 for https");
      options.tls_port = port;
    } else if (!tls_server->bind_to_port("127.0.0.1", options.tls_port)) {
      return fail("cannot bind 127.0.0.1:" + std::to_string(options.tls_port));
    }
    tls_bound = true;
    return true;
  }

  // Serves the bound HTTPS listener; false with *error set when it stops at once.
  bool ListenTls(std::string* error) {
    tls_thread = std::thread([this] {
      tls_server->listen_after_bind();
      tls_listen_ended = true;
    });
    while (!tls_server->is_running() && !tls_listen_ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!tls_server->is_running()) {
      if (error != nullptr) *error = "the https server stopped at once";
      return false;
    }
    return true;
  }

  // The server's threads, connections and routes; both listeners get the same.
  void Configure(httplib::Server& server) {
    // Every open connection holds one thread: room for the copy job's transfer pool (up to 64
    // connections per picture host) besides the workers' own connections.
    server.new_task_queue = [] { return new CountingTaskQueue(160); };
    server.set_keep_alive_timeout(2);
    // Connections stay open as long as the client keeps them (a real CDN does not close a busy
    // connection every few requests).
    server.set_keep_alive_max_count(100000);
    // Headers and body go out in separate writes: without this every keep-alive answer would
    // wait for a delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // cpp-httplib's default would let a second sandbox share a busy port silently.
    server.set_socket_options(ConfigureListeningSocket);
    server.set_payload_max_length(1 << 20);
    const auto dispatch = [this](const httplib::Request& q, httplib::Response& r) {
      Dispatch(q, r);
    };
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
  }

  void Count(Fault fault) { ++fault_counts[static_cast<size_t>(fault)]; }

  // Whether items carry their traits, and the HTTPS port once it is bound.
  HostileItems Hostile() const { return {options.hostile_items, tls_bound ? options.tls_port : 0}; }

  void ServeGateway(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" || request.path != "/router/rest") return;
    const ApiAnswer answer = item_api->Gateway(QueryOf(request));
    response.status = 200;
    response.set_content(answer.body, answer.content_type);
  }

  void ServeProxy(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "POST" || request.path != "/item_get") return;
    const ApiAnswer answer = item_api->Proxy(request.body);
    response.status = 200;
    response.set_content(answer.body, answer.content_type);
  }

  void ServeCredentials(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" || request.path != "/logo321.php") return;
    std::string install_id;
    for (const auto& [name, value] : ParseFormText(QueryOf(request))) {
      if (name == "un") {
        install_id = value;
        break;
      }
    }
    response.status = 200;
    response.set_content(credential_service->Answer(install_id), "text/html");
  }

  void ServePicture(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET") return;
    std::optional<Picture> picture =
        MakePicture(options.seed, request.path, options.picture_bytes, options.hostile_items);
    if (!picture) return;
    response.status = 200;
    response.body = std::move(picture->bytes);
    response.set_header("Content-Type", picture->content_type);
  }

  // GET /item.htm?id=N on the marketplace and mall hosts: the item's page, 404 for an unknown or
  // missing item number.
  void ServeItemPage(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" || request.path != "/item.htm") return;
    const std::string id = request.get_param_value("id");
    if (CheckItemNumber(id, options.missing_items) != ItemNumberStatus::kKnown) return;
    const bool mall = HostName(request) == kMallHost;
    response.status = 200;
    response.set_content(
        RenderItemPage(GenerateItem(options.seed, id, options.port, options.picture_counts), mall),
        "text/html; charset=gbk");
  }

  // The shops' search and category pages (shop_pages.h).
  void ServeShop(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET") return;
    const int shop = ShopNumberOfHost(HostName(request));
    const ShopAnswer answer = ServeShopPage(options.seed, options.port, shop, options.shop_items,
                                            request.path, request.params);
    response.status = answer.status;
    response.set_content(answer.body, answer.content_type);
  }

  void ServeHelp(const httplib::Request& request, httplib::Response& response) {
    static const std::array<std::pair<std::string_view, std::string_view>, 4> kPages = {{
        {"/help.html", "使用帮助"},
        {"/news.html", "最新消息"},
        {"/link.html", "相关链接"},
        {"/failure.html", "加载失败怎么办"},
    }};
    for (const auto& [path, title] : kPages) {
      if (request.path == path) {
        response.status = 200;
        response.set_content(HelpPage(title, "corvane-sandbox"), "text/html; charset=utf-8");
      }
    }
  }

  void MakeRoutes() {
    auto add = [this](std::string_view name, bool faults, bool xml,
                      void (Impl::*serve)(const httplib::Request&, httplib::Response&)) {
      auto route = std::make_unique<HostRoute>();
      route->name = std::string(name);
      route->faults = faults;
      route->xml_answers = xml;
      route->serve = [this, serve](const httplib::Request& q, httplib::Response& r) {
        (this->*serve)(q, r);
      };
      routes.push_back(std::move(route));
    };
    add(kGatewayHost, true, true, &Impl::ServeGateway);
    add(kProxyHost, true, true, &Impl::ServeProxy);
    add(kCredentialHost, !options.faults.spare_credentials, false, &Impl::ServeCredentials);
    add(kPictureHost, true, false, &Impl::ServePicture);
    add(kTaobaoPictureHost, true, false, &Impl::ServePicture);
    add(kHelpHost, false, false, &Impl::ServeHelp);
    add(kItemHost, true, false, &Impl::ServeItemPage);
    add(kMallHost, true, false, &Impl::ServeItemPage);
    for (const ShopInfo& shop : Shops()) {
      add(ShopHostName(shop.number), true, false, &Impl::ServeShop);
    }
  }

  void Dispatch(const httplib::Request& request, httplib::Response& response) {
    const std::string host = HostName(request);
    HostRoute* route = nullptr;
    for (const auto& r : routes) {
      if (r->name == host) route = r.get();
    }
    response.status = 404;
    if (route == nullptr) {
      ++unknown_host_count;
      response.set_content("unknown host", "text/plain");
      return;
    }
    ++route->served;
    CountConnection(route);
    {
      std::scoped_lock lock(route->targets_mutex);
      ++route->targets[request.target];
    }
    std::optional<Fault> fault;
    if (route->faults) {
      if (options.faults.latency_ms > 0 &&
          !Wait(std::chrono::milliseconds(options.faults.latency_ms))) {
        response.status = 503;
        return;
      }
      fault = DrawFault(*route);
    }
    if (fault) Count(*fault);
    if (fault == Fault::kReset) {
      // Shut down before anything is written: the client sees the connection end unanswered.
      if (ShutDownConnections(request.local_port, request.remote_port, true) > 0) return;
      fault = Fault::kTruncate;  // the socket was not found: fail the answer another way
    }
    if (fault == Fault::kStall) {
      const auto stall = std::chrono::duration<double>(options.faults.stall_seconds);
      if (!Wait(std::chrono::duration_cast<std::chrono::milliseconds>(stall))) {
        response.status = 503;
        return;
      }
    }
    if (fault == Fault::kError500) {
      response.status = 500;
      response.set_content("Internal Server Error", "text/plain");
      return;
    }
    route->serve(request, response);
    if (response.status == 404) {
      response.set_content("not found", "text/plain");
      return;
    }
    if (fault == Fault::kMalformed) response.body = Malformed(response.body);
    if (fault == Fault::kTruncate) {
      // The full length is announced, half the body is sent, then the provider's false closes
      // the connection.
      auto body = std::make_shared<std::string>(std::move(response.body));
      const std::string type = response.get_header_value("Content-Type");
      response.body.clear();
      response.headers.erase("Content-Type");
      const size_t half = body->size() / 2;
      response.set_content_provider(body->size(), type,
                                    [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= half) return false;
                                      sink.write(body->data() + offset, half - offset);
                                      return true;
                                    });
    }
  }

  SandboxOptions options;
  std::string key_bytes;
  std::unique_ptr<CredentialService> credential_service;
  std::unique_ptr<ItemApi> item_api;
  std::vector<std::unique_ptr<HostRoute>> routes;
  std::atomic<int> unknown_host_count{0};
  std::array<std::atomic<int>, kFaultKinds> fault_counts{};

  std::mutex random_mutex;
  SeededRandom fault_random;  // guarded by random_mutex

  std::mutex wait_mutex;
  std::condition_variable stop_wait;
  bool stopping = false;  // guarded by wait_mutex

  httplib::Server server;
  std::thread thread;
  std::atomic<bool> listen_ended{false};
  std::unique_ptr<httplib::Server> tls_server;  // only with a certificate
  std::thread tls_thread;
  std::atomic<bool> tls_listen_ended{false};
  bool tls_bound = false;  // the HTTPS port is bound; set by Start
  bool started = false;
  std::mutex lifecycle_mutex;  // serialises Start and Stop
};

Sandbox::Sandbox(SandboxOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& d = *impl_;
  d.key_bytes = ParseCredentialKey(d.options.credential_key).value_or(std::string());
  d.credential_service = std::make_unique<CredentialService>(
      d.options.seed, d.options.credential_count, d.options.credential_answer, d.key_bytes);
  d.MakeRoutes();
}

Sandbox::~Sandbox() { Stop(); }

bool Sandbox::Start(std::string* error) {
  Impl& d = *impl_;
  std::scoped_lock lifecycle(d.lifecycle_mutex);
  auto fail = [error](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };
  if (d.started) return fail("the sandbox was already started");
  if (d.key_bytes.empty()) return fail("credential_key must be 64 hexadecimal digits");
  d.started = true;
  d.Configure(d.server);
  if (d.options.port == 0) {
    const int port = d.server.bind_to_any_port("127.0.0.1");
    if (port < 0) return fail("cannot bind a port of 127.0.0.1");
    d.options.port = port;
  } else if (!d.server.bind_to_port("127.0.0.1", d.options.port)) {
    return fail("cannot bind 127.0.0.1:" + std::to_string(d.options.port));
  }
  // Both ports are bound before anything is served: the items' https addresses name the HTTPS
  // port. A listener that cannot be made leaves the plain one serving, as Stop expects.
  const bool tls = !d.options.tls_cert_file.empty();
  std::string tls_error;
  const bool tls_ready = tls && d.BindTls(&tls_error);
  d.item_api = std::make_unique<ItemApi>(
      d.options.seed, d.options.port, d.credential_service->credentials(), d.options.limited_keys,
      d.options.missing_items, d.options.picture_counts, d.Hostile(), d.options.drift);
  d.thread = std::thread([&d] {
    d.server.listen_after_bind();
    d.listen_ended = true;
  });
  while (!d.server.is_running() && !d.listen_ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!d.server.is_running()) return fail("the server stopped at once");
  if (!tls) return true;
  if (!tls_ready) return fail(tls_error);
  return d.ListenTls(error);
}

void Sandbox::Stop() {
  Impl& d = *impl_;
  std::scoped_lock lifecycle(d.lifecycle_mutex);
  {
    std::scoped_lock lock(d.wait_mutex);
    d.stopping = true;
  }
  d.stop_wait.notify_all();
  if (d.thread.joinable()) {
    d.server.stop();
    // Idle keep-alive connections would hold their threads for the keep-alive timeout.
    ShutDownConnections(d.options.port, -1, false);
    d.thread.join();
  }
  if (d.tls_thread.joinable()) {
    d.tls_server->stop();
    ShutDownConnections(d.options.tls_port, -1, false);
    d.tls_thread.join();
  }
}

int Sandbox::port() const { return impl_->options.port; }

int Sandbox::tls_port() const { return impl_->tls_server ? impl_->options.tls_port : 0; }

const SandboxOptions& Sandbox::options() const { return impl_->options; }

const std::vector<SandboxCredential>& Sandbox::Credentials() const {
  return impl_->credential_service->credentials();
}

GeneratedItem Sandbox::Item(std::string_view num_iid) const {
  GeneratedItem item = GenerateItem(impl_->options.seed, num_iid, impl_->options.port,
                                    impl_->options.picture_counts, impl_->Hostile());
  ApplyDrift(
      impl_->item_api ? impl_->item_api->DriftNow(num_iid) : DriftOf(impl_->options.drift, num_iid),
      &item);
  return item;
}

void Sandbox::SetDrift(DriftOptions drift) {
  if (impl_->item_api) {
    impl_->item_api->SetDrift(std::move(drift));
  } else {
    impl_->options.drift = std::move(drift);
  }
}

int Sandbox::ServedCount(std::string_view host) const {
  if (host.empty()) return impl_->unknown_host_count;
  for (const auto& route : impl_->routes) {
    if (route->name == host) return route->served;
  }
  return 0;
}

std::map<std::string, int> Sandbox::ServedTargets(std::string_view host) const {
  for (const auto& route : impl_->routes) {
    if (route->name == host) {
      std::scoped_lock lock(route->targets_mutex);
      return route->targets;
    }
  }
  return {};
}

int Sandbox::PeakConnections(std::string_view host) const {
  for (const auto& route : impl_->routes) {
    if (route->name == host) return route->peak_connections;
  }
  return 0;
}

int Sandbox::FaultCount(Fault fault) const {
  return impl_->fault_counts[static_cast<size_t>(fault)];
}

}  // namespace corvane::sandbox
