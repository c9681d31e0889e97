#pragma once
// The back end the user saved in the containing app's "AI back end" page or with `lumeno backend`:
// the base URL and the model in the shared settings suite (keys "upstreamURL" and
// "upstreamModel"), the API key in the owner-only key file. No URL saved: the offline samples.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults_store.h"
#include "platform/error.h"
#include "proxy/upstream.h"
#include "proxy/upstream_key_file.h"

namespace lumeno::proxy {

inline constexpr std::string_view kUpstreamURLKey = "upstreamURL";
inline constexpr std::string_view kUpstreamModelKey = "upstreamModel";

class UpstreamSettings {
 public:
  // The shared suite and the key file of the data directory.
  static platform::Result<UpstreamSettings> open();
  UpstreamSettings(platform::DefaultsStore sharedSuite, UpstreamKeyFile keyFile)
      : store_(std::move(sharedSuite)), keyFile_(std::move(keyFile)) {}

  // What is saved now (another process may have changed it since the last call).
  platform::Result<StoredUpstream> load() const;

  // Saves an OpenAI-compatible server: `url` must pass upstreamBaseUrl; an empty `model` removes
  // the saved one (the default model is used); a `key` replaces the saved key. Without a key, the
  // saved key stays only while the URL stays the same: a key never goes to a server it was not
  // saved for. The saved URL as it is shown (a password masked) stands for the saved URL. Nothing
  // is changed when anything given is refused.
  platform::Result<void> save(std::string_view url, std::string_view model,
                              std::optional<std::string_view> key);
  // Saves only the model (empty: removes it), for when the environment fixes the URL.
  platform::Result<void> saveModel(std::string_view model);
  // Back to the offline samples: URL, model and key removed.
  platform::Result<void> reset();

 private:
  platform::DefaultsStore store_;
  UpstreamKeyFile keyFile_;
};

// The upstream for each request: the saved back end as it is at that moment, under the settings
// that `environment` fixes. Safe to call from several threads.
using UpstreamSource = std::function<platform::Result<std::optional<Upstream>>()>;
UpstreamSource savedUpstreamSource(UpstreamSettings settings, UpstreamEnvironment environment);

}  // namespace lumeno::proxy
