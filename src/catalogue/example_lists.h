#pragma once
// The built-in example messages, one list per kind, each defined in examples/<kind>.cpp. Every
// row is a complete message the user could send as it stands. GlobalData builds them once.

#include <string>
#include <vector>

namespace lumeno::catalogue {

std::vector<std::string> complimentExamples();
std::vector<std::string> jokeExamples();
std::vector<std::string> askHerSomethingExamples();
std::vector<std::string> randomOpenerExamples();
std::vector<std::string> gameBasedNamesExamples();
std::vector<std::string> gameBasedTruthAndLieExamples();
std::vector<std::string> gameBasedEmojiExamples();
std::vector<std::string> gameBasedConfessionExamples();
std::vector<std::string> gameBasedRiddleExamples();
std::vector<std::string> makePoemExamples();
std::vector<std::string> replyExamples();

// Sample profile bios (not sent with any prompt).
std::vector<std::string> bioExamples();

}  // namespace lumeno::catalogue
