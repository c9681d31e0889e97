#include "sim/web_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "net/http_server.h"
#include "platform/bounded_json.h"
#include "platform/compact_json.h"
#include "platform/console.h"
#include "platform/installed_data.h"
#include "platform/secrets.h"
#include "platform/unicode_text.h"
#include "sim/request_lines.h"

namespace lumeno::sim {

namespace {

using net::HttpResponder;
using net::HttpServerRequest;
using net::HttpServerResponse;
using nlohmann::json;

constexpr const char* kBusy = "The phone is busy; try again.";
// A text event carries what one keystroke or one piece of a paste brings; the page sends longer
// pastes in pieces.
constexpr std::size_t kMaxTextEventBytes = 16 * 1024;
// The page runs only its own files, talks only to this server and cannot be framed by another
// site that would trick clicks on it. Styles set from script (CSSOM) need no 'unsafe-inline'.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// What the page receives, with every secret masked: a key echoed by an upstream into a message
// or an answer never reaches the screen.
std::string shown(const json& data) {
  return platform::maskSecrets(platform::compactJson(data));
}

std::string sseMessage(std::string_view event, const json& data) {
  return "event: " + std::string(event) + "\ndata: " + shown(data) + "\n\n";
}

HttpServerResponse jsonResponse(int status, const json& body) {
  return HttpServerResponse::with(status, shown(body), "application/json");
}

HttpServerResponse errorResponse(int status, const std::string& message) {
  return jsonResponse(status, {{"error", message}});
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

// A font file for the page, kept by the browser for a day; 404 naming the font (`what`: "icon",
// "text", ...) when it is not installed.
HttpServerResponse fontResponse(std::optional<std::string> bytes, const char* type,
                                std::string_view what) {
  if (!bytes) {
    return errorResponse(404, std::string("The ").append(what).append(" font is not installed."));
  }
  auto response = HttpServerResponse::with(200, std::move(*bytes), type);
  response.headers.add("Cache-Control", "max-age=86400");
  return response;
}

// "Bold.otf": a weight of the Inter faces (what follows "Inter-" in their file names).
bool isTextFontName(std::string_view name) {
  if (!name.ends_with(".otf") || name.size() == 4) return false;
  name.remove_suffix(4);
  return std::ranges::all_of(name, [](unsigned char c) { return std::isalpha(c) != 0; });
}

// A file name of the web folder: letters, digits, "_" and "-", then one of the page's extensions;
// nothing that could climb out of the folder.
bool isStaticFileName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  for (char c : name.substr(0, dot)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  const std::string_view extension = name.substr(dot + 1);
  for (std::string_view allowed : {"js", "css", "html", "png", "svg"}) {
    if (extension == allowed) return true;
  }
  return false;
}

// PNG and JPEG files by their first bytes; the phone decodes them in full before keeping them.
bool looksLikePngOrJpeg(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff");
}

// One key of the computer's keyboard: a named key or a single character.
bool isOneKey(std::string_view key) {
  if (key == "Backspace" || key == "Enter" || key == "Shift" || key == "Escape") return true;
  return !key.empty() && key.size() <= 64 && platform::graphemeCount(key) == 1;
}

// Under a tab's queue of events (WebServerLimits::maxQueuedEvents), with room for the status
// and the frame sent after them.
constexpr std::size_t kConsoleBacklogLines = 200;
constexpr std::size_t kConsoleBacklogBytes = 512 * 1024;
// How far back a repeated console line is looked for (the keyboard's notices for one key come in
// twos and threes), and the prefix of the line with the host field's whole text after each change.
constexpr std::size_t kConsoleFoldWindow = 3;
constexpr std::string_view kRunningText = "CURRENT TEXT: ";

}  // namespace

struct WebServer::State : std::enable_shared_from_this<WebServer::State> {
  WebPhone* phone = nullptr;  // set by start()
  platform::TaskPoster mainLoop;
  WebServerOptions options;
  std::unique_ptr<net::HttpServer> server;
  bool isServing = false;

