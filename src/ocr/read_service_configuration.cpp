/*
 * Reads the Read service's endpoint and key from the environment and builds the analyze URL from
 * the endpoint.
 */
#include "ocr/read_service_configuration.h"

#include <cstdlib>

namespace lumeno::ocr {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both count as absent.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string ReadServiceConfiguration::analyzeUrl() const {
  std::string_view base = endpoint;
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + std::string(kReadAnalyzePath);
}

std::optional<std::string> configuredReadEndpoint() {
  return environment("LUMENO_OCR_ENDPOINT");
}

ReadServiceConfiguration readServiceConfiguration(std::string endpoint) {
  ReadServiceConfiguration configuration{.endpoint = std::move(endpoint)};
  // Without a key, subscriptionKey stays as the struct initializes it.
  if (auto key = environment("LUMENO_OCR_KEY")) configuration.subscriptionKey = std::move(*key);
  return configuration;
}

}  // namespace lumeno::ocr
