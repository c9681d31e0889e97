#pragma once
// The OpenAI-compatible server that the completion proxy forwards to, when one is configured.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::services {

struct Upstream {
  std::string baseUrl;  // e.g. "https://api.openai.com/v1"; "/chat/completions" is appended
  std::string apiKey;   // sent as a Bearer token; none when empty
  std::string model = "gpt-4o";
};

// Reads a variable of the process environment; nothing when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> environmentVariable(std::string_view name);

// LUMENO_UPSTREAM_URL (or OPENAI_BASE_URL), LUMENO_UPSTREAM_KEY (or OPENAI_API_KEY) and
// LUMENO_UPSTREAM_MODEL. Nothing without a URL: a key alone never sends prompts anywhere. A URL
// that is not https (or plain http to a loopback host) is an error.
platform::Result<std::optional<Upstream>> upstreamFromEnvironment(
    const EnvironmentLookup& lookup = environmentVariable);

}  // namespace lumeno::services
