// lumeno run --path P [--input T | --screenshot F...] [--host-text T] [--repeat] [--language L]
//            [--tone NAME|none] [--suggestions 1|3 [--pick K]] [--stream] [--bubbles] [--undo]
//            [--timeout S]
//            [--verbose] [--trace]
// Drives the real keyboard on the headless simulated phone through one journey, tap by tap and
// key by key, and prints the message field's final text. Exit codes: 0 done, 1 the generation or
// the screenshot failed, 2 bad arguments or path, 3 time-out.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/phone.h"
#include "catalogue/feature.h"
#include "catalogue/global_data.h"
#include "cli/command.h"
#include "cli/page_path.h"
#include "cli/tone_option.h"
#include "menu/menu_view.h"
#include "ocr/screenshot_series.h"
#include "platform/run_loop.h"
#include "sim/device.h"
#include "sim/driver.h"

namespace lumeno::cli {

namespace {

using catalogue::ConditionalPageData;

constexpr int kTimedOut = 3;
constexpr long long kDefaultTimeoutSeconds = 120;

struct RunOptions {
  std::string path;
  std::optional<std::string> input;
  // One chat screenshot, or several of one chat in the order of the conversation.
  std::vector<std::string> screenshots;
  std::string hostText;
  bool repeat = false;
  bool undo = false;
  std::optional<std::string> language;
  std::optional<std::optional<prompt::Tone>> tone;  // the "Default tone" for this journey
  std::optional<int> suggestions;
  std::optional<int> pick;
  bool stream = false;   // answers written into the field as they arrive
  bool bubbles = false;  // a screenshot's speakers told by its chat bubbles
  std::chrono::seconds timeout{kDefaultTimeoutSeconds};
  bool trace = false;
};

// Checks that the journey can be made as asked before anything starts.
void checkJourney(const std::vector<ConditionalPageData>& stack, const RunOptions& options) {
  const auto& leaf = stack.back();
  if (leaf.isNode()) {
    throw UsageError("\"" + options.path + "\" is a menu; choose one of: " +
                     quotedList(pageNames(catalogue::visibleChildren(leaf))) + ".");
  }
  // The menu sends nothing for empty details: the journey would only wait for its time-out.
  if (options.input && options.input->empty()) throw UsageError("--input must not be empty.");
  const bool hasScreenshot = !options.screenshots.empty();
  if (options.input && hasScreenshot) {
    throw UsageError("give --input or --screenshot, not both.");
  }
  if (options.language) {
    const auto& languages = catalogue::GlobalData::shared().supportedLanguages;
    if (std::ranges::find(languages, *options.language) == languages.end()) {
      throw UsageError("unknown language \"" + *options.language +
                       "\"; choose one of: " + quotedList(languages) + ".");
    }
  }
  if (options.pick && options.suggestions.value_or(1) < *options.pick) {
    throw UsageError("--pick " + std::to_string(*options.pick) + " needs --suggestions 3.");
  }
  if (options.repeat && leaf.type == catalogue::ConversationOpenerType::improve) {
    throw UsageError(
        "an Improve page closes with its answer and has no \"Repeat Request\"; leave "
        "out --repeat.");
  }
  if (!leaf.takesInput()) {
    if (options.input || hasScreenshot) {
      throw UsageError("\"" + options.path +
                       "\" takes no input; leave out --input and --screenshot.");
    }
    return;
  }
  if (!options.input && !hasScreenshot) {
    throw UsageError("\"" + options.path + "\" needs --input or --screenshot.");
  }
  if (options.input && !leaf.text) {
    throw UsageError("\"" + options.path + "\" offers no typed entry; use --screenshot.");
  }
  if (hasScreenshot && !leaf.screenshot) {
    throw UsageError("\"" + options.path + "\" offers no screenshot upload; use --input.");
  }
  if (options.screenshots.size() > 1 && leaf.type != catalogue::ConversationOpenerType::reply) {
    throw UsageError("\"" + options.path + "\" reads one screenshot; give one --screenshot.");
  }
  if (options.screenshots.size() > ocr::kMaxSeriesScreenshots) {
    throw UsageError("give at most " + std::to_string(ocr::kMaxSeriesScreenshots) +
                     " screenshots of one chat.");
  }
  for (auto it = options.screenshots.begin(); it != options.screenshots.end(); ++it) {
    if (std::find(it + 1, options.screenshots.end(), *it) != options.screenshots.end())
      throw UsageError("\"" + *it + "\" is given twice; give each screenshot once.");
  }
}

std::string featureLabel(const ConditionalPageData& root) {
  for (const auto& feature : catalogue::features()) {
    if (feature.kind == root.type) return std::string(feature.label);
  }
  return "Openers";
}

// The lines of `outline` that show the keyboard (from its root line, as deep as it goes).
std::string keyboardOutline(const std::string& outline) {
  const auto start = outline.find("#smartKeyboard");
  if (start == std::string::npos) return "";
  const auto lineStart = outline.rfind('\n', start) + 1;
  const auto indent = outline.find_first_not_of(' ', lineStart) - lineStart;
  std::string lines;
  for (auto position = lineStart; position < outline.size();) {
    auto end = outline.find('\n', position);
    if (end == std::string::npos) end = outline.size();
    const auto depth = outline.find_first_not_of(' ', position) - position;
    if (position != lineStart && depth <= indent) break;
    lines.append(outline, position + indent, end - position - indent).append("\n");
    position = end + 1;
  }
  return lines;
}

// The journey on one phone.
class Journey {
 public:
  Journey(sim::Device& device, const RunOptions& options)
      : device_(&device), driver_(device), options_(&options) {}

