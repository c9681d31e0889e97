#include "sim/web_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <list>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/console.h"

namespace lumeno::sim {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How long a request waits for the main loop before it answers 503.
constexpr auto kMainLoopWait = 10s;
// An idle event stream sends a comment this often, so closed tabs are noticed.
constexpr auto kKeepAliveInterval = 15s;
// Events kept per client while its tab is too slow to read them; older frames are dropped first.
constexpr std::size_t kMaxQueuedEvents = 256;

std::string sseMessage(std::string_view event, const json& data) {
  return "event: " + std::string(event) +
         "\ndata: " + data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, {{"error", message}});
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* contentTypeFor(const std::filesystem::path& path) {
  const auto ext = path.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

// Host names under which this server may be addressed.
bool isLoopbackHost(const std::string& host, int port) {
  static const std::regex pattern(R"(^(127\.0\.0\.1|localhost|\[::1\])(:(\d+))?$)");
  std::smatch match;
  if (!std::regex_match(host, match, pattern)) return false;
  return !match[3].matched || std::stoi(match[3].str()) == port;
}

// PNG and JPEG files by their first bytes; the phone decodes them in full before keeping them.
bool looksLikePngOrJpeg(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff");
}

bool isLoopbackOrigin(const std::string& origin, int port) {
  constexpr std::string_view scheme = "http://";
  if (!origin.starts_with(scheme)) return false;
  return isLoopbackHost(origin.substr(scheme.size()), port);
}

}  // namespace

struct WebServer::State : std::enable_shared_from_this<WebServer::State> {
  struct Client {
    std::deque<std::string> events;
    bool isClosed = false;
  };

  WebPhone* phone = nullptr;  // set by start()
  platform::RunLoop& loop;
  platform::TaskPoster mainLoop;
  WebServerOptions options;
  httplib::Server server;
  std::thread thread;
  int boundPort = 0;
  std::atomic<bool> hasStoppedListening = false;

  std::mutex mutex;  // guards the clients, the last frame, isStopping and results handed back from
                     // the main loop; the phone itself is the main thread's
  std::condition_variable wake;
  std::list<std::shared_ptr<Client>> clients;
  std::string lastFrame;
  std::string lastStatus;
  bool isStopping = false;
  platform::Console::Sink previousConsoleSink;

  State(platform::RunLoop& l, WebServerOptions o)
      : loop(l), mainLoop(l.poster()), options(std::move(o)) {}

  // Runs `work` on the main loop and waits for its result; std::nullopt when the loop does not get
  // to it in time or the server is stopping (the loop may be the one waiting for this thread).
  template <class Work>
  auto onMain(Work work) -> std::optional<decltype(work())> {
    using Value = decltype(work());
    auto result = std::make_shared<std::optional<Value>>();
    mainLoop.post([self = shared_from_this(), result, work = std::move(work)]() mutable {
      Value value = work();
      {
        std::lock_guard lock(self->mutex);
        *result = std::move(value);
      }
      self->wake.notify_all();
    });
    std::unique_lock lock(mutex);
    wake.wait_for(lock, kMainLoopWait, [&] { return isStopping || result->has_value(); });
    return std::move(*result);
  }

  void broadcast(const std::string& message, bool isFrame) {
    {
      std::lock_guard lock(mutex);
      for (auto& client : clients) {
        if (client->events.size() >= kMaxQueuedEvents) {
          // A stalled tab: drop its oldest event rather than grow without bound. Frames are whole
          // pictures, so the next one repairs any that were dropped.
          client->events.pop_front();
        }
        client->events.push_back(message);
      }
      if (isFrame) lastFrame = message;
    }
    wake.notify_all();
  }

  void handleResult(httplib::Response& res, const std::optional<platform::Result<void>>& result) {
    if (!result) return sendError(res, 503, "The phone is busy; try again.");
    if (!*result) return sendError(res, 409, result->error().description);
    sendJson(res, 200, {{"ok", true}});
  }

  static std::optional<json> parseBody(const httplib::Request& req, httplib::Response& res) {
    auto body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      sendError(res, 400, "The request body must be a JSON object.");
      return std::nullopt;
    }
    return body;
  }

