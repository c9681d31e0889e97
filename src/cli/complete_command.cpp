// lumeno complete --kind KIND [--stream] [--verbose] PROMPT: one completion through the completion
// client, against the proxy named by LUMENO_PROXY_URL or, when none is named, the embedded proxy.
// With --stream the words are printed as they arrive.

#include <iostream>
#include <optional>

#include "app/completion_setup.h"
#include "catalogue/conversation_opener_type.h"
#include "cli/command.h"
#include "completion/network_manager.h"
#include "platform/run_loop.h"

namespace lumeno::cli {

namespace {

std::string kindNames() {
  std::string names;
  for (auto kind : catalogue::allConversationOpenerTypes()) {
    if (!names.empty()) names += ", ";
    names += catalogue::name(kind);
  }
  return names;
}

// Four attempts of at most 60 s each, and the pauses between them.
constexpr auto kLongestGeneration = std::chrono::minutes(5);

}  // namespace

int runCompleteCommand(Arguments& args) {
  const bool isVerbose = args.takeFlag("--verbose");
  const bool isStreaming = args.takeFlag("--stream");
  const auto kindName = args.takeValue("--kind");
  if (!kindName) throw UsageError("--kind is required (" + kindNames() + ").");
  const auto kind = catalogue::conversationOpenerTypeNamed(*kindName);
  if (!kind)
    throw UsageError("unknown kind \"" + *kindName + "\"; use one of " + kindNames() + ".");
  const auto words = args.positional();
  if (words.size() != 1) throw UsageError("give the prompt as one argument.");
  if (isVerbose) showConsoleOnStderr();

  platform::RunLoop loop;
  auto& manager = completion::NetworkManager::shared();
  auto setup = app::setUpCompletion(manager);
  if (!setup) throw CommandError(setup.error().description);

  std::optional<platform::Result<std::string>> outcome;
  bool hasPrinted = false;
  auto finish = [&, poster = loop.poster()](platform::Result<std::string> result) {
    poster.post([&, result = std::move(result)] { outcome = result; });
  };
  if (isStreaming) {
    manager.streamCompletions(
        words[0], *kind, 3, 1,
        [&, poster = loop.poster()](std::size_t, std::string_view text) {
          poster.post([&, text = std::string(text)] {
            std::cout << text << std::flush;
            hasPrinted = true;
          });
        },
        [finish](platform::Result<completion::NetworkManager::Choices> choices) mutable {
          if (!choices) return finish(std::unexpected(std::move(choices.error())));
          finish(std::move(choices->front()));
        });
  } else {
    manager.fetchCompletion(words[0], *kind, 3, finish);
  }
  if (!loop.runUntil([&] { return outcome.has_value(); }, kLongestGeneration)) {
    throw CommandError("no answer from the completion service.");
  }
  // The words printed so far end their line before any message.
  if (hasPrinted) std::cout << "\n";
  if (!*outcome) throw CommandError("the completion failed: " + outcome->error().description);
  if (!hasPrinted) std::cout << outcome->value() << "\n";
  return 0;
}

}  // namespace lumeno::cli
