#include "keyboard/typing_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/recording_text_document_proxy.h"
#include "platform/run_loop.h"
#include "ui/view_host.h"

namespace lumeno::keyboard {
namespace {

using List = std::vector<std::string>;

class TypingKeyboardTest : public ::testing::Test {
 protected:
  // Presses the key with that id in the rendered keyboard, as a tap in the browser would.
  void press(const std::string& id) {
    host_.renderNow();
    const auto action = host_.tree().findAction(id);
    ASSERT_TRUE(action.has_value()) << id << " is not on screen";
    ASSERT_TRUE(host_.tap(*action).has_value());
  }
  void pressAll(const List& ids) {
    for (const auto& id : ids) press(id);
  }

  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  fakes::RecordingTextDocumentProxy hostProxy_;
  host::KeyboardContext context_{hostProxy_};
  TypingKeyboard keyboard_{context_};
  ui::ViewHost host_{[this](const ui::Environment&) { return keyboard_.body(); }};
};

TEST_F(TypingKeyboardTest, KeysTypeThroughTheCurrentProxy) {
  struct Case {
    const char* name;
    List keys;
    List calls;
  };
  const std::vector<Case> cases = {
      {"letters", {"key.h", "key.i"}, {"insertText:h", "insertText:i"}},
      {"shift is one-shot", {"key.shift", "key.h", "key.i"}, {"insertText:H", "insertText:i"}},
      {"space, return, delete",
       {"key.space", "key.return", "key.delete"},
       {"insertText: ", "insertText:\n", "deleteBackward"}},
      {"numbers and symbols",
       {"key.123", "key.1", "key.?", "key.symbols", "key.€", "key.123", "key.-", "key.abc",
        "key.a"},
       {"insertText:1", "insertText:?", "insertText:€", "insertText:-", "insertText:a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostProxy_.calls.clear();
    pressAll(c.keys);
    EXPECT_EQ(hostProxy_.calls, c.calls);
    EXPECT_EQ(keyboard_.layer(), KeyLayer::letters);
  }
}

TEST_F(TypingKeyboardTest, DoubleTapOnShiftLocksCapitalsUntilShiftAgain) {
  pressAll({"key.shift", "key.shift", "key.a", "key.b", "key.shift", "key.c"});
  EXPECT_EQ(hostProxy_.calls, (List{"insertText:A", "insertText:B", "insertText:c"}));
}

TEST_F(TypingKeyboardTest, TwoSlowShiftTapsCancelEachOther) {
  press("key.shift");
  loop_.advanceBy(kCapsLockDoubleTap + std::chrono::milliseconds(1));
  press("key.shift");
  press("key.a");
  EXPECT_EQ(keyboard_.shift(), ShiftState::off);
  EXPECT_EQ(hostProxy_.calls, List{"insertText:a"});
}

TEST_F(TypingKeyboardTest, TypesIntoTheKeyboardsOwnFieldWhileItIsActive) {
  fakes::RecordingTextDocumentProxy menuField;
  context_.setActiveTextField(&menuField);
  pressAll({"key.o", "key.k"});
  context_.setActiveTextField(nullptr);
  press("key.space");

  EXPECT_EQ(menuField.calls, (List{"insertText:o", "insertText:k"}));
  EXPECT_EQ(hostProxy_.calls, List{"insertText: "});
}

TEST_F(TypingKeyboardTest, ShowsEveryLetterRowAsOnAPhone) {
  host_.renderNow();
  for (const auto& row : {"qwertyuiop", "asdfghjkl", "zxcvbnm"}) {
    for (const char* letter = row; *letter != '\0'; ++letter) {
      EXPECT_TRUE(host_.tree().findAction(std::string("key.") + *letter).has_value()) << *letter;
    }
  }
  for (const auto* id : {"key.shift", "key.delete", "key.123", "key.space", "key.return"}) {
    EXPECT_TRUE(host_.tree().findAction(id).has_value()) << id;
  }
  EXPECT_FALSE(host_.tree().findAction("key.1").has_value());
}

TEST_F(TypingKeyboardTest, KeysAreWhiteRoundedAndShadowedOnAGrayBoard) {
  host_.renderNow();
  const std::string outline = host_.outline();
  const std::string key =
      " .background(#FFFFFF/#6B6B6B) .clip(roundedRectangle(5, circular)) "
      ".shadow(black.opacity(0.3), "
      "radius: 0, y: 1)";
  const std::string modifier =
      " .background(#ABB0BC/#464646) .clip(roundedRectangle(5, circular)) "
      ".shadow(black.opacity(0.3), "
      "radius: 0, y: 1)";
  for (const std::string& line : std::vector<std::string>{
           "VStack(spacing: 11) #typingKeyboard .padding(top: 8, leading: 3, bottom: 4, trailing: "
           "3) "
           ".frame(maxWidth: infinity) .background(#D1D3D9/#2B2B2B)\n",
           "Button #key.q\n      Text \"q\" .font(22, light) .foreground(primary) .frame(width: "
           "33, "
           "height: 42)" +
               key + "\n",
           "Button #key.shift\n      Symbol \"shift\" .font(18) .foreground(primary) .frame(width: "
           "42, height: 42)" +
               modifier + "\n",
           "Button #key.space\n      Text \"space\" .font(16) .foreground(primary) "
           ".frame(height: 42, maxWidth: infinity)" +
               key + "\n",
           "Button #key.return\n      Text \"return\" .font(16) .foreground(primary) "
           ".frame(width: 88, height: 42)" +
               modifier + "\n",
       }) {
    EXPECT_NE(outline.find(line), std::string::npos) << line << "\nin\n" << outline;
  }
}

TEST_F(TypingKeyboardTest, ShiftShowsCapitalsOnTheKeys) {
  press("key.shift");
  host_.renderNow();
  EXPECT_NE(host_.outline().find("Text \"Q\""), std::string::npos);
  EXPECT_NE(host_.outline().find("Symbol \"shift.fill\""), std::string::npos);
}

TEST(KeyLayoutTest, LocatesEachCharacterOnItsLayer) {
  struct Case {
    const char* character;
    std::optional<KeyLocation> location;
  };
  const std::vector<Case> cases = {
      {"a", KeyLocation{KeyLayer::letters, "key.a", false}},
      {"Z", KeyLocation{KeyLayer::letters, "key.z", true}},
      {" ", KeyLocation{KeyLayer::letters, "key.space", false}},
      {"\n", KeyLocation{KeyLayer::letters, "key.return", false}},
      {"7", KeyLocation{KeyLayer::numbers, "key.7", false}},
      {"'", KeyLocation{KeyLayer::numbers, "key.'", false}},
      {"€", KeyLocation{KeyLayer::symbols, "key.€", false}},
      {"é", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    const auto found = locateKey(c.character);
    ASSERT_EQ(found.has_value(), c.location.has_value());
    if (!found) continue;
    EXPECT_EQ(found->layer, c.location->layer);
    EXPECT_EQ(found->id, c.location->id);
    EXPECT_EQ(found->needsShift, c.location->needsShift);
  }
}

}  // namespace
}  // namespace lumeno::keyboard
