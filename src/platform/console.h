#pragma once
// The sink for diagnostic lines. Off unless something listens: the lines can hold what the user
// typed. Tests capture lines exactly; the CLI prints them with --verbose. Secrets (secrets.h) are
// masked in every line. Safe from any thread.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::platform {

class Console {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // The process's console.
  static Console& shared();

  void log(std::string_view line);
  // Replaces the sink and returns the one it replaces; an empty sink turns the console off.
  Sink setSink(Sink sink);

 private:
  friend class ConsoleCapture;
  std::mutex mutex_;
  Sink sink_;
};

// Shorthand for Console::shared().log(line).
inline void consoleLog(std::string_view line) { Console::shared().log(line); }

// Collects every console line while it lives (tests), then restores the previous sink.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Console::Sink previous_;
};

}  // namespace lumeno::platform
