#pragma once
// The OpenAI-compatible server that the completion proxy forwards to, when one is configured:
// by the environment, or by the back end saved in the containing app (or `lumeno backend set`).
// Each setting the environment gives wins over the saved one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::proxy {

inline constexpr std::string_view kDefaultUpstreamModel = "gpt-4o";

struct Upstream {
  std::string baseUrl;  // e.g. "https://api.openai.com/v1"; "/chat/completions" is appended
  std::string apiKey;   // sent as a Bearer token; none when empty
  std::string model = std::string(kDefaultUpstreamModel);
};

// Reads a variable of the process environment; nothing when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> environmentVariable(std::string_view name);

// A base URL as the proxy uses it: trailing "/" dropped. Fails, saying why, unless it is https
// (or plain http to a loopback host), as the HTTP client demands.
platform::Result<std::string> upstreamBaseUrl(std::string_view text);

// One setting that a variable of the environment fixes.
struct EnvironmentSetting {
  std::string value;
  std::string variable;  // e.g. "LUMENO_UPSTREAM_URL"
};

// What the environment says about the upstream, read once: LUMENO_UPSTREAM_URL (or
// OPENAI_BASE_URL), LUMENO_UPSTREAM_KEY (or OPENAI_API_KEY) and LUMENO_UPSTREAM_MODEL.
struct UpstreamEnvironment {
  std::optional<EnvironmentSetting> url{};  // already checked with upstreamBaseUrl
  std::optional<EnvironmentSetting> key{};
  std::optional<EnvironmentSetting> model{};
};
// Fails when the URL given is not allowed.
platform::Result<UpstreamEnvironment> upstreamEnvironment(
    const EnvironmentLookup& lookup = environmentVariable);

// The back end saved by the user; every part may be missing.
struct StoredUpstream {
  std::optional<std::string> url{};
  std::optional<std::string> model{};
  std::optional<std::string> key{};
  friend bool operator==(const StoredUpstream&, const StoredUpstream&) = default;
};

// The upstream to forward to: each setting from the environment when it gives one, otherwise the
// saved one. A saved key goes only to the saved URL, never to one the environment names. Nothing
// without a URL: a key alone never sends prompts anywhere. Fails when the saved URL is not
// allowed (it was written behind the settings' back).
platform::Result<std::optional<Upstream>> chooseUpstream(const UpstreamEnvironment& environment,
                                                         const StoredUpstream& stored);

// chooseUpstream with nothing saved.
platform::Result<std::optional<Upstream>> upstreamFromEnvironment(
    const EnvironmentLookup& lookup = environmentVariable);

}  // namespace lumeno::proxy