  // Returns the exit code; throws CommandError for failures after printing the field's text.
  int run(const std::vector<ConditionalPageData>& stack) {
    if (options_->language) chooseLanguage(*options_->language);
    if (options_->suggestions) chooseSuggestions(*options_->suggestions);
    if (options_->stream) {
      turnOn("settings.stream", device_->containingApp().showAnswersAsWritten(),
             "turn on showing answers as they are written");
    }
    if (options_->bubbles) {
      turnOn("settings.bubbles", device_->containingApp().readsSpeakersFromBubbles(),
             "turn on reading speakers from chat bubbles");
    }
    step(driver_.tap(sim::kChatFieldId), "focus the message field");
    if (device_->keyboardView() == nullptr) fail("the keyboard did not come up");
    step(driver_.tap(featureLabel(stack.front())), "open the feature");
    for (std::size_t i = 1; i < stack.size(); ++i) step(driver_.tap(stack[i].id), "choose a page");
    giveInput();
    if (!waitForAnswer()) return timedOut();
    if (options_->repeat) {
      // Tapped without running the loop, so the request is still loading when the wait starts.
      step(device_->tapLabel("Repeat Request"), "repeat the request");
      if (!waitForAnswer()) return timedOut();
    }
    if (options_->pick) pickSuggestion(*options_->pick);
    if (options_->undo) step(device_->tapLabel("undo"), "undo the answer");
    std::cout << device_->hostField().text() << "\n";
    return 0;
  }

 private:
  void chooseLanguage(const std::string& language) {
    device_->show(sim::Screen::containingSettings);
    step(driver_.tap("language." + language), "choose the language");
    step(driver_.tap("app.back"), "leave the settings");
  }

  void chooseSuggestions(int count) {
    device_->show(sim::Screen::containingSettings);
    step(driver_.tap("suggestions." + std::to_string(count)), "choose the suggestions");
    step(driver_.tap("app.back"), "leave the settings");
  }

  // A switch of the containing app's settings, tapped unless it is on already.
  void turnOn(const std::string& switchId, bool isOn, const std::string& what) {
    device_->show(sim::Screen::containingSettings);
    if (!isOn) step(driver_.tap(switchId), what);
    step(driver_.tap("app.back"), "leave the settings");
  }

