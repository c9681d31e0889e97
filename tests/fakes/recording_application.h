#pragma once
// An application object for tests: records every URL it is asked to open, in order.

#include <string>
#include <string_view>
#include <vector>

#include "keyboard/application.h"

namespace lumeno::fakes {

class RecordingApplication final : public keyboard::Application {
 public:
  std::vector<std::string> openedURLs;

  void openURL(std::string_view url) override { openedURLs.emplace_back(url); }
};

}  // namespace lumeno::fakes
