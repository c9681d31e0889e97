#pragma once
// BackEndStore: what the containing app's "AI back end" page reads and changes, the back end that
// the keyboard's completions go to. The page knows it only through this port; the process's wiring
// hands in the real one (the embedded proxy's saved settings), tests may hand in their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::sim {

struct BackEndSetting {
  std::string shown;     // the URL or the model; the key masked; empty: none
  std::string variable;  // the environment variable that fixes it; empty: the user may change it

  bool isFixed() const { return !variable.empty(); }
  friend bool operator==(const BackEndSetting&, const BackEndSetting&) = default;
};

// The saved back end as the page may show it: the key never appears other than masked.
struct SavedBackEnd {
  bool isServer = false;  // false: the offline samples
  BackEndSetting url;
  BackEndSetting model;
  BackEndSetting key;        // fixed, and empty, when the environment names the URL and no key
  std::string savedModel;    // as saved; empty: none, `defaultModel` is used
  std::string defaultModel;  // what a server gets when no model is saved
  // The proxy that LUMENO_PROXY_URL names, when completions go there instead of the embedded one
  // (which is the only one that reads these settings); empty otherwise.
  std::string externalProxy;

  friend bool operator==(const SavedBackEnd&, const SavedBackEnd&) = default;
};

// Who answers the keyboard's completions at this moment, for the badge beside the phone.
struct AnsweringBackEnd {
  std::string description;
  bool isOffline = false;
  std::string place;  // the description without the model asked for: where answers come from
};

// The model that the last answer named (empty when it named none), and how many answers have come
// in (0: none yet), for a line beside the phone saying who actually answered.
struct LastAnswer {
  std::string model;
  std::uint64_t count = 0;
};

// Why the keyboard's last generation failed, while no answer has come in since: the HTTP status
// of the answer it got (0: none came) and what the server said, the key masked. `count` counts
// every failed generation, so that each is told once.
struct LastFailure {
  int status = 0;
  std::string message;
  std::uint64_t count = 0;
  bool isFailing = false;
  // The answer was the proxy's: it could not reach the AI server (`message`: the transport's
  // words).
  bool isUpstreamUnreachable = false;
};

class BackEndStore {
 public:
  virtual ~BackEndStore() = default;

  // What is saved now: another process may have changed it since the last call.
  virtual platform::Result<SavedBackEnd> load() = 0;
  // Saves a server: its URL, model (empty: the default) and, when given, its key. A URL saved
  // without a key drops the key saved with another URL. Refused input changes nothing.
  virtual platform::Result<void> saveServer(std::string_view url, std::string_view model,
                                            std::optional<std::string_view> key) = 0;
  // Saves only the model, for when the environment fixes the URL.
  virtual platform::Result<void> saveModel(std::string_view model) = 0;
  // Back to the offline samples: URL, model and key removed.
  virtual platform::Result<void> reset() = 0;
  // Sends one short line through the keyboard's completion proxy and calls `done` once, on any
  // thread, with the answer or what went wrong (the key never appears in it).
  virtual void test(std::function<void(platform::Result<std::string>)> done) = 0;
  virtual AnsweringBackEnd answering() const = 0;
  // Cheap enough to ask after every frame.
  virtual LastAnswer lastAnswer() const { return {}; }
  virtual LastFailure lastFailure() const { return {}; }
};

}  // namespace lumeno::sim
