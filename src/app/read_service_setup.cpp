#include "app/read_service_setup.h"

#include <utility>

namespace lumeno::app {

platform::Result<ReadServiceSetup> setUpReadService() {
  ReadServiceSetup setup{
      .configuration = ocr::readServiceConfiguration(ocr::configuredReadEndpoint().value_or("")),
      .embedded = nullptr,
  };
  if (!setup.configuration.endpoint.empty()) return setup;
  reader::OcrReadServiceOptions options;
  options.subscriptionKey = setup.configuration.subscriptionKey;
  setup.embedded = std::make_unique<reader::OcrReadService>(std::move(options));
  if (auto started = setup.embedded->start(); !started) {
    return platform::fail("OCR", 0,
                          "the embedded OCR service cannot start: " + started.error().description);
  }
  setup.configuration.endpoint = setup.embedded->endpoint();
  return setup;
}

}  // namespace lumeno::app
