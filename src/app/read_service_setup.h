#pragma once
// Points the OCR client at a read service: the one LUMENO_OCR_ENDPOINT names, or else an embedded
// read service started here on a loopback port with the subscription key the client sends.
// Whoever starts the process calls this once and keeps the result alive while screenshots are read.

#include <memory>
#include <string>

#include "ocr/read_service_configuration.h"
#include "platform/error.h"
#include "reader/ocr_read_service.h"

namespace lumeno::app {

struct ReadServiceSetup {
  ocr::ReadServiceConfiguration configuration;       // what the OCR client talks to
  std::unique_ptr<reader::OcrReadService> embedded;  // null when LUMENO_OCR_ENDPOINT names one

  // Who reads the screenshots, for the user: "embedded read service (Tesseract)", or "read
  // service at <host[:port]>" for the one the environment names.
  std::string description() const;
};

// Fails with "the embedded OCR service cannot start: <why>" when the embedded service cannot load
// its model or listen.
platform::Result<ReadServiceSetup> setUpReadService();

}  // namespace lumeno::app
