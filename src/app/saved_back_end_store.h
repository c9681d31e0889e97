#pragma once
// SavedBackEndStore: the phone's "AI back end" page on the embedded completion proxy's saved
// settings (the shared suite and the key file), its "Test" through the keyboard's proxy, and who
// answers completions for the badge.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/completion_setup.h"
#include "completion/network_manager.h"
#include "net/http_client.h"
#include "proxy/completion_proxy.h"
#include "proxy/upstream.h"
#include "proxy/upstream_settings.h"
#include "sim/back_end_store.h"

namespace lumeno::app {

struct SavedBackEndStoreOptions {
  proxy::UpstreamEnvironment environment{};  // what the environment fixes
  // The proxy that LUMENO_PROXY_URL names, when completions go there instead of the embedded one.
  std::string externalProxy{};
  // Where "Test" sends its line: the base of the proxy that the keyboard's completions use.
  std::function<std::string()> proxyBase{};
  // Who answers completions: the embedded proxy, or else `backEndDescription` (an external proxy).
  const proxy::CompletionProxy* embeddedProxy = nullptr;
  std::string backEndDescription{};
  net::HttpClient* client = nullptr;  // the shared client when null
  // The completion client whose answers name the model that wrote them, and whose failing ends
  // when another back end is saved; none: no answer is told.
  completion::NetworkManager* completions = nullptr;
};

class SavedBackEndStore final : public sim::BackEndStore {
 public:
  SavedBackEndStore(proxy::UpstreamSettings settings, SavedBackEndStoreOptions options);
  // The store of a process whose completions were set up by setUpCompletion for `manager`; both
  // must outlive the store.
  static platform::Result<SavedBackEndStore> forCompletion(const CompletionSetup& completion,
                                                           completion::NetworkManager& manager);

  platform::Result<sim::SavedBackEnd> load() override;
  platform::Result<void> saveServer(std::string_view url, std::string_view model,
                                    std::optional<std::string_view> key) override;
  platform::Result<void> saveModel(std::string_view model) override;
  platform::Result<void> reset() override;
  void test(std::function<void(platform::Result<std::string>)> done) override;
  sim::AnsweringBackEnd answering() const override;
  sim::LastAnswer lastAnswer() const override;
  sim::LastFailure lastFailure() const override;

 private:
  // The key completions are sent with now; empty when none.
  std::string currentKey() const;
  // `saved`, after a saved change of back end has ended the last one's failing state.
  platform::Result<void> changed(platform::Result<void> saved);

  proxy::UpstreamSettings settings_;
  SavedBackEndStoreOptions options_;
  // What load() read last: a change from it by another process (`lumeno backend set`) is a
  // change of back end, as a save here is.
  std::optional<proxy::StoredUpstream> lastLoaded_;
};

}  // namespace lumeno::app
