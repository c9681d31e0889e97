#pragma once
// What a server said in an answer that is not the one asked for, in its own words: for lines that
// tell a person why a request failed.

#include <string>
#include <string_view>

namespace lumeno::completion {

// Longer bodies are quoted up to this many bytes.
inline constexpr std::size_t kLongestQuotedBody = 300;

// {"error": {"message": ...}}, {"error": "..."}, {"message": "..."}, or else the start of the body
// as it is, without trailing white space; "(no message)" for an empty body.
std::string serverMessage(std::string_view body);

}  // namespace lumeno::completion