  std::mutex
      mutex;  // guards the tabs and the last frame and status; the phone is the main thread's
  std::vector<std::shared_ptr<net::HttpEventStream>> tabs;
  std::string lastFrame;
  std::string lastStatus;
  std::optional<platform::Console::Sink> previousConsoleSink;  // while serving
  // The newest console lines, for a tab opened or reloaded later: at most kConsoleBacklogLines
  // of them and kConsoleBacklogBytes in all (the oldest go first). Each carries this run's name
  // and its number in the run, so that a tab that reconnects to the same server shows none twice.
  // Repeats are kept once, so that the keyboard's notices for each key do not push the other
  // lines out: the field's running text keeps only its newest line, and a line that repeats one
  // of the last few is moved to the end with its count ("repeats").
  struct BacklogLine {
    std::string line;
    std::uint64_t number = 0;
    std::int64_t time = 0;  // ms since the epoch
    std::uint64_t repeats = 1;
    // The panel's line naming why a generation failed, with the numbers of its request's first
    // and last lines, which the page folds under it ({0, 0}: no request's lines were seen).
    std::optional<std::pair<std::uint64_t, std::uint64_t>> cause;
    std::string message;  // as sent to a tab that opens
  };
  std::deque<BacklogLine> consoleBacklog;
  std::size_t consoleBacklogBytes = 0;
  std::uint64_t consoleNumber = 0;
  RequestLines requestLines;
  std::uint64_t answersSeen = 0;   // the status's answer count last seen
  std::uint64_t failuresTold = 0;  // the failed generations whose cause is in the console
  // The user chose light or dark (the panel's switch, or `serve --dark`): a tab that follows its
  // computer's setting no longer changes the phone's appearance.
  bool isAppearanceChosen = false;  // main thread
  const std::string run = std::to_string(std::chrono::system_clock::now().time_since_epoch() /
                                         std::chrono::microseconds(1));

  State(platform::RunLoop& loop, WebServerOptions o)
      : mainLoop(loop.poster()),
        options(std::move(o)),
        isAppearanceChosen(options.isAppearanceChosen) {}

  // Runs `work` on the main loop and answers with what `answer` makes of its result. When the
  // loop does not get to it in time, the server answers 503 instead; after stop(), nobody does.
  template <class Work, class Answer>
  void onMain(const HttpResponder& responder, Work work, Answer answer) {
    mainLoop.post([self = shared_from_this(), responder, work = std::move(work),
                   answer = std::move(answer)]() mutable {
      if (self->isServing) responder.send(answer(work()));
    });
  }

  // Runs a phone operation on the main loop and answers {"ok": true} or 409 with its error.
  template <class Work>
  void operate(const HttpResponder& responder, Work work) {
    onMain(responder, std::move(work), [](const platform::Result<void>& result) {
      if (!result) return errorResponse(409, result.error().description);
      return jsonResponse(200, {{"ok", true}});
    });
  }

  // `latest`, when given, keeps the message for tabs that open later; it is a whole picture or
  // state, so it replaces one of its kind that a slow tab has not been sent yet.
  void broadcast(const std::string& message, std::string State::*latest = nullptr,
                 std::string_view kind = {}) {
    std::lock_guard lock(mutex);
    std::erase_if(tabs, [](const auto& tab) { return !tab->isOpen(); });
    // A stalled tab has its oldest events dropped rather than grow without bound.
    for (auto& tab : tabs) {
      if (latest) {
        tab->replace(kind, message);
      } else {
        tab->send(message);
      }
    }
    if (latest) this->*latest = message;
  }

  static std::string consoleMessage(const std::string& run, const BacklogLine& entry) {
    json data = {
        {"line", entry.line}, {"run", run}, {"number", entry.number}, {"time", entry.time}};
    if (entry.repeats > 1) data["repeats"] = entry.repeats;
    if (entry.cause) {
      data["isCause"] = true;
      if (entry.cause->first > 0) {
        data["fold"] = {{"from", entry.cause->first}, {"to", entry.cause->second}};
      }
    }
    return sseMessage("console", data);
  }

