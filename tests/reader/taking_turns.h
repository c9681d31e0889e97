#pragma once
// Uploads of three clients, in the order they come, and the order in which readers must take them
// when clients take turns, one image each: a client that uploads one image waits for at most one of
// every client that waits before it, however many those have waiting. Shared by the tests of both
// stores.

#include <string>
#include <utility>
#include <vector>

namespace lumeno::reader {

struct TakingTurns {
  std::vector<std::pair<std::string, std::string>> uploads;  // {operation id, client}
  std::vector<std::string> readOrder;                        // operation ids
};

inline TakingTurns takingTurns() {
  return {{{"a-1", "203.0.113.1"},
           {"a-2", "203.0.113.1"},
           {"a-3", "203.0.113.1"},
           {"b-1", "203.0.113.2"},
           {"a-4", "203.0.113.1"},
           {"c-1", "203.0.113.3"}},
          {"a-1", "b-1", "c-1", "a-2", "a-3", "a-4"}};
}

}  // namespace lumeno::reader
