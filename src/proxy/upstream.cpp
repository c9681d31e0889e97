/*
 * Finds the OpenAI-compatible server to forward to from environment variables and a saved back
 * end. upstreamEnvironment reads each setting once, trying the LUMENO_ variable before its
 * fallback. It also checks the URL with upstreamBaseUrl. chooseUpstream then merges that result
 * with a StoredUpstream, one setting at a time. upstreamFromEnvironment chains the two with
 * nothing saved.
 */
#include "proxy/upstream.h"

#include <cstdlib>

#include "net/http_client.h"
#include "platform/secrets.h"

namespace lumeno::proxy {

std::optional<std::string> environmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // An exported but empty variable counts as unset, so the fallback name is tried next.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

platform::Result<std::string> upstreamBaseUrl(std::string_view text) {
  std::string url(text);
  while (url.ends_with('/')) url.pop_back();
  if (url.empty()) return platform::fail("upstream", 1, "no URL was given");
  if (auto allowed = net::checkUrlAllowed(url); !allowed) {
    return std::unexpected(allowed.error());
  }
  return url;
}

platform::Result<UpstreamEnvironment> upstreamEnvironment(const EnvironmentLookup& lookup) {
  auto first = [&](std::string_view preferred,
                   std::string_view fallback) -> std::optional<EnvironmentSetting> {
    for (auto name : {preferred, fallback}) {
      // The model has no fallback variable, so its empty second name is skipped rather than looked
      // up.
      if (name.empty()) continue;
      if (auto value = lookup(name))
        return EnvironmentSetting{*std::move(value), std::string(name)};
    }
    return std::nullopt;
  };
  UpstreamEnvironment environment{.url = first("LUMENO_UPSTREAM_URL", "OPENAI_BASE_URL"),
                                  .key = first("LUMENO_UPSTREAM_KEY", "OPENAI_API_KEY"),
                                  .model = first("LUMENO_UPSTREAM_MODEL", "")};
  if (environment.url) {
    auto url = upstreamBaseUrl(environment.url->value);
    if (!url) return std::unexpected(url.error());
    environment.url->value = *std::move(url);
  }
  // The key is passed to platform::addSecret as soon as it is read, as load does with a saved key.
  if (environment.key) platform::addSecret(environment.key->value);
  return environment;
}

platform::Result<std::optional<Upstream>> chooseUpstream(const UpstreamEnvironment& environment,
                                                         const StoredUpstream& stored) {
  Upstream upstream;
  // The saved key is only taken inside the saved-URL branch, so an environment URL with no
  // environment key gets an empty key.
  if (environment.url) {
    upstream.baseUrl = environment.url->value;
  } else if (stored.url) {
    auto url = upstreamBaseUrl(*stored.url);
    // The saved URL's error keeps its domain and code, and its description is prefixed to say the
    // URL came from the saved back end.
    if (!url) {
      return platform::fail(url.error().domain, url.error().code,
                            "the saved back end URL: " + url.error().description);
    }
    upstream.baseUrl = *std::move(url);
    upstream.apiKey = stored.key.value_or("");
  } else {
    return std::nullopt;
  }
  // An environment key wins even over a key saved for the saved URL.
  if (environment.key) upstream.apiKey = environment.key->value;
  // With neither model, the member default kDefaultUpstreamModel stays.
  if (environment.model) {
    upstream.model = environment.model->value;
  } else if (stored.model) {
    upstream.model = *stored.model;
  }
  return upstream;
}

platform::Result<std::optional<Upstream>> upstreamFromEnvironment(const EnvironmentLookup& lookup) {
  auto environment = upstreamEnvironment(lookup);
  if (!environment) return std::unexpected(environment.error());
  // With nothing saved, this yields no upstream unless the environment gives a URL.
  return chooseUpstream(*environment, {});
}

}  // namespace lumeno::proxy
