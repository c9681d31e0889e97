/*
 * Builds the upstream configuration from environment variables through an injectable lookup,
 * refusing a URL that platform::checkUrlAllowed rejects.
 */
#include "services/upstream.h"

#include <cstdlib>

#include "platform/http_client.h"

namespace lumeno::services {

std::optional<std::string> environmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // An empty value counts as unset, so a blank variable falls through to the fallback name.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

platform::Result<std::optional<Upstream>> upstreamFromEnvironment(const EnvironmentLookup& lookup) {
  auto first = [&](std::string_view preferred, std::string_view fallback) {
    auto value = lookup(preferred);
    return value ? value : lookup(fallback);
  };
  auto url = first("LUMENO_UPSTREAM_URL", "OPENAI_BASE_URL");
  if (!url) return std::nullopt;
  while (url->ends_with('/')) url->pop_back();
  // Trailing slashes were stripped just above, so a base ending in "/v1/" is stored ending in
  // "/v1". The check runs on the full URL that requests use.
  if (auto allowed = platform::checkUrlAllowed(*url + "/chat/completions"); !allowed) {
    return std::unexpected(allowed.error());
  }
  Upstream upstream;
  upstream.baseUrl = *url;
  upstream.apiKey = first("LUMENO_UPSTREAM_KEY", "OPENAI_API_KEY").value_or("");
  // Without LUMENO_UPSTREAM_MODEL the struct's default model stays; there is no fallback name for
  // it.
  if (auto model = lookup("LUMENO_UPSTREAM_MODEL")) upstream.model = *model;
  return upstream;
}

}  // namespace lumeno::services
