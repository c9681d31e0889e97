/*
 * Connects the proxy's stored upstream settings to the simulated phone's back-end page. load()
 * summarizes what is stored, read against the environment. Every save goes through changed(),
 * which clears the completion client's failing state and records the new stored value.
 * lastLoaded_, shared by load() and changed(), lets load() treat a change made by another process
 * as a change of back end as well. test() and lastFailure() use the current key so that the page
 * never shows it.
 */
#include "app/saved_back_end_store.h"

#include <utility>

#include "platform/secrets.h"
#include "proxy/back_end_check.h"
#include "proxy/upstream_summary.h"

namespace lumeno::app {

namespace {

// Moves both strings out of the summary field into the form the phone's page uses.
sim::BackEndSetting setting(proxy::UpstreamSummaryField field) {
  return {.shown = std::move(field.shown), .variable = std::move(field.variable)};
}

}  // namespace

SavedBackEndStore::SavedBackEndStore(proxy::UpstreamSettings settings,
                                     SavedBackEndStoreOptions options)
    : settings_(std::move(settings)), options_(std::move(options)) {}

platform::Result<SavedBackEndStore> SavedBackEndStore::forCompletion(
    const CompletionSetup& completion, completion::NetworkManager& manager) {
  auto settings = proxy::UpstreamSettings::open();
  if (!settings) return std::unexpected(settings.error());
  // externalProxy is empty when an embedded proxy exists; otherwise it is the manager's base, read
  // once here, while proxyBase reads it again on every call.
  return SavedBackEndStore(
      *std::move(settings),
      {.environment = completion.environment,
       .externalProxy = completion.embeddedProxy ? std::string() : manager.proxyBase(),
       .proxyBase = [&manager] { return manager.proxyBase(); },
       .embeddedProxy = completion.embeddedProxy.get(),
       .backEndDescription = completion.backEndDescription,
       .client = nullptr,
       .completions = &manager});
}

platform::Result<sim::SavedBackEnd> SavedBackEndStore::load() {
  auto stored = settings_.load();
  if (!stored) return std::unexpected(stored.error());
  // The first load only records. A later load that differs from the last one means the back end
  // changed elsewhere, so the old failures are forgotten.
  if (lastLoaded_ && *lastLoaded_ != *stored && options_.completions) {
    options_.completions->forgetFailing();
  }
  lastLoaded_ = *stored;
  // savedModel falls back to "" when nothing was stored.
  auto summary = proxy::summarizeUpstream(options_.environment, *stored);
  return sim::SavedBackEnd{
      .isServer = summary.isServer,
      .url = setting(std::move(summary.url)),
      .model = setting(std::move(summary.model)),
      .key = setting(std::move(summary.key)),
      .savedModel = stored->model.value_or(""),
      .defaultModel = std::string(proxy::kDefaultUpstreamModel),
      .externalProxy = options_.externalProxy,
  };
}

platform::Result<void> SavedBackEndStore::saveServer(std::string_view url, std::string_view model,
                                                     std::optional<std::string_view> key) {
  // All three saves share changed(), so each one clears the failing state the same way.
  return changed(settings_.save(url, model, key));
}

platform::Result<void> SavedBackEndStore::saveModel(std::string_view model) {
  return changed(settings_.saveModel(model));
}

platform::Result<void> SavedBackEndStore::reset() {
  return changed(settings_.reset());
}

platform::Result<void> SavedBackEndStore::changed(platform::Result<void> saved) {
  // The badge's warning and the cause beside the phone were about the back end before.
  if (!saved) return saved;
  if (options_.completions) options_.completions->forgetFailing();
  // The next load() is not a change of its own.
  if (auto stored = settings_.load()) lastLoaded_ = *std::move(stored);
  return saved;
}

std::string SavedBackEndStore::currentKey() const {
  // A failed load or a result with no chosen upstream gives "", and masking has nothing to hide.
  if (auto stored = settings_.load()) {
    if (auto upstream = proxy::chooseUpstream(options_.environment, *stored);
        upstream && *upstream) {
      return (*upstream)->apiKey;
    }
  }
  return {};
}

void SavedBackEndStore::test(std::function<void(platform::Result<std::string>)> done) {
  // A server that quotes the key it refuses must not show it on the page.
  std::string keyToHide = currentKey();
  // A null client option falls back to the shared client, and a missing proxyBase to an empty
  // base.
  auto* client = options_.client ? options_.client : &net::HttpClient::shared();
  const std::string base = options_.proxyBase ? options_.proxyBase() : std::string();
  proxy::checkBackEnd(*client, base, std::move(keyToHide), std::move(done));
}

sim::AnsweringBackEnd SavedBackEndStore::answering() const {
  // With no embedded proxy, the configured description serves as both the name and the place, and
  // the back end is never shown as offline.
  if (!options_.embeddedProxy) {
    return {.description = options_.backEndDescription,
            .isOffline = false,
            .place = options_.backEndDescription};
  }
  const auto backEnd = options_.embeddedProxy->backEnd();
  return {.description = backEnd.description(),
          .isOffline = backEnd.isOffline,
          .place = backEnd.place()};
}

sim::LastAnswer SavedBackEndStore::lastAnswer() const {
  // With no completion client there is nothing to report, so a default answer is returned.
  if (!options_.completions) return {};
  auto answer = options_.completions->lastAnswer();
  return {.model = std::move(answer.model), .count = answer.answerCount};
}

sim::LastFailure SavedBackEndStore::lastFailure() const {
  if (!options_.completions) return {};
  auto failure = options_.completions->lastFailure();
  // A count of zero means no failure, whatever message is still held.
  if (failure.failureCount == 0) return {};
  // A server that quotes the key it refuses must not show it beside the phone.
  std::string message = failure.message;
  // The key is masked in the server's message before it reaches the phone.
  message = platform::maskSecret(std::move(message), currentKey());
  return {.status = failure.status,
          .message = std::move(message),
          .count = failure.failureCount,
          .isFailing = failure.isFailing,
          .isUpstreamUnreachable = failure.isUpstreamUnreachable};
}

}  // namespace lumeno::app