  // `isCause`: the line names why the newest request failed.
  void broadcastConsole(const std::string& line, bool isCause = false) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::lock_guard lock(mutex);
    BacklogLine entry;
    entry.line = line;
    if (isCause) {
      entry.cause = {requestLines.openRequest().value_or(0), consoleNumber};
      requestLines.close();
    }
    entry.number = ++consoleNumber;
    if (!isCause) requestLines.note(line, entry.number);
    entry.time = now / std::chrono::milliseconds(1);
    auto message = consoleMessage(run, entry);
    std::erase_if(tabs, [](const auto& tab) { return !tab->isOpen(); });
    for (auto& tab : tabs) tab->send(message);
    const auto recent = consoleBacklog.size() > kConsoleFoldWindow
                            ? consoleBacklog.end() - kConsoleFoldWindow
                            : consoleBacklog.begin();
    const bool isRunningText = line.starts_with(kRunningText);
    const auto earlier = std::find_if(recent, consoleBacklog.end(), [&](const BacklogLine& kept) {
      return kept.line == line || (isRunningText && kept.line.starts_with(kRunningText));
    });
    if (earlier != consoleBacklog.end()) {
      if (earlier->line == line) entry.repeats = earlier->repeats + 1;
      consoleBacklogBytes -= earlier->message.size();
      consoleBacklog.erase(earlier);
      if (entry.repeats > 1) message = consoleMessage(run, entry);
    }
    entry.message = std::move(message);
    consoleBacklogBytes += entry.message.size();
    consoleBacklog.push_back(std::move(entry));
    while (consoleBacklog.size() > kConsoleBacklogLines ||
           (consoleBacklogBytes > kConsoleBacklogBytes && consoleBacklog.size() > 1)) {
      consoleBacklogBytes -= consoleBacklog.front().message.size();
      consoleBacklog.pop_front();
    }
  }

  // The status's object `key`, or an empty one (a phone that tells no back end).
  static json part(const json& status, const char* key) {
    const auto found = status.is_object() ? status.find(key) : status.end();
    return found != status.end() && found->is_object() ? *found : json::object();
  }

  // A failed generation is told once in the console, by a line of the panel's own kept with the
  // keyboard's lines, so that every tab, also one opened or reloaded later, shows it in its place.
  // An answer ends the request whose lines a later failure would claim.
  void noteStatus(const json& status) {
    const json failure = part(status, "failure");
    const auto answers = part(status, "answer").value("count", std::uint64_t{0});
    const auto failures = failure.value("count", std::uint64_t{0});
    {
      std::lock_guard lock(mutex);
      if (answers != answersSeen) requestLines.close();
      answersSeen = answers;
      const bool isNew = failures > failuresTold;
      failuresTold = failures;
      if (!isNew || !failure.value("isFailing", false)) return;
    }
    broadcastConsole("↳ " + failure.value("cause", std::string()), true);
  }

  // A JSON object of at most a few KiB; answers 400 itself otherwise.
  static std::optional<json> parseBody(const HttpServerRequest& request,
                                       const HttpResponder& responder) {
    auto body = platform::parseBoundedJson(request.body);
    if (!body || !body->is_object()) {
      responder.send(errorResponse(400, "The request body must be a JSON object."));
      return std::nullopt;
    }
    return body;
  }