  static std::optional<std::string> stringMember(const json& body, const char* key,
                                                 httplib::Response& res) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
      sendError(res, 400, std::string("\"") + key + "\" must be a string.");
      return std::nullopt;
    }
    return it->get<std::string>();
  }

  void routes() {
    server.set_payload_max_length(kMaxUploadBytes);
    server.set_tcp_nodelay(true);  // frames and taps are small; don't hold them back
    // httplib's default SO_REUSEPORT would let a second server share a busy port unnoticed.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      const std::string host = req.get_header_value("Host");
      const std::string origin = req.get_header_value("Origin");
      if (!isLoopbackHost(host, boundPort) ||
          (req.has_header("Origin") && !isLoopbackOrigin(origin, boundPort))) {
        sendError(res, 403, "Only pages served by this phone on 127.0.0.1 may talk to it.");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      serveFile(res, options.webRoot / "index.html");
    });
    server.Get(R"(/static/([A-Za-z0-9_\-]+\.(js|css|html|png|svg)))",
               [this](const httplib::Request& req, httplib::Response& res) {
                 serveFile(res, options.webRoot / req.matches[1].str());
               });
    server.Get("/fonts/MaterialIcons-Regular.woff2",
               [this](const httplib::Request&, httplib::Response& res) {
                 auto bytes = readFile(options.iconFont);
                 if (!bytes) return sendError(res, 404, "The icon font is not installed.");
                 res.set_header("Cache-Control", "max-age=86400");
                 res.set_content(*bytes, "font/woff2");
               });
    server.Get(R"(/images/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1].str();
      auto image = onMain([this, name] { return phone->image(name); });
      if (!image) return sendError(res, 503, "The phone is busy; try again.");
      if (!*image) return sendError(res, 404, "No such image.");
      res.set_content((*image)->bytes, (*image)->contentType.c_str());
    });
    server.Get("/api/frame", [this](const httplib::Request&, httplib::Response& res) {
      auto frame = onMain([this] { return phone->currentFrame(); });
      if (!frame) return sendError(res, 503, "The phone is busy; try again.");
      sendJson(res, 200, *frame);
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { stream(res); });

    server.Post("/api/tap", [this](const httplib::Request& req, httplib::Response& res) {
      auto body = parseBody(req, res);
      if (!body) return;
      auto action = stringMember(*body, "action", res);
      if (!action) return;
      std::optional<int> offset;
      if (auto it = body->find("textOffset"); it != body->end()) {
        if (!it->is_number_integer() || it->get<long long>() < 0 ||
            it->get<long long>() > 1'000'000) {
          return sendError(res, 400, "\"textOffset\" must be a whole number of characters.");
        }
        offset = it->get<int>();
      }
      handleResult(res, onMain([this, a = *action, offset] { return phone->tap(a, offset); }));
    });
    postText("/api/key", "key", &WebPhone::pressKey);
    postText("/api/focus", "field", &WebPhone::focusField);
    server.Post("/api/appearance", [this](const httplib::Request& req, httplib::Response& res) {
      auto body = parseBody(req, res);
      if (!body) return;
      auto dark = body->find("dark");
      if (dark == body->end() || !dark->is_boolean())
        return sendError(res, 400, "\"dark\" must be true or false.");
      handleResult(res, onMain([this, isDark = dark->get<bool>()] {
                     phone->setDarkAppearance(isDark);
                     return platform::Result<void>{};
                   }));
    });
    server.Post("/api/photos", [this](const httplib::Request& req, httplib::Response& res) {
      if (!looksLikePngOrJpeg(req.body)) {
        return sendError(res, 415, "Only PNG and JPEG images can be added to the photo library.");
      }
      std::string name = req.has_param("name") ? req.get_param_value("name") : "upload";
      if (name.size() > 200) name.resize(200);
      handleResult(res, onMain([this, name, bytes = req.body]() mutable {
                     return phone->addPhoto(std::move(name), std::move(bytes));
                   }));
    });

    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          sendError(res, 500, "The phone could not handle that request.");
        });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      if (res.status == 413) return sendError(res, 413, "Photos are limited to 20 MiB.");
      if (res.status == 404) return sendError(res, 404, "Not found.");
    });
  }

  // A post whose body is {"<member>": text}, handed to the phone operation `call`.
  void postText(const char* path, const char* member,
                platform::Result<void> (WebPhone::*call)(std::string_view)) {
    server.Post(path, [this, member, call](const httplib::Request& req, httplib::Response& res) {
      auto body = parseBody(req, res);
      if (!body) return;
      auto text = stringMember(*body, member, res);
      if (!text) return;
      handleResult(res, onMain([this, call, t = *text] { return (phone->*call)(t); }));
    });
  }

  void serveFile(httplib::Response& res, const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return sendError(res, 404, "Not found.");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(*bytes, contentTypeFor(path));
  }

  // One browser tab's event stream: the current frame and status first, then whatever comes.
  void stream(httplib::Response& res) {
    auto client = std::make_shared<Client>();
    {
      std::lock_guard lock(mutex);
      if (!lastStatus.empty()) client->events.push_back(lastStatus);
      if (!lastFrame.empty()) client->events.push_back(lastFrame);
      clients.push_back(client);
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    auto self = shared_from_this();
    res.set_chunked_content_provider(
        "text/event-stream",
        [self, client](size_t, httplib::DataSink& sink) {
          std::unique_lock lock(self->mutex);
          self->wake.wait_for(lock, kKeepAliveInterval,
                              [&] { return self->isStopping || !client->events.empty(); });
          if (self->isStopping) return false;
          std::deque<std::string> pending;
          pending.swap(client->events);
          lock.unlock();
          if (pending.empty()) return sink.write(": keep-alive\n\n", 14);
          for (const auto& message : pending) {
            if (!sink.write(message.data(), message.size())) return false;
          }
          return true;
        },
        [self, client](bool) {
          std::lock_guard lock(self->mutex);
          self->clients.remove(client);
        });
  }
};

