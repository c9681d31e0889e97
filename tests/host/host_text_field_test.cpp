#include "host/host_text_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"
#include "fakes/recording_text_document_proxy.h"

namespace lumeno::host {
namespace {

using platform::RunLoop;

// Records the reports a host field sends to its keyboard.
class ReportCounter : public InputViewController {
 public:
  using InputViewController::InputViewController;
  void textWillChange() override { reports.push_back("will"); }
  void textDidChange() override { reports.push_back("did"); }
  std::vector<std::string> reports;
};

class HostTextFieldTest : public ::testing::Test {
 protected:
  std::shared_ptr<ReportCounter> attach(HostTextField& field) {
    auto keyboard = std::make_shared<ReportCounter>(device_, field);
    field.setInputDelegate(keyboard);
    return keyboard;
  }

  RunLoop loop_{RunLoop::Time::virtualTime};
  DeviceState device_{fakes::freshDefaultsStore()};
};

TEST_F(HostTextFieldTest, ProxyOperationsEditAtTheInsertionPoint) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t insertionPoint;
    std::function<void(HostTextField&)> edit;
    std::string expectedText;
    std::size_t expectedInsertionPoint;
  };
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  const std::vector<Case> cases = {
      {"insert in the middle", "abc", 2, [](auto& f) { f.insertText("XY"); }, "abXYc", 4},
      {"insert emoji", "ab", 1, [](auto& f) { f.insertText("👩‍👩‍👧"); },
       "a👩‍👩‍👧b", 2},
      {"insert a mark that joins the letter before", "e", 1,
       [](auto& f) { f.insertText("\u0301"); }, "e\u0301", 1},
      {"delete one cluster", "a👩‍👩‍👧b", 2, [](auto& f) { f.deleteBackward(); }, "ab",
       1},
      {"delete at the start does nothing", "ab", 0, [](auto& f) { f.deleteBackward(); }, "ab", 0},
      {"delete in an empty field", "", 0, [](auto& f) { f.deleteBackward(); }, "", 0},
      {"move forward", "hello", 1, [](auto& f) { f.adjustTextPositionByCharacterOffset(2); },
       "hello", 3},
      {"move past the end stops there", "hello", 1,
       [](auto& f) { f.adjustTextPositionByCharacterOffset(1000); }, "hello", 5},
      {"move backward", "hello", 4, [](auto& f) { f.adjustTextPositionByCharacterOffset(-3); },
       "hello", 1},
      {"move before the start stops there", "hello", 2,
       [](auto& f) { f.adjustTextPositionByCharacterOffset(-9); }, "hello", 0},
      {"largest offset", "hi", 0, [&](auto& f) { f.adjustTextPositionByCharacterOffset(most); },
       "hi", 2},
      {"smallest offset", "hi", 2, [&](auto& f) { f.adjustTextPositionByCharacterOffset(least); },
       "hi", 0},
      {"user moves the cursor past the end", "hi", 0, [](auto& f) { f.setInsertionPoint(99); },
       "hi", 2},
      {"user replaces the text", "old", 0, [](auto& f) { f.setText("new 🇫🇷"); }, "new 🇫🇷", 5},
  };
  for (const auto& c : cases) {
    HostTextField field(loop_, c.text);
    field.setInsertionPoint(c.insertionPoint);
    c.edit(field);
    EXPECT_EQ(field.text(), c.expectedText) << c.name;
    EXPECT_EQ(field.insertionPoint(), c.expectedInsertionPoint) << c.name;
  }
}

TEST_F(HostTextFieldTest, ContextIsSplitAtTheInsertionPoint) {
  struct Case {
    std::string text;
    std::size_t insertionPoint;
    std::optional<std::size_t> limit;
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  const std::vector<Case> cases = {
      {"abc", 2, std::nullopt, "ab", "c"},
      {"hello", 5, std::nullopt, "hello", std::nullopt},
      {"hello", 0, std::nullopt, std::nullopt, "hello"},
      {"", 0, std::nullopt, std::nullopt, std::nullopt},
      {"one two three", 7, 3, "two", " th"},
      {"a👩‍👩‍👧b", 2, 1, "👩‍👩‍👧", "b"},
      {"abc", 1, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    HostTextField field(loop_, c.text);
    field.setInsertionPoint(c.insertionPoint);
    field.setContextLimit(c.limit);
    EXPECT_EQ(field.documentContextBeforeInput(), c.before) << c.text << " at " << c.insertionPoint;
    EXPECT_EQ(field.documentContextAfterInput(), c.after) << c.text << " at " << c.insertionPoint;
  }
}

TEST_F(HostTextFieldTest, EveryChangeIsReportedOnALaterTurn) {
  HostTextField field(loop_, "hi");
  auto keyboard = attach(field);

  field.insertText("!");
  field.adjustTextPositionByCharacterOffset(1000);  // already at the end: reported all the same
  EXPECT_TRUE(keyboard->reports.empty());
  loop_.runUntilIdle();
  EXPECT_EQ(keyboard->reports, (std::vector<std::string>{"will", "did", "will", "did"}));
}

TEST_F(HostTextFieldTest, ReportSeesTheTextAfterTheChange) {
  HostTextField field(loop_, "ab");
  struct Reader : InputViewController {
    using InputViewController::InputViewController;
    void textDidChange() override { seen = textDocumentProxy().documentContextBeforeInput(); }
    std::optional<std::string> seen;
  };
  auto keyboard = std::make_shared<Reader>(device_, field);
  field.setInputDelegate(keyboard);
  field.deleteBackward();
  loop_.runUntilIdle();
  EXPECT_EQ(keyboard->seen, "a");
}

TEST_F(HostTextFieldTest, ReportForAKeyboardThatIsGoneIsDropped) {
  struct Counting : InputViewController {
    Counting(DeviceState& device, TextDocumentProxy& proxy, int& counter)
        : InputViewController(device, proxy), count(&counter) {}
    void textDidChange() override { ++*count; }
    int* count;
  };
  int reports = 0;
  auto field = std::make_unique<HostTextField>(loop_, "hi");
  auto keyboard = std::make_shared<Counting>(device_, *field, reports);
  field->setInputDelegate(keyboard);
  field->insertText("!");
  field->insertText("?");
  keyboard.reset();
  field.reset();  // the field may go too
  loop_.runUntilIdle();
  EXPECT_EQ(reports, 0);
}

TEST_F(HostTextFieldTest, ContextFollowsTheActiveInKeyboardField) {
  HostTextField field(loop_, "host");
  fakes::RecordingTextDocumentProxy ownField;
  ownField.before = "typed";
  ReportCounter keyboard(device_, field);

  EXPECT_EQ(keyboard.textDocumentProxy().documentContextBeforeInput(), "host");
  keyboard.keyboardContext().setActiveTextField(&ownField);
  EXPECT_EQ(keyboard.textDocumentProxy().documentContextBeforeInput(), "typed");
  keyboard.textDocumentProxy().insertText("x");
  EXPECT_EQ(ownField.calls, std::vector<std::string>{"insertText:x"});
  EXPECT_EQ(field.text(), "host");
  keyboard.keyboardContext().setActiveTextField(nullptr);
  EXPECT_EQ(&keyboard.textDocumentProxy(), &field);
}

}  // namespace
}  // namespace lumeno::host