  static std::optional<std::string> stringMember(const json& body, const char* key,
                                                 const HttpResponder& responder) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
      responder.send(errorResponse(400, std::string("\"") + key + "\" must be a string."));
      return std::nullopt;
    }
    return it->get<std::string>();
  }

  std::vector<net::HttpRoute> routes() {
    auto get = [](std::string path, auto handler) {
      return net::HttpRoute{.method = "GET", .path = std::move(path), .handler = handler};
    };
    // Posts of a small JSON object, with a limit and a message of their own; `handle` gets the
    // object.
    auto post = [](std::string path, auto handle) {
      return net::HttpRoute{
          .method = "POST",
          .path = std::move(path),
          .handler =
              [handle](HttpServerRequest& request, HttpResponder responder) {
                if (auto body = parseBody(request, responder)) handle(*body, responder);
              },
          .maxBodyBytes = kMaxEventBytes,
          .tooLargeMessage = "Taps, keys and settings are limited to 4 KiB of JSON."};
    };
    using PhoneCall = platform::Result<void> (WebPhone::*)(std::string_view);
    // A key of the computer's keyboard, handed to the phone operation `call`; with `actionCall`,
    // a view of the frame named by "action" instead of a key goes to that one.
    auto keyRoute = [this, &post](std::string path, PhoneCall call,
                                  PhoneCall actionCall = nullptr) {
      return post(std::move(path), [this, call, actionCall](const json& body,
                                                            const HttpResponder& responder) {
        if (actionCall && body.contains("action")) {
          auto action = stringMember(body, "action", responder);
          if (!action) return;
          return operate(responder,
                         [this, actionCall, a = *action] { return (phone->*actionCall)(a); });
        }
        auto key = stringMember(body, "key", responder);
        if (!key) return;
        if (!isOneKey(*key)) {
          return responder.send(errorResponse(
              400,
              "\"key\" must be one character, \"Backspace\", \"Enter\", \"Shift\" or \"Escape\"."));
        }
        operate(responder, [this, call, k = *key] { return (phone->*call)(k); });
      });
    };
    auto withLimit = [](net::HttpRoute route, std::size_t maxBodyBytes,
                        std::string tooLargeMessage) {
      route.maxBodyBytes = maxBodyBytes;
      route.tooLargeMessage = std::move(tooLargeMessage);
      return route;
    };
    return {
        get("/",
            [this](HttpServerRequest&, HttpResponder responder) {
              responder.send(serveFile(options.webRoot / "index.html"));
            }),
        get("/static/*",
            [this](HttpServerRequest& request, HttpResponder responder) {
              if (!isStaticFileName(request.wildcard))
                return responder.send(errorResponse(404, "Not found."));
              responder.send(serveFile(options.webRoot / request.wildcard));
            }),
        // Browsers ask for it whatever the page names; an SVG serves under the old name too.
        get("/favicon.ico",
            [this](HttpServerRequest&, HttpResponder responder) {
              responder.send(serveFile(options.webRoot / "favicon.svg"));
            }),
        get("/fonts/MaterialIcons-Regular.woff2",
            [this](HttpServerRequest&, HttpResponder responder) {
              responder.send(fontResponse(readFile(options.iconFont), "font/woff2", "icon"));
            }),
        get("/fonts/NotoColorEmoji.ttf",
            [this](HttpServerRequest&, HttpResponder responder) {
              responder.send(fontResponse(readFile(options.emojiFont), "font/ttf", "emoji"));
            }),
        get("/fonts/Inter-*",
            [this](HttpServerRequest& request, HttpResponder responder) {
              auto bytes = isTextFontName(request.wildcard)
                               ? readFile(options.textFonts / ("Inter-" + request.wildcard))
                               : std::nullopt;
              responder.send(fontResponse(std::move(bytes), "font/otf", "text"));
            }),
        get("/images/*",
            [this](HttpServerRequest& request, HttpResponder responder) {
              onMain(
                  responder, [this, name = request.wildcard] { return phone->image(name); },
                  [](std::optional<ImageData> image) {
                    if (!image) return errorResponse(404, "No such image.");
                    return HttpServerResponse::with(200, std::move(image->bytes),
                                                    image->contentType);
                  });
            }),
        get("/api/frame",
            [this](HttpServerRequest&, HttpResponder responder) {
              onMain(
                  responder, [this] { return phone->currentFrame(); },
                  [](const json& frame) { return jsonResponse(200, frame); });
            }),
        get("/events", [this](HttpServerRequest&, HttpResponder responder) { stream(responder); }),
        post("/api/tap",
             [this](const json& body, const HttpResponder& responder) {
               auto action = stringMember(body, "action", responder);
               if (!action) return;
               std::optional<int> offset;
               if (auto it = body.find("textOffset"); it != body.end()) {
                 if (!it->is_number_integer() || it->get<long long>() < 0 ||
                     it->get<long long>() > 1'000'000) {
                   return responder.send(
                       errorResponse(400, "\"textOffset\" must be a whole number of characters."));
                 }
                 offset = it->get<int>();
               }
               operate(responder, [this, a = *action, offset] { return phone->tap(a, offset); });
             }),
        keyRoute("/api/key", &WebPhone::pressKey),
        keyRoute("/api/key/down", &WebPhone::holdKey, &WebPhone::holdAction),
        keyRoute("/api/key/up", &WebPhone::releaseKey, &WebPhone::releaseAction),
        withLimit(post("/api/text",
                       [this](const json& body, const HttpResponder& responder) {
                         auto text = stringMember(body, "text", responder);
                         if (!text) return;
                         operate(responder, [this, t = *text] { return phone->insertText(t); });
                       }),
                  kMaxTextEventBytes,
                  "A text event is limited to 16 KiB; send longer text in pieces."),
        post("/api/focus",
             [this](const json& body, const HttpResponder& responder) {
               auto field = stringMember(body, "field", responder);
               if (!field) return;
               // Without "isFocused" the field takes the focus.
               bool isFocused = true;
               if (auto it = body.find("isFocused"); it != body.end()) {
                 if (!it->is_boolean())
                   return responder.send(
                       errorResponse(400, "\"isFocused\" must be true or false."));
                 isFocused = it->get<bool>();
               }
               operate(responder,
                       [this, f = *field, isFocused] { return phone->focusField(f, isFocused); });
             }),
        post("/api/appearance",
             [this](const json& body, const HttpResponder& responder) {
               // "automatic": the tab follows its computer's setting; without it, the user chose.
               auto dark = body.find("dark");
               if (dark == body.end() || !dark->is_boolean())
                 return responder.send(errorResponse(400, "\"dark\" must be true or false."));
               auto automatic = body.find("automatic");
               if (automatic != body.end() && !automatic->is_boolean())
                 return responder.send(errorResponse(400, "\"automatic\" must be true or false."));
               const bool isAutomatic = automatic != body.end() && automatic->get<bool>();
               operate(responder, [this, isDark = dark->get<bool>(), isAutomatic] {
                 if (isAutomatic && isAppearanceChosen) return platform::Result<void>{};
                 isAppearanceChosen = isAppearanceChosen || !isAutomatic;
                 phone->setDarkAppearance(isDark);
                 return platform::Result<void>{};
               });
             }),
        net::HttpRoute{
            .method = "POST",
            .path = "/api/photos",
            .handler =
                [this](HttpServerRequest& request, HttpResponder responder) {
                  if (!looksLikePngOrJpeg(request.body)) {
                    return responder.send(errorResponse(
                        415, "Only PNG and JPEG images can be added to the photo library."));
                  }
                  std::string name = request.queryValue("name").value_or("upload");
                  if (name.size() > 200) name.resize(200);
                  operate(responder, [this, name, bytes = std::move(request.body)]() mutable {
                    return phone->addPhoto(std::move(name), std::move(bytes));
                  });
                },
            .maxBodyBytes = kMaxUploadBytes,
            .tooLargeMessage = "Photos are limited to 20 MiB."},
    };
  }

  HttpServerResponse serveFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return errorResponse(404, "Not found.");
    auto response = HttpServerResponse::with(200, std::move(*bytes), contentTypeFor(path));
    response.headers.add("Cache-Control", "no-cache");
    response.headers.add("Content-Security-Policy", kContentSecurityPolicy);
    response.headers.add("X-Frame-Options", "DENY");
    response.headers.add("X-Content-Type-Options", "nosniff");
    return response;
  }

  // One browser tab's event stream: the current status and frame first, then whatever comes.
  void stream(const HttpResponder& responder) {
    auto tab = responder.openEventStream(net::EventStreamKind::reconnecting);
    if (!tab) return;
    // A tab that is gone cannot let go of a key it holds; tabs do not say which keys are theirs,
    // so any tab that goes lets go of them all.
    tab->setCloseObserver([weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self) return;
      self->mainLoop.post([self] {
        if (self->isServing) self->phone->releaseHeldKeys();
      });
    });
    std::lock_guard lock(mutex);
    for (const auto& kept : consoleBacklog) tab->send(kept.message);
    if (!lastStatus.empty()) tab->send(lastStatus);
    if (!lastFrame.empty()) tab->send(lastFrame);
    tabs.push_back(std::move(tab));
  }
};

