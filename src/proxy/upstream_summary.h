#pragma once
// What the "AI back end" page and `lumeno backend show` say about the back end in use: each
// setting as it may be shown (the key only masked) and the environment variable that fixes it.

#include <string>

#include "proxy/upstream.h"

namespace lumeno::proxy {

struct UpstreamSummaryField {
  std::string shown;  // the URL (a password in it masked) or the model; the key masked; empty: none
  std::string variable;  // the environment variable that fixes it; empty: the user may change it
};

struct UpstreamSummary {
  bool isServer = false;  // false: the offline samples
  UpstreamSummaryField url;
  UpstreamSummaryField model;
  UpstreamSummaryField key;  // fixed, and empty, when the environment names the URL and no key
};

UpstreamSummary summarizeUpstream(const UpstreamEnvironment& environment,
                                  const StoredUpstream& stored);

}  // namespace lumeno::proxy
