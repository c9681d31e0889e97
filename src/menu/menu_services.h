#pragma once
// What a menu talks to beyond the keyboard controller. Every member has a process-wide default, so
// the home screen can hand over an empty struct; the simulated phone and tests fill in their own.

#include <optional>

#include "completion/network_manager.h"
#include "keyboard/shared_settings.h"
#include "menu/photo_picker.h"
#include "net/http_client.h"
#include "ocr/read_service_configuration.h"
#include "platform/notification_center.h"
#include "platform/random.h"

namespace lumeno::menu {

struct MenuServices {
  // Presents the phone's photo picker. None: the upload button only sets `showPhotoPicker`.
  PhotoPicker* photoPicker = nullptr;
  // None: NetworkManager::shared().
  completion::NetworkManager* networkManager = nullptr;
  // The OCR Read service. None: LUMENO_OCR_ENDPOINT / LUMENO_OCR_KEY; without an endpoint every
  // screenshot fails to read (the menu says so).
  std::optional<ocr::ReadServiceConfiguration> readService = std::nullopt;
  // None: HttpClient::shared().
  net::HttpClient* http = nullptr;
  // Draws the prompt's examples. None: processRandom().
  platform::Random* random = nullptr;
  // The app-group suite "group.corvel.tavish.lumeno.common". None: opened at creation; if that
  // fails the explanation cards are counted in memory only.
  std::optional<keyboard::SharedSettings> settings = std::nullopt;
};

}  // namespace lumeno::menu
