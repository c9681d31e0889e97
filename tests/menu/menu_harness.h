#pragma once
// A menu on screen, as the home screen shows it: a ViewHost draws its body over a host text field
// and a keyboard controller; completions and screenshot reads go to scripted loopback servers;
// the photo picker is a fake whose choice the test makes. Virtual time throughout.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "completion/network_manager.h"
#include "fakes/fresh_defaults_store.h"
#include "fakes/scripted_http_server.h"
#include "host/device_state.h"
#include "host/host_text_field.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/shared_settings.h"
#include "menu/menu_view.h"
#include "menu/photo_picker.h"
#include "net/http_client.h"
#include "platform/random.h"
#include "platform/run_loop.h"
#include "ui/render_tree.h"
#include "ui/view_host.h"
#include "ui/views.h"

namespace lumeno::menu::testing {

using catalogue::ConditionalPageData;
using catalogue::ConversationOpenerType;

// A picked photo whose load ends as the test says, on a later run-loop turn.
class FakePickedPhoto final : public PickedPhoto {
 public:
  explicit FakePickedPhoto(platform::Result<std::optional<std::string>> data)
      : data_(std::move(data)) {}
  void loadData(LoadCompletion completion) override {
    platform::RunLoop::current()->post(
        [data = data_, completion = std::move(completion)]() mutable { completion(data); });
  }

 private:
  platform::Result<std::optional<std::string>> data_;
};

// The phone's picker: stays open until the test picks a photo or closes it.
class FakePhotoPicker final : public PhotoPicker {
 public:
  void present(Completion completion) override {
    ++presentations;
    completion_ = std::move(completion);
  }
  void presentSeveral(std::size_t maxCount, SeveralCompletion completion) override {
    ++presentations;
    maxCountAsked = maxCount;
    severalCompletion_ = std::move(completion);
  }
  bool isOpen() const { return completion_ || severalCompletion_; }
  // nullptr closes it without a choice.
  void finish(std::shared_ptr<PickedPhoto> photo) {
    std::vector<std::shared_ptr<PickedPhoto>> photos;
    if (photo) photos.push_back(photo);
    if (severalCompletion_) return finishSeveral(std::move(photos));
    auto completion = std::move(completion_);
    completion_ = nullptr;
    platform::RunLoop::current()->post(
        [completion = std::move(completion), photo = std::move(photo)]() mutable {
          if (completion) completion(std::move(photo));
        });
  }
  // Closes a picker presented for several photos with `photos`, in the order picked.
  void finishSeveral(std::vector<std::shared_ptr<PickedPhoto>> photos) {
    auto completion = std::move(severalCompletion_);
    severalCompletion_ = nullptr;
    platform::RunLoop::current()->post(
        [completion = std::move(completion), photos = std::move(photos)]() mutable {
          if (completion) completion(std::move(photos));
        });
  }
  int presentations = 0;
  std::size_t maxCountAsked = 1;

