#pragma once
// Points a completion client at its proxy: the server named by LUMENO_PROXY_URL, or else a
// freshly started embedded proxy (offline, or forwarding to the configured upstream). The
// embedded proxy reads the saved back end again for every request, so a change saved meanwhile
// (the containing app's page, `lumeno backend set`) needs no restart. Whoever
// starts the process calls this once and keeps the result alive while completions may run.

#include <memory>
#include <string>

#include "completion/network_manager.h"
#include "platform/error.h"
#include "proxy/completion_proxy.h"
#include "proxy/upstream.h"

namespace lumeno::app {

struct CompletionSetup {
  std::unique_ptr<proxy::CompletionProxy>
      embeddedProxy;               // null when LUMENO_PROXY_URL names the server
  std::string backEndDescription;  // at the start, e.g. for a badge: who answers the prompts
  // What the environment fixes of the embedded proxy's upstream (nothing with LUMENO_PROXY_URL).
  proxy::UpstreamEnvironment environment;
};

// Fails with a sentence naming the problem: an invalid LUMENO_PROXY_URL or upstream URL in the
// environment, a settings suite that cannot be opened, or an embedded proxy that cannot listen. A
// saved URL that is refused is no failure here: the proxy answers 502 with the reason.
platform::Result<CompletionSetup> setUpCompletion(
    completion::NetworkManager& manager,
    const proxy::EnvironmentLookup& lookup = proxy::environmentVariable);

}  // namespace lumeno::app
