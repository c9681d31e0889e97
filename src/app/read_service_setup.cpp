/*
 * Chooses between the read service named in the environment and an embedded one started
 * in-process. It also turns that choice into a line for the user, stripping scheme, path and any
 * credentials from the address.
 */
#include "app/read_service_setup.h"

#include <string_view>
#include <utility>

namespace lumeno::app {

platform::Result<ReadServiceSetup> setUpReadService() {
  ReadServiceSetup setup{
      .configuration = ocr::readServiceConfiguration(ocr::configuredReadEndpoint().value_or("")),
      .embedded = nullptr,
  };
  // An endpoint already present means the configuration names a service, so nothing is started and
  // embedded stays null.
  if (!setup.configuration.endpoint.empty()) return setup;
  reader::OcrReadServiceOptions options;
  options.subscriptionKey = setup.configuration.subscriptionKey;
  // The embedded service gets the same subscription key that the client will send to it.
  setup.embedded = std::make_unique<reader::OcrReadService>(std::move(options));
  if (auto started = setup.embedded->start(); !started) {
    return platform::fail("OCR", 0,
                          "the embedded OCR service cannot start: " + started.error().description);
  }
  // The endpoint is filled in only after start succeeds, because until then there is no address to
  // report.
  setup.configuration.endpoint = setup.embedded->endpoint();
  return setup;
}

std::string ReadServiceSetup::description() const {
  if (embedded) return "embedded read service (Tesseract)";
  std::string_view host = configuration.endpoint;
  if (const auto scheme = host.find("://"); scheme != std::string_view::npos)
    host.remove_prefix(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  // Credentials written into the address are nobody else's business.
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return "read service at " + std::string(host);
}

}  // namespace lumeno::app