WebServer::WebServer(platform::RunLoop& loop, WebServerOptions options, WebServerLimits limits)
    : state_(std::make_shared<State>(loop, std::move(options))) {
  auto& s = *state_;
  net::HttpServerOptions server;
  server.port = s.options.port;
  server.answerDeadline = limits.mainLoopWait;
  server.answerDeadlineStatus = 503;
  server.answerDeadlineMessage = kBusy;
  server.maxEventStreams = limits.maxTabs;
  server.maxEventStreamsPerClient = limits.maxTabs;  // every tab is on loopback
  server.maxQueuedEvents = limits.maxQueuedEvents;
  server.forbiddenMessage = "Only pages served by this phone on 127.0.0.1 may talk to it.";
  // The phone holds what its owner typed and sends completions with the owner's key: another user
  // of this computer may not reach it. The kernel says who owns the other end of a loopback
  // connection, so the owner's browser needs nothing more than the address.
  server.acceptsConnection = net::isOwnUsersConnection;
  server.refusedConnectionMessage =
      "This phone answers only the user who started it; this connection comes from another user "
      "of this computer.";
  server.errorResponse = [](int status, const std::string& message) {
    return errorResponse(status, status == 404 ? "Not found." : message);
  };
  s.server = std::make_unique<net::HttpServer>(std::move(server), s.routes());
}

