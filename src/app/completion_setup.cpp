/*
 * Chooses where completions go: an external proxy named by LUMENO_PROXY_URL, or an embedded proxy
 * started here with a random access token. Either way the manager gets a proxy base; only the
 * embedded path fills environment and embeddedProxy.
 */
#include "app/completion_setup.h"

#include "net/http_client.h"
#include "platform/random.h"
#include "proxy/upstream_settings.h"

namespace lumeno::app {

platform::Result<CompletionSetup> setUpCompletion(completion::NetworkManager& manager,
                                                  const proxy::EnvironmentLookup& lookup) {
  CompletionSetup setup;
  // When this is set, the upstream environment and the saved settings are never read.
  if (auto configured = lookup("LUMENO_PROXY_URL")) {
    auto base = net::serverBase(*configured);
    if (!base) {
      return platform::fail("LUMENO_PROXY_URL", 0, "LUMENO_PROXY_URL: " + base.error().description);
    }
    manager.setProxyBase(*base);
    setup.backEndDescription = "proxy " + *base + std::string(completion::kProxyPath);
    return setup;
  }
  auto environment = proxy::upstreamEnvironment(lookup);
  if (!environment) {
    return platform::fail("upstream", 0, "the upstream URL: " + environment.error().description);
  }
  auto settings = proxy::UpstreamSettings::open();
  if (!settings) {
    return platform::fail("upstream", 0, "the saved back end: " + settings.error().description);
  }
  proxy::CompletionProxy::Options options;
  // Only this process's clients hold the token: another local user finding the port gets 401.
  const std::string token = platform::randomUuid() + platform::randomUuid();
  options.accessToken = token;
  setup.environment = *environment;
  options.upstreamSource =
      proxy::savedUpstreamSource(*std::move(settings), *std::move(environment));
  auto proxy = proxy::CompletionProxy::start(std::move(options));
  // The proxy's own error is passed on as it is, without the prefix the other failures get.
  if (!proxy) return std::unexpected(proxy.error());
  // The token header is attached to the proxy's base URL before the manager is pointed there.
  net::addServerHeader((*proxy)->baseUrl(), std::string(proxy::kProxyTokenHeader), token);
  manager.setProxyBase((*proxy)->baseUrl());
  setup.backEndDescription = (*proxy)->backEnd().description();
  // Moved last, because backEnd() above is still read through the proxy pointer.
  setup.embeddedProxy = std::move(*proxy);
  return setup;
}

}  // namespace lumeno::app