WebServer::WebServer(platform::RunLoop& loop, WebServerOptions options)
    : state_(std::make_shared<State>(loop, std::move(options))) {
  state_->routes();
}

WebServer::~WebServer() {
  stop();
}

platform::Result<void> WebServer::bind() {
  auto& s = *state_;
  if (s.boundPort > 0) return {};
  const int port = s.options.port == 0
                       ? s.server.bind_to_any_port("127.0.0.1")
                       : (s.server.bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1);
  if (port < 0) {
    return platform::fail("WebServer", 1,
                          "Port " + std::to_string(s.options.port) + " on 127.0.0.1 is not free.");
  }
  s.boundPort = port;
  return {};
}

platform::Result<void> WebServer::start(WebPhone& phone) {
  if (auto bound = bind(); !bound) return bound;
  auto& s = *state_;
  s.phone = &phone;
  std::weak_ptr<State> weak = state_;
  s.phone->setFrameObserver([weak](const json& frame) {
    if (auto state = weak.lock()) state->broadcast(sseMessage("frame", frame), true);
  });
  {
    std::lock_guard lock(s.mutex);
    s.lastStatus = sseMessage("status", s.phone->status());
    s.lastFrame = sseMessage("frame", s.phone->currentFrame());
  }
  // Console lines go to every tab as well as wherever they went before.
  auto previous = std::make_shared<platform::Console::Sink>();
  *previous = platform::Console::shared().setSink([weak, previous](const std::string& line) {
    if (*previous) (*previous)(line);
    if (auto state = weak.lock()) state->broadcast(sseMessage("console", {{"line", line}}), false);
  });
  s.previousConsoleSink = *previous;
  s.thread = std::thread([state = state_] {
    state->server.listen_after_bind();
    state->hasStoppedListening = true;
  });
  return {};
}

void WebServer::stop() {
  auto& s = *state_;
  if (!s.thread.joinable()) return;
  {
    std::lock_guard lock(s.mutex);
    s.isStopping = true;
  }
  s.wake.notify_all();
  // httplib ignores a stop that comes before its listening loop has begun.
  while (!s.server.is_running() && !s.hasStoppedListening) std::this_thread::yield();
  s.server.stop();
  s.thread.join();
  s.phone->setFrameObserver({});
  platform::Console::shared().setSink(std::move(s.previousConsoleSink));
}

int WebServer::port() const {
  return state_->boundPort;
}

std::string WebServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

std::filesystem::path defaultWebRoot() {
  if (const char* root = std::getenv("LUMENO_WEB_ROOT"); root && *root) return root;
  return LUMENO_WEB_ROOT;
}

std::filesystem::path defaultIconFont() {
  return "/usr/share/fonts/woff/material-design-icons-iconfont/MaterialIcons-Regular.woff2";
}

}  // namespace lumeno::sim