WebServer::~WebServer() {
  stop();
}

platform::Result<void> WebServer::bind() {
  auto& s = *state_;
  if (!s.server->bind()) {
    return platform::fail("WebServer", 1,
                          "Port " + std::to_string(s.options.port) + " on 127.0.0.1 is not free.");
  }
  return {};
}

platform::Result<void> WebServer::start(WebPhone& phone) {
  if (auto bound = bind(); !bound) return bound;
  auto& s = *state_;
  if (s.isServing) return {};
  s.phone = &phone;
  std::weak_ptr<State> weak = state_;
  s.phone->setFrameObserver([weak](const json& frame) {
    if (auto state = weak.lock())
      state->broadcast(sseMessage("frame", frame), &State::lastFrame, "frame");
  });
  s.phone->setStatusObserver([weak](const json& status) {
    if (auto state = weak.lock()) {
      state->noteStatus(status);
      state->broadcast(sseMessage("status", status), &State::lastStatus, "status");
    }
  });
  {
    std::lock_guard lock(s.mutex);
    const json status = s.phone->status();
    s.answersSeen = State::part(status, "answer").value("count", std::uint64_t{0});
    s.failuresTold = State::part(status, "failure").value("count", std::uint64_t{0});
    s.lastStatus = sseMessage("status", status);
    s.lastFrame = sseMessage("frame", s.phone->currentFrame());
  }
  // Console lines go to every tab as well as wherever they went before.
  auto previous = std::make_shared<platform::Console::Sink>();
  *previous = platform::Console::shared().setSink([weak, previous](const std::string& line) {
    if (*previous) (*previous)(line);
    if (auto state = weak.lock()) state->broadcastConsole(line);
  });
  s.previousConsoleSink = *previous;
  if (auto started = s.server->start(); !started) return started;
  s.isServing = true;
  return {};
}

void WebServer::stop() {
  auto& s = *state_;
  if (!s.isServing) return;
  s.isServing = false;
  s.server->stop();
  s.phone->setFrameObserver({});
  s.phone->setStatusObserver({});
  platform::Console::shared().setSink(std::move(*s.previousConsoleSink));
  s.previousConsoleSink.reset();
}

int WebServer::port() const {
  return state_->server->port();
}

std::string WebServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

void WebServer::serveInMemory(std::string bytes, std::function<void(std::string)> onClosed) {
  state_->server->serveInMemory(std::move(bytes), std::move(onClosed));
}

std::filesystem::path defaultWebRoot() {
  if (const char* root = std::getenv("LUMENO_WEB_ROOT"); root && *root) return root;
  return platform::installedData("web").value_or(LUMENO_WEB_ROOT);
}

std::filesystem::path defaultIconFont() {
  return "/usr/share/fonts/woff/material-design-icons-iconfont/MaterialIcons-Regular.woff2";
}

std::filesystem::path defaultTextFonts() {
  return "/usr/share/fonts/opentype/inter";
}

std::filesystem::path defaultEmojiFont() {
  return "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
}

}  // namespace lumeno::sim
