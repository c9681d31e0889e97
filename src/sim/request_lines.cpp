#include "sim/request_lines.h"

namespace lumeno::sim {

void RequestLines::note(std::string_view line, std::uint64_t number) {
  if (line.starts_with("[chat] prompt = ") || line.starts_with("params for ")) {
    if (!leadStart_) leadStart_ = number;
    return;
  }
  if (line.starts_with("[model-gpt] current = ")) {
    // A retry's request is the same request; any other starts a new one.
    if (!isRetrying_ || !openRequest_) openRequest_ = leadStart_.value_or(number);
    isRetrying_ = false;
  } else if (line.starts_with("Retrying")) {
    isRetrying_ = true;
  }
  leadStart_.reset();
}

}  // namespace lumeno::sim
