#pragma once
// SmartKeyboardView: the keyboard's whole view. A feature area on top, the typing keyboard below
// it in every state. The feature area is chosen from the page stack on every render:
//   empty stack                     the home row (Openers, Improve, Reply, Saved, settings), or
//                                   after Saved the favourites from the answer history
//   a feature open, no Full Access  the hint row (links to the settings and to the help page)
//   a feature open, Full Access     the menu (menu::MenuView), sharing the page stack and input
//   text
// The controller installs a new one at every appearance, so each appearance starts at the home row.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/conditional_page_data.h"
#include "catalogue/conversation_opener_type.h"
#include "host/keyboard_view.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/typing_keyboard.h"
#include "menu/menu_view.h"
#include "platform/run_loop.h"
#include "ui/environment.h"
#include "ui/view.h"

namespace lumeno::menu {
class MenuView;
struct MenuServices;
}  // namespace lumeno::menu

namespace lumeno::keyboard_home {

// Makes what each new menu talks to (photo picker, completion client...); none gives a menu the
// process-wide defaults.
using MenuServicesMaker = std::function<menu::MenuServices()>;

// The scale a feature button jumps to when tapped, before it animates back to 1.
inline constexpr double kFeatureTapScale = 1.2;

class SmartKeyboardView final : public host::KeyboardView {
 public:
  // `controller` must outlive the view.
  SmartKeyboardView(keyboard::KeyboardViewController& controller, std::string inputText,
                    MenuServicesMaker menuServices = {});
  ~SmartKeyboardView() override;

  // The whole keyboard: feature area and typing keyboard. The tree refers to this view, which
  // must outlive it.
  ui::View body(const ui::Environment& environment);

  // Called after a change that no tap caused (an answer, a timer) so that the displaying host
  // renders again; set by whoever displays the keyboard.
  void setInvalidate(std::function<void()> invalidate) { invalidate_ = std::move(invalidate); }

  // Puts the feature's root page on the stack and pulses its button's scale.
  void openFeature(catalogue::ConversationOpenerType kind);
  // The home row's "Saved": shows the favourites of the answer history in its place (read now).
  void openSaved();
  void closeSaved();
  // Inserts favourite `index` of those shown at the host cursor, as an answer is inserted, and
  // goes back to the home row.
  void insertFavourite(std::size_t index);
  bool showSaved() const { return showSaved_; }
  const std::vector<std::string>& favourites() const { return favourites_; }

  const std::vector<catalogue::ConditionalPageData>& pageStack() const { return pageStack_; }
  const std::string& inputText() const { return inputText_; }
  double scaleOpeners() const { return scaleOpeners_; }
  double scaleReply() const { return scaleReply_; }
  double scaleImprove() const { return scaleImprove_; }
  // The menu while a feature is open with Full Access (as of the last render), else nullptr.
  const menu::MenuView* menu() const { return menu_.get(); }
  const keyboard::TypingKeyboard& typingKeyboard() const { return typingKeyboard_; }
  keyboard::TypingKeyboard& typingKeyboard() { return typingKeyboard_; }

 private:
  ui::View featureArea(const ui::Environment& environment);
  ui::View homeRow();
  // Keeps the Undo of an Improve that the menu going away would lose, for the rest of its moment.
  void keepUndoOf(const menu::MenuView& menu);
  bool canUndoImprove() const;
  void undoImprove();
  ui::View hintRow();
  ui::View savedRow();
  double& scaleOf(catalogue::ConversationOpenerType kind);
  void invalidate() const;

  keyboard::KeyboardViewController* controller_;
  std::vector<catalogue::ConditionalPageData> pageStack_;
  std::string inputText_;
  double scaleOpeners_ = 1.0;
  double scaleReply_ = 1.0;
  double scaleImprove_ = 1.0;
  // A tapped feature button's scale goes back to 1 after the frame that shows it at 1.2.
  std::optional<catalogue::ConversationOpenerType> pendingScaleReset_;
  platform::TaskHandle scaleResetTask_;

  keyboard::TypingKeyboard typingKeyboard_;
  MenuServicesMaker menuServices_;
  std::shared_ptr<menu::MenuView> menu_;
  std::optional<menu::ImproveUndo> improveUndo_;
  bool showSaved_ = false;
  std::vector<std::string> favourites_;  // the texts shown after Saved, newest first
  platform::TaskHandle improveUndoEnd_;
  std::function<void()> invalidate_;
};

// How a keyboard controller makes SmartKeyboardView its home screen at each appearance; the view's
// menus get their services from `menuServices`.
keyboard::KeyboardViewController::HomeScreenFactory smartKeyboardViewFactory(
    MenuServicesMaker menuServices = {});

}  // namespace lumeno::keyboard_home
