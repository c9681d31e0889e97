/*
 * Tests HostTextField, a text field on a RunLoop that a keyboard edits through text-document-proxy
 * calls, and how it reports changes to the InputViewController attached to it. Edits take effect
 * at once, but the tests expect the will/did reports to wait on the loop until it runs, so they
 * arrive after the text has changed. Reports queued for a keyboard or field that has since been
 * released are expected never to arrive. The fixture's virtual-time loop lets runUntilIdle decide
 * when reports are delivered.
 */
#include "host/host_text_field.h"

#include <gtest/gtest.h>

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
  // Appends "will" or "did" in the order the field reports them.
  void textWillChange() override { reports.push_back("will"); }
  void textDidChange() override { reports.push_back("did"); }
  std::vector<std::string> reports;
};

class HostTextFieldTest : public ::testing::Test {
 protected:
  // The test holds the returned pointer, and that is what keeps the keyboard alive to receive
  // reports.
  std::shared_ptr<ReportCounter> attach(HostTextField& field) {
    auto keyboard = std::make_shared<ReportCounter>(device_, field);
    field.setInputDelegate(keyboard);
    return keyboard;
  }

  RunLoop loop_{RunLoop::Time::virtualTime};
  DeviceState device_{fakes::freshDefaultsStore()};
};

TEST_F(HostTextFieldTest, ProxyOperationsEditTheFieldWithinItsContextLimit) {
  // The point starts at the end, 7. Moving by -4 gives 3. The emoji is one cluster, so inserting
  // it gives 4, and deleting it removes the whole cluster, back to 3. Inserting "!" gives "one!
  // two" with the point at 4.
  HostTextField field(loop_, "one two");
  field.adjustTextPositionByCharacterOffset(-4);
  field.insertText("👩‍👩‍👧");
  field.deleteBackward();
  field.insertText("!");
  EXPECT_EQ(field.text(), "one! two");
  EXPECT_EQ(field.insertionPoint(), 4u);
  // A limit of 2 cuts both contexts to two clusters; a limit of nullopt gives the full text on
  // each side.
  field.setContextLimit(2);
  EXPECT_EQ(field.documentContextBeforeInput(), "e!");
  EXPECT_EQ(field.documentContextAfterInput(), " t");
  field.setContextLimit(std::nullopt);
  EXPECT_EQ(field.documentContextBeforeInput(), "one!");
  EXPECT_EQ(field.documentContextAfterInput(), " two");
}

TEST_F(HostTextFieldTest, EveryChangeIsReportedOnALaterTurn) {
  HostTextField field(loop_, "hi");
  auto keyboard = attach(field);

  field.insertText("!");
  field.adjustTextPositionByCharacterOffset(1000);  // already at the end: reported all the same
  // Nothing is delivered until the loop runs; then each of the two changes yields its own will/did
  // pair.
  EXPECT_TRUE(keyboard->reports.empty());
  loop_.runUntilIdle();
  EXPECT_EQ(keyboard->reports, (std::vector<std::string>{"will", "did", "will", "did"}));
}

TEST_F(HostTextFieldTest, ReportSeesTheTextAfterTheChange) {
  HostTextField field(loop_, "ab");
  struct Reader : InputViewController {
    using InputViewController::InputViewController;
    // Reads the context while the report is delivered, to show the deletion is already in the text
    // by then.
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
    // Holds a pointer to the counter, so the count outlives the keyboard and can be checked after
    // it is released.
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
  // Both the keyboard and the field are gone before the loop delivers the two queued reports, and
  // the count of 0 shows that neither was delivered.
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
  // With an active field of the keyboard's own, textDocumentProxy reads from and writes to that
  // field, and the host text is left unchanged. Setting nullptr makes the host field the proxy
  // again.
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
