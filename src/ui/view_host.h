#pragma once
// ViewHost: shows the views that a state object computes, and brings input back to it.
//
// The host calls `body` to get the current tree (a render), keeps that tree until the next
// render (the committed tree), and compares identities with the previous one: a node whose
// identity is new has appeared and one that is gone has disappeared. After each commit it runs
// the onDisappear actions of the old tree, then the onAppear actions of the new one, in tree
// order. An onReceive subscription lives exactly while its node is in the committed tree and
// always calls the newest tree's closure. Taps, text edits and focus changes are dispatched by
// identity to the committed tree, after rendering any pending change first: the closures of a
// stale tree may point into state that is gone (a released keyboard), so input only ever reaches
// what the current state shows, and an identity that is no longer there is notOnScreen.
//
// Renders are coalesced: invalidate() posts one render task on the run loop however often it is
// called. Every action the host dispatches (tap, edit, notification, onAppear) invalidates by
// itself; state changed from elsewhere (a network reply) calls invalidate(). Main thread only.
// The closures of a tree point into the state that built it: destroy the host before that state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/notification_center.h"
#include "platform/run_loop.h"
#include "ui/animation.h"
#include "ui/environment.h"
#include "ui/modifier.h"
#include "ui/render_tree.h"
#include "ui/view.h"

namespace lumeno::ui {

// Codes of the "ui" error domain.
enum class ViewHostError : int {
  notOnScreen = 1,  // no such action or field in the committed tree
  disabled = 2,     // it is there but disabled
  notBound = 3,     // a text field without a binding for what was asked
};

struct ViewHostOptions {
  // Where renders are posted; without a loop only renderNow() and input render.
  platform::RunLoop* loop = platform::RunLoop::current();
  // Where onReceive subscribes; without a center onReceive never fires.
  platform::NotificationCenter* notifications = &platform::NotificationCenter::defaultCenter();
  Environment environment;
};

class ViewHost {
 public:
  using Body = std::function<View(const Environment&)>;

  // Posts the first render; nothing is on screen until it runs.
  explicit ViewHost(Body body, ViewHostOptions options = {});
  ~ViewHost();
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  // Asks for a render on a later run-loop turn (once, however often it is asked).
  void invalidate();
  bool needsRender() const { return needsRender_; }
  // Renders at once (tests, and the first frame of a screen that must show immediately).
  void renderNow();

  const Environment& environment() const { return environment_; }
  void setAppearance(Appearance appearance);

  const RenderTree& tree() const { return tree_; }
  // 0 before the first render, then one more for every commit.
  std::uint64_t frameNumber() const { return frameNumber_; }
  // The animation asked for (withAnimation) by the changes that led to the committed frame.
  const std::optional<Animation>& frameAnimation() const { return frameAnimation_; }
  nlohmann::json json() const;
  std::string outline() const;

  platform::Result<void> tap(std::string_view action);
  // A finger down on a holdable view (onHold) or lifted from it. Lifting from a view that is gone
  // is no error: whatever it held went with it.
  platform::Result<void> setHeld(std::string_view action, bool isHeld);
  platform::Result<void> editText(std::string_view field, std::string text);
  platform::Result<void> setFocus(std::string_view field, bool isFocused);
  // The user asks to leave (Escape): runs the onExitCommand of the innermost view on screen that
  // has one; true when one ran, false when none is on screen (no error: there is nothing to leave).
  bool exitCommand();

  // Called after every commit, before the appear actions run (the simulator sends the frame).
  void setCommitObserver(std::function<void()> observer) { commitObserver_ = std::move(observer); }

 private:
  struct Receiver {
    std::string name;
    platform::NotificationCenter::Subscription subscription;
  };

  // Renders and commits the new tree; gives back the disappear and appear actions to run.
  std::vector<Action> commit();
  void updateSubscriptions();
  void deliver(const std::string& identity, std::size_t index);
  // Runs an action of the tree, then takes its animation request and asks for a render.
  void run(const Action& action);
  // Renders a pending change before input is dispatched; false when that destroyed the host.
  bool renderPending();
  platform::Result<const RenderNode*> field(std::string_view identity);

  Body body_;
  platform::RunLoop* loop_;
  platform::NotificationCenter* notifications_;
  Environment environment_;

  RenderTree tree_;
  std::uint64_t frameNumber_ = 0;
  std::optional<Animation> frameAnimation_;
  std::optional<Animation> pendingAnimation_;
  std::map<std::pair<std::string, std::size_t>, Receiver> receivers_;  // (identity, index)
  std::function<void()> commitObserver_;

  bool needsRender_ = false;
  bool isRendering_ = false;
  platform::TaskHandle renderTask_;
  // Cleared on destruction: an action that destroys its host must not touch it afterwards.
  std::shared_ptr<bool> isAlive_ = std::make_shared<bool>(true);
};

}  // namespace lumeno::ui