 private:
  Completion completion_;
  SeveralCompletion severalCompletion_;
};

// A chat-completions answer with one choice per text, in order.
inline lumeno::testing::ScriptedReply answers(const std::vector<std::string>& contents) {
  nlohmann::json choices = nlohmann::json::array();
  for (std::size_t i = 0; i < contents.size(); ++i) {
    choices.push_back({{"index", i},
                       {"message", {{"role", "assistant"}, {"content", contents[i]}}},
                       {"finish_reason", "stop"}});
  }
  const nlohmann::json body = {
      {"id", "c1"},        {"object", "chat.completion"},    {"created", 1},
      {"model", "gpt-4o"}, {"usage", {{"total_tokens", 3}}}, {"choices", choices}};
  return lumeno::testing::ScriptedReply::with(200, body.dump());
}

// A chat-completions answer whose only choice says `content`.
inline lumeno::testing::ScriptedReply answer(const std::string& content) {
  return answers({content});
}

// A root page with the four kinds of leaf the menu treats differently.
inline ConditionalPageData sampleRoot() {
  return {.id = "root",
          .type = ConversationOpenerType::compliment,
          .hint = "Pick what to write.",
          .children = std::vector<ConditionalPageData>{
              {.id = "poem",
               .type = ConversationOpenerType::makePoem,
               .title = "Poem with her name",
               .prompt = "Write a poem with her name: ",
               .input = "What's her name?",
               .text = "Her name"},
              {.id = "humor",
               .type = ConversationOpenerType::reply,
               .title = "Add Humor",
               .prompt = "Make it funny: ",
               .input = "",
               .screenshot = "",
               .text = "Paste the chat"},
              {.id = "bio",
               .type = ConversationOpenerType::compliment,
               .title = "From her bio",
               .prompt = "Compliment her bio: ",
               .input = "",
               .screenshot = ""},
              {.id = "grammar",
               .type = ConversationOpenerType::improve,
               .title = "Fix Grammar",
               .prompt = "Fix the grammar: "},
              {.id = "games",
               .type = ConversationOpenerType::gameBased,
               .title = "Games",
               .children =
                   std::vector<ConditionalPageData>{
                       {.id = "joke", .type = ConversationOpenerType::joke, .title = "Joke"}}},
          }};
}

class MenuHarness {
 public:
  explicit MenuHarness(std::vector<ConditionalPageData> stack = {sampleRoot()},
                       std::string hostText = "")
      : pageStack(std::move(stack)), field(loop, std::move(hostText)) {
    field.setInputDelegate(controller);
    network.setTimeouts(std::chrono::seconds(5));
    makeMenu();
    view = std::make_unique<ui::ViewHost>(
        [this](const ui::Environment& environment) {
          // Like the home screen: the menu goes when the stack is empty.
          if (pageStack.empty()) menu.reset();
          return menu ? menu->body(environment) : ui::Text("home");
        },
        ui::ViewHostOptions{.loop = &loop, .environment = {}});
    view->renderNow();
    loop.runUntilIdle();
  }

  void makeMenu() {
    menu = MenuView::make(
        {.controller = *controller,
         .pageStack = ui::Binding<std::vector<ConditionalPageData>>::to(pageStack),
         .inputText = ui::Binding<std::string>::to(inputText),
         .invalidate = [this] { view->invalidate(); }},
        {.photoPicker = &picker,
         .networkManager = &network,
         .readService = ocr::ReadServiceConfiguration{.endpoint = ocrServer.baseUrl()},
         .http = &http,
         .random = &random,
         .settings = keyboard::SharedSettings(
             fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite))});
  }

  // Another handle on the shared suite, as the containing app has.
  keyboard::SharedSettings settings() {
    return keyboard::SharedSettings(
        fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite));
  }

  // Taps the tappable view labelled `label` (a text, a symbol or an explicit id) and lets
  // everything that follows at once run.
  void tap(std::string_view label) {
    const auto action = view->tree().findAction(label);
    ASSERT_TRUE(action.has_value()) << "nothing to tap labelled " << label << " in\n"
                                    << view->outline();
    const auto tapped = view->tap(*action);
    ASSERT_TRUE(tapped.has_value()) << tapped.error();
    loop.runUntilIdle();
  }

  bool isOnScreen(std::string_view label) const {
    return view->tree().findAction(label).has_value();
  }

  // Runs the loop (waiting for the servers) until `done` holds; false after a virtual minute.
  bool runUntil(const std::function<bool()>& done) {
    return loop.runUntil(done, std::chrono::minutes(1));
  }
  // Runs until nothing is loading any more and every reply has been handled.
  bool settle() {
    const bool done = runUntil([this] { return !menu || !menu->isLoading(); });
    loop.runUntilIdle();
    return done;
  }

  platform::RunLoop loop{platform::RunLoop::Time::virtualTime};
  std::vector<ConditionalPageData> pageStack;
  std::string inputText;
  host::DeviceState device{fakes::freshDefaultsStore()};
  host::HostTextField field;
  std::shared_ptr<keyboard::KeyboardViewController> controller =
      std::make_shared<keyboard::KeyboardViewController>(device, field);
  lumeno::testing::ScriptedHttpServer completionServer;
  lumeno::testing::ScriptedHttpServer ocrServer;
  net::HttpClient http;
  completion::NetworkManager network{http, completionServer.baseUrl()};
  FakePhotoPicker picker;
  platform::SeededRandom random{7};
  std::shared_ptr<MenuView> menu;
  std::unique_ptr<ui::ViewHost> view;
};

// Opens `page`, types `text` as its details and sends them, as a user would.
inline void typeDetails(MenuHarness& harness, const std::string& page, const std::string& text) {
  harness.tap(page);
  harness.tap("Enter details manually");
  harness.controller->textDocumentProxy().insertText(text);
  harness.tap("send");
}

}  // namespace lumeno::menu::testing
