#pragma once
// Which of the console's lines belong to the keyboard's newest request, so that a failure's cause
// can be written with them: the request's prompt and parameters, then a "[model-gpt] current = "
// line for it and one more for each retry (each after a "Retrying…" line).

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumeno::sim {

class RequestLines {
 public:
  // Each console line in order; `number` grows with each line.
  void note(std::string_view line, std::uint64_t number);
  // The number of the newest request's first line, while no answer or failure has ended it.
  std::optional<std::uint64_t> openRequest() const { return openRequest_; }
  // The request's answer came, or its failure was told: later lines are not its own.
  void close() { openRequest_.reset(); }

 private:
  std::optional<std::uint64_t> openRequest_;
  std::optional<std::uint64_t> leadStart_;  // the prompt and parameters just before a request
  bool isRetrying_ = false;
};

}  // namespace lumeno::sim
