// lumeno backend show | set URL [--model M] [--key-stdin] | test | reset: the AI back end, in the
// store that the containing app's "AI back end" page uses. The key is read from standard input,
// never from the command line (which other users can see), and never printed: only masked.

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "app/completion_setup.h"
#include "cli/command.h"
#include "completion/network_manager.h"
#include "platform/run_loop.h"
#include "proxy/back_end_check.h"
#include "proxy/upstream_settings.h"
#include "proxy/upstream_summary.h"

namespace lumeno::cli {

namespace {

struct BackEnd {
  proxy::UpstreamEnvironment environment;
  proxy::UpstreamSettings settings;
};

// Both parts are opened before any action runs, so even show fails if either cannot be read. Each
// failure names the part that failed.
BackEnd openBackEnd() {
  auto environment = proxy::upstreamEnvironment();
  if (!environment) throw CommandError("the upstream URL: " + environment.error().description);
  auto settings = proxy::UpstreamSettings::open();
  if (!settings) throw CommandError("the saved back end: " + settings.error().description);
  return {*std::move(environment), *std::move(settings)};
}

proxy::StoredUpstream load(const BackEnd& backEnd) {
  auto stored = backEnd.settings.load();
  if (!stored) throw CommandError("the saved back end: " + stored.error().description);
  return *std::move(stored);
}

// `text` ended by one full stop.
std::string sentence(std::string text) {
  // Example: "not saved: bad URL" becomes "not saved: bad URL."; text that already ends in a full
  // stop is left as it is.
  if (!text.ends_with('.')) text += '.';
  return text;
}

std::string fixedBy(const proxy::UpstreamSummaryField& field) {
  // An empty variable name means the saved value is the one shown; otherwise the note names the
  // variable that supplied it.
  if (field.variable.empty()) return "";
  return " (set by " + field.variable + ", which wins over the saved setting)";
}

// Notes on stderr which of the settings just changed the environment overrides.
void noteEnvironment(const proxy::UpstreamEnvironment& environment) {
  // Writes one line for each override that is present and nothing for the others.
  for (const auto& setting : {environment.url, environment.model, environment.key}) {
    if (setting) {
      std::cerr << "note: " << setting->variable
                << " is set; it wins over the saved setting while it is set.\n";
    }
  }
}

int show(const BackEnd& backEnd) {
  const auto summary = proxy::summarizeUpstream(backEnd.environment, load(backEnd));
  // The variable's value is not used here; whether it is set alone decides whether the note about
  // the external proxy is printed.
  if (auto proxy = proxy::environmentVariable("LUMENO_PROXY_URL")) {
    std::cout << "Completions go to the proxy that LUMENO_PROXY_URL names; the settings below "
                 "apply to the embedded proxy only.\n";
  }
  if (!summary.isServer) {
    std::cout << "AI back end: Offline samples (model \"lumeno-offline\")\n";
    return 0;
  }
  std::cout << "AI back end: OpenAI-compatible server\n"
            << "  URL:   " << summary.url.shown << fixedBy(summary.url) << "\n"
            << "  model: " << summary.model.shown << fixedBy(summary.model) << "\n"
            << "  key:   " << (summary.key.shown.empty() ? "none" : summary.key.shown)
            << fixedBy(summary.key) << "\n";
  return 0;
}

// Reads one line; on a terminal it asks for it and does not echo what is typed.
std::string readKeyFromStdin() {
  const bool isTerminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  // Echo is turned off only when input is a terminal whose attributes could be read. The prompt
  // goes to stderr, which keeps stdout for results.
  if (isTerminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << "API key: " << std::flush;
  }
  std::string key;
  // Reading stops at a newline, at end of input, or at kMaxUpstreamKeyBytes + 1 bytes, one past
  // the limit. An over-long key therefore stays over-long and is never cut down to an acceptable
  // length.
  for (char c; key.size() <= proxy::kMaxUpstreamKeyBytes && std::cin.get(c) && c != '\n';) {
    key += c;
  }
  if (isTerminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // This newline stands in for the Enter key, which was typed without echo.
    std::cerr << "\n";
  }
  // Drops the carriage return of a CRLF line ending.
  if (key.ends_with('\r')) key.pop_back();
  if (key.empty()) throw CommandError("no key on standard input.");
  return key;
}

int set(BackEnd& backEnd, const std::vector<std::string>& words, std::optional<std::string> model,
        bool readsKey) {
  if (words.size() != 2) throw UsageError("set takes the server's base URL.");
  // The key is read before the store is loaded, so the key prompt appears first. Without
  // --key-stdin, save is given no key.
  const std::optional<std::string> key =
      readsKey ? std::optional(readKeyFromStdin()) : std::nullopt;
  const auto stored = load(backEnd);
  // Without --model the saved model stays.
  const std::string newModel = model.value_or(stored.model.value_or(""));
  if (auto saved = backEnd.settings.save(words[1], newModel, key); !saved) {
    throw CommandError(sentence("not saved: " + saved.error().description));
  }
  // The summary is built with an empty environment, so the line shows what was saved rather than
  // what overrides it; noteEnvironment reports the overrides.
  const auto summary = proxy::summarizeUpstream({}, load(backEnd));
  std::cout << "Saved: " << summary.url.shown << ", model " << summary.model.shown << ", key "
            << (summary.key.shown.empty() ? "none" : summary.key.shown) << "\n";
  noteEnvironment(backEnd.environment);
  return 0;
}

int reset(BackEnd& backEnd) {
  if (auto reset = backEnd.settings.reset(); !reset) {
    throw CommandError(sentence("not reset: " + reset.error().description));
  }
  std::cout << "AI back end: Offline samples (saved URL, model and key removed)\n";
  noteEnvironment(backEnd.environment);
  return 0;
}

// The longest the check may take: its own time-out and a little more.
constexpr auto kLongestCheck = proxy::kBackEndCheckTimeout + std::chrono::seconds(5);

int test(const BackEnd& backEnd) {
  auto upstream = proxy::chooseUpstream(backEnd.environment, load(backEnd));
  // The key is empty when chooseUpstream reports an error or chooses no upstream.
  const std::string key = upstream && *upstream ? (*upstream)->apiKey : "";
  platform::RunLoop loop;
  auto& manager = completion::NetworkManager::shared();
  // Completion is set up on the shared manager before the check, because the check is sent to the
  // manager's proxyBase.
  auto setup = app::setUpCompletion(manager);
  if (!setup) throw CommandError(setup.error().description);
  std::cerr << "asking " << setup->backEndDescription << "\n";
  std::optional<platform::Result<std::string>> outcome;
  // The callback does not write outcome itself. It posts the result to this run loop, so outcome
  // is written only where runUntil polls it.
  proxy::checkBackEnd(net::HttpClient::shared(), manager.proxyBase(), key,
                      [&, poster = loop.poster()](platform::Result<std::string> result) {
                        poster.post([&, result = std::move(result)] { outcome = result; });
                      });
  // Waits up to the check's own time-out plus five seconds, so that the check's own time-out error
  // can arrive first.
  if (!loop.runUntil([&] { return outcome.has_value(); }, kLongestCheck)) {
    throw CommandError("no answer from the back end in time.");
  }
  if (!*outcome) throw CommandError(outcome->error().description);
  std::cout << outcome->value() << "\n";
  return 0;
}

}  // namespace

int runBackendCommand(Arguments& args) {
  // A `--key` option is refused before anything else is parsed, so a key given on the command line
  // is never used.
  if (args.takeValue("--key")) {
    throw UsageError(
        "give the key on standard input with --key-stdin: a command line can be "
        "read by other users.");
  }
  const auto model = args.takeValue("--model");
  const bool readsKey = args.takeFlag("--key-stdin");
  const auto words = args.positional();
  if (words.empty()) throw UsageError("say show, set, test or reset.");
  const std::string& action = words[0];
  if (action != "set" && (model || readsKey)) {
    throw UsageError("--model and --key-stdin go with set.");
  }
  if (action != "set" && words.size() != 1) throw UsageError(action + " takes no arguments.");
  // The store is opened only after the words have been checked, so a usage error never reads the
  // environment or the store.
  BackEnd backEnd = openBackEnd();
  if (action == "show") return show(backEnd);
  if (action == "set") return set(backEnd, words, model, readsKey);
  if (action == "test") return test(backEnd);
  if (action == "reset") return reset(backEnd);
  throw UsageError("unknown action \"" + action + "\"; say show, set, test or reset.");
}

}  // namespace lumeno::cli
