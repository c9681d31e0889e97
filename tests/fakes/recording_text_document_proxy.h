#pragma once
// A text proxy for tests: answers the context it is given and records every edit the keyboard
// makes, in order ("insertText:Hi", "deleteBackward", "adjustTextPositionByCharacterOffset:1000").

#include <optional>
#include <string>
#include <vector>

#include "host/text_document_proxy.h"

namespace lumeno::fakes {

class RecordingTextDocumentProxy final : public host::TextDocumentProxy {
 public:
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::vector<std::string> calls;

  std::optional<std::string> documentContextBeforeInput() const override { return before; }
  std::optional<std::string> documentContextAfterInput() const override { return after; }
  void insertText(std::string_view text) override {
    calls.push_back("insertText:" + std::string(text));
  }
  void deleteBackward() override { calls.push_back("deleteBackward"); }
  void adjustTextPositionByCharacterOffset(std::int64_t offset) override {
    calls.push_back("adjustTextPositionByCharacterOffset:" + std::to_string(offset));
  }
};

}  // namespace lumeno::fakes
