/*
 * Builds the summary of the back end in use: an environment variable that is set overrides the
 * saved value of its field, and a key is only ever shown masked.
 */
#include "proxy/upstream_summary.h"

#include "net/http_client.h"
#include "platform/secrets.h"

namespace lumeno::proxy {

UpstreamSummary summarizeUpstream(const UpstreamEnvironment& environment,
                                  const StoredUpstream& stored) {
  UpstreamSummary summary;
  // An environment URL wins over the saved one. The key field then names the URL's variable and
  // shows nothing unless an environment key is set below.
  if (environment.url) {
    summary.url = {net::redactedUrl(environment.url->value), environment.url->variable};
    // A saved key never goes to a URL from the environment: the key is the environment's too.
    summary.key.variable = environment.url->variable;
  } else if (stored.url) {
    summary.url.shown = net::redactedUrl(*stored.url);
    if (stored.key) summary.key.shown = platform::kMaskedSecret;
  }
  // This is decided before the key is looked at, so a key with no URL still means the offline
  // samples.
  summary.isServer = !summary.url.shown.empty();
  if (environment.key) {
    summary.key = {std::string(platform::kMaskedSecret), environment.key->variable};
  }
  if (environment.model) {
    summary.model = {environment.model->value, environment.model->variable};
  } else {
    // With no saved model, the default model is shown.
    summary.model.shown = stored.model.value_or(std::string(kDefaultUpstreamModel));
  }
  return summary;
}

}  // namespace lumeno::proxy