  // Suggestion `number` (from 1) of the answer's chips.
  void pickSuggestion(int number) {
    const auto* current = menu();
    const auto count = current ? current->suggestions().size() : 0;
    if (static_cast<std::size_t>(number) > count) {
      fail("there is no suggestion " + std::to_string(number) + ": the answer has " +
           std::to_string(count));
    }
    step(device_->tapLabel("suggestion." + std::to_string(number)), "pick the suggestion");
  }

  void giveInput() {
    if (options_->input) {
      step(driver_.tap("Enter details manually"), "start typing the details");
      step(driver_.type(*options_->input), "type the details");
      step(driver_.tap("arrow.right"), "send the details");
    } else if (!options_->screenshots.empty()) {
      std::vector<std::string> names;
      for (const std::string& file : options_->screenshots) {
        auto name = device_->photoLibrary().addFile(file);
        if (!name) fail("the screenshot cannot be used: " + name.error().description);
        names.push_back(std::move(*name));
      }
      step(driver_.tap("camera.fill"), "open the photo picker");
      if (names.size() == 1) {
        step(driver_.pickPhoto(names.front()), "pick the screenshot");
      } else {
        step(driver_.pickPhotos(names), "pick the screenshots");
      }
    }
  }

  const menu::MenuView* menu() {
    auto* view = device_->keyboardView();
    return view ? view->menu() : nullptr;
  }

  // Runs until the menu is done with its request: not loading, with an answer, a failure or a
  // screenshot notice. Returns false on a time-out; a failure ends the command.
  bool waitForAnswer() {
    const bool done = driver_.runUntil(
        [&] {
          const auto* current = menu();
          return current == nullptr ||
                 (!current->isLoading() && (current->textToCopy() || current->screenshotNotice()));
        },
        options_->timeout);
    if (!done) return false;
    const auto* current = menu();
    if (current == nullptr) fail("the keyboard closed before the answer came");
    if (current->screenshotNotice()) fail("the screenshot failed: " + *current->screenshotNotice());
    if (current->showFailureCaption()) {
      const std::string why = current->textToCopy().value_or("");
      fail("the generation failed: " + why +
           (why == menu::kServerErrorText ? " (--verbose shows why)" : ""));
    }
    return true;
  }

  void step(const platform::Result<void>& result, const std::string& what) {
    if (!result) fail("cannot " + what + ": " + result.error().description);
  }

  [[noreturn]] void fail(const std::string& message) {
    std::cout << device_->hostField().text() << "\n";
    throw CommandError(message.ends_with('.') ? message : message + ".");
  }

  int timedOut() {
    std::cout << device_->hostField().text() << "\n";
    std::cerr << "lumeno run: timed out after " << options_->timeout.count()
              << " s waiting for the answer.\n";
    return kTimedOut;
  }

