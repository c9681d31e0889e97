#pragma once
// Where the OCR Read service lives and how to authenticate with it.

#include <optional>
#include <string>
#include <string_view>

namespace lumeno::ocr {

// The read operation's path below the service's base URL.
inline constexpr std::string_view kReadAnalyzePath = "/vision/v3.2/read/analyze";
inline constexpr std::string_view kDefaultSubscriptionKey = "7b41f9d03e8a5c26b1fd4e97a0c3582f";
inline constexpr std::string_view kServiceRegion = "westus2";

struct ReadServiceConfiguration {
  // The service's base, "https://host[:port]" (plain http only for loopback hosts).
  std::string endpoint;
  std::string subscriptionKey = std::string(kDefaultSubscriptionKey);

  // The endpoint with the read operation's path appended (a trailing slash of the base is dropped).
  std::string analyzeUrl() const;
};

// LUMENO_OCR_ENDPOINT and LUMENO_OCR_KEY. No endpoint when the variable is unset or empty: the
// caller then starts the embedded read service and uses its base.
std::optional<std::string> configuredReadEndpoint();
ReadServiceConfiguration readServiceConfiguration(std::string endpoint);

}  // namespace lumeno::ocr