  sim::Device* device_;
  sim::Driver driver_;
  const RunOptions* options_;
};

}  // namespace

int runRunCommand(Arguments& args) {
  RunOptions options;
  if (args.takeFlag("--verbose")) showConsoleOnStderr();
  options.trace = args.takeFlag("--trace");
  options.repeat = args.takeFlag("--repeat");
  options.undo = args.takeFlag("--undo");
  options.stream = args.takeFlag("--stream");
  options.bubbles = args.takeFlag("--bubbles");
  const auto path = args.takeValue("--path");
  options.input = args.takeValue("--input");
  while (auto screenshot = args.takeValue("--screenshot"))
    options.screenshots.push_back(std::move(*screenshot));
  options.hostText = args.takeValue("--host-text").value_or("");
  options.language = args.takeValue("--language");
  options.tone = parseToneOption(args.takeValue("--tone"));
  if (auto count = args.takeInteger("--suggestions", 1, 3)) {
    if (*count == 2) throw UsageError("--suggestions is 1 or 3.");
    options.suggestions = static_cast<int>(*count);
  }
  if (auto pick = args.takeInteger("--pick", 1, 3)) options.pick = static_cast<int>(*pick);
  if (auto seconds = args.takeInteger("--timeout", 1, 3600))
    options.timeout = std::chrono::seconds(*seconds);
  if (!args.positional().empty()) throw UsageError("run takes no positional arguments.");
  if (!path) throw UsageError("--path is required.");
  options.path = *path;

  const auto stack = resolvePagePath(options.path);
  checkJourney(stack, options);

  // A file that the photo picker would not offer fails before anything starts; the field keeps
  // its text.
  for (const std::string& screenshot : options.screenshots) {
    if (auto probe = sim::PhotoLibrary().addFile(screenshot); !probe) {
      std::cout << options.hostText << "\n";
      throw CommandError("the screenshot cannot be used: " + probe.error().description + ".");
    }
  }

  platform::RunLoop loop;
  // The OCR service is needed only to read a screenshot.
  auto phone = app::Phone::start(
      loop, {.hostText = options.hostText, .readsScreenshots = !options.screenshots.empty()});
  if (!phone) throw CommandError(phone.error().description);
  sim::Device& device = (*phone)->device();

  if (options.trace) {
    auto lastOutline = std::make_shared<std::string>();
    auto& host = device.viewHost();
    host.setCommitObserver([&host, lastOutline] {
      auto outline = keyboardOutline(host.outline());
      if (!outline.empty() && outline != *lastOutline) std::cerr << outline << "\n";
      *lastOutline = std::move(outline);
    });
  }

  // The language is the containing app's setting: put back what the user had chosen.
  const auto storedLanguage = device.containingApp().storedLanguage();
  struct LanguageRestorer {
    sim::Device& device;
    std::optional<std::string> stored;
    bool isNeeded;
    ~LanguageRestorer() {
      if (isNeeded) (void)device.containingApp().restoreLanguage(stored);
    }
  } restorer{device, storedLanguage, options.language.has_value()};
  // So is the number of suggestions.
  struct SuggestionsRestorer {
    sim::Device& device;
    int stored;
    bool isNeeded;
    ~SuggestionsRestorer() {
      if (isNeeded) (void)device.containingApp().setSuggestionCount(stored);
    }
  } suggestionsRestorer{device, device.containingApp().suggestionCount(),
                        options.suggestions.has_value()};

  // And the default tone.
  struct ToneRestorer {
    sim::Device& device;
    std::optional<prompt::Tone> stored;
    bool isNeeded;
    ~ToneRestorer() {
      if (isNeeded) (void)device.containingApp().setDefaultTone(stored);
    }
  } toneRestorer{device, device.containingApp().defaultTone(), options.tone.has_value()};
  if (options.tone) {
    if (auto set = device.containingApp().setDefaultTone(*options.tone); !set) {
      throw CommandError("Cannot choose the tone: " + set.error().description);
    }
  }

  // And the switches that a flag turns on.
  struct SwitchRestorer {
    sim::Device& device;
    platform::Result<void> (sim::ContainingApp::*set)(bool);
    bool stored;
    bool isNeeded;
    ~SwitchRestorer() {
      if (isNeeded) (void)(device.containingApp().*set)(stored);
    }
  };
  sim::ContainingApp& app = device.containingApp();
  const SwitchRestorer streamingRestorer{device, &sim::ContainingApp::setShowAnswersAsWritten,
                                         app.showAnswersAsWritten(), options.stream};
  const SwitchRestorer bubblesRestorer{device, &sim::ContainingApp::setReadsSpeakersFromBubbles,
                                       app.readsSpeakersFromBubbles(), options.bubbles};

  Journey journey(device, options);
  return journey.run(stack);
}

}  // namespace lumeno::cli
