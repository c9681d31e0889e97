/*
 * Drives a ViewHost through renders and input. invalidate posts at most one zero-delay render
 * task, and renderNow commits a new tree, then runs the commit observer and the collected
 * disappear and appear actions. Each input entry point first renders pending changes through
 * renderPending, looks its identity up in the committed tree, and hands the matching closure to
 * run, which takes any animation request and invalidates again. A shared isAlive flag, cleared by
 * the destructor, lets each step stop once a callback has destroyed the host.
 */
#include "ui/view_host.h"

#include <vector>

#include "ui/json_renderer.h"
#include "ui/node.h"
#include "ui/outline.h"
#include "ui/text_format.h"
#include "ui/transaction.h"

namespace lumeno::ui {
namespace {

// Renders a dispatch may do before it finds its target: enough for the frame that follows the
// appear actions of the first one; a body whose appear actions never settle still gets its input.
constexpr int kMaxRendersBeforeInput = 3;

// Wraps a ViewHostError into a "ui" domain error, using the enum value as its integer code.
std::unexpected<platform::Error> fail(ViewHostError code, std::string description) {
  return platform::fail("ui", static_cast<int>(code), std::move(description));
}

std::unexpected<platform::Error> notOnScreen(std::string_view what, std::string_view identity) {
  return fail(ViewHostError::notOnScreen,
              concat({"No ", what, " \"", identity, "\" is on screen."}));
}

}  // namespace

ViewHost::ViewHost(Body body, ViewHostOptions options)
    : body_(std::move(body)),
      loop_(options.loop),
      notifications_(options.notifications),
      environment_(options.environment) {
  // needsRender_ is set even when there is no loop, so the first renderNow or input still renders.
  invalidate();
}

ViewHost::~ViewHost() {
  *isAlive_ = false;
}

void ViewHost::invalidate() {
  needsRender_ = true;
  // While a task is pending only the flag is set, because that task will render this change too.
  if (loop_ == nullptr || renderTask_.isPending()) return;
  renderTask_ = loop_->postDelayed(platform::Duration::zero(), [this] { renderNow(); });
}

void ViewHost::setAppearance(Appearance appearance) {
  if (environment_.appearance == appearance) return;
  environment_.appearance = appearance;
  invalidate();
}

void ViewHost::renderNow() {
  // A body that asks for a frame gets it on the next turn, not inside this one.
  if (isRendering_) {
    invalidate();
    return;
  }
  // The actions come back by value because running them may render again and replace tree_.
  const std::vector<Action> actions = commit();
  // The copied shared_ptr keeps the flag alive after the host is destroyed, so *isAlive can still
  // be read.
  const std::shared_ptr<bool> isAlive = isAlive_;
  if (commitObserver_) {
    // Called through a copy, so the closure survives even if the observer resets commitObserver_
    // or destroys the host.
    const auto observer = commitObserver_;
    observer();
    if (!*isAlive) return;
  }
  for (const Action& action : actions) {
    run(action);
    if (!*isAlive) return;
  }
}

std::vector<Action> ViewHost::commit() {
  isRendering_ = true;
  // Reset clears isRendering_ on every way out of commit, including an exception thrown by the
  // body.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{isRendering_};

  // Cancelling the posted task lets a direct renderNow take the place of a render that was already
  // queued.
  renderTask_.cancel();
  needsRender_ = false;
  // An animation requested outside any dispatched action joins this frame.
  if (auto requested = takeRequestedAnimation()) pendingAnimation_ = requested;

  // The old tree lives on as previous for the comparison; with no body the new tree is built from
  // an empty View.
  const RenderTree previous =
      std::exchange(tree_, RenderTree(body_ ? body_(environment_) : View(), environment_));
  // On the first commit no disappear actions are collected, and every node counts as appeared: a
  // first tree of 3 nodes yields the appear actions of all 3.
  const bool isFirst = frameNumber_ == 0;
  ++frameNumber_;
  // The animation is attached to this frame only; pendingAnimation_ is emptied for the next one.
  frameAnimation_ = std::exchange(pendingAnimation_, std::nullopt);
  updateSubscriptions();

  // Copied out: they may change state and render again, replacing both trees.
  std::vector<Action> actions;
  // Disappear actions are collected first, in the old tree's order; appear actions follow, in the
  // new tree's order.
  for (const RenderNode& node : previous.nodes()) {
    if (isFirst || tree_.find(node.identity) != nullptr) continue;
    const auto& disappear = node.node->disappearActions;
    actions.insert(actions.end(), disappear.begin(), disappear.end());
  }
  for (const RenderNode& node : tree_.nodes()) {
    if (!isFirst && previous.find(node.identity) != nullptr) continue;
    const auto& appear = node.node->appearActions;
    actions.insert(actions.end(), appear.begin(), appear.end());
  }
  return actions;
}

void ViewHost::updateSubscriptions() {
  // Keys are (identity, index in the node's receiver list). An old subscription is kept only when
  // the same key still names the same notification; otherwise a new one is made.
  std::map<std::pair<std::string, std::size_t>, Receiver> next;
  if (notifications_ != nullptr) {
    for (const RenderNode& node : tree_.nodes()) {
      const auto& receivers = node.node->receivers;
      for (std::size_t i = 0; i < receivers.size(); ++i) {
        auto key = std::pair{node.identity, i};
        auto kept = receivers_.find(key);
        if (kept != receivers_.end() && kept->second.name == receivers[i].name) {
          // Moving out leaves an emptied entry in receivers_, which the assignment below throws
          // away.
          next.emplace(std::move(key), std::move(kept->second));
          continue;
        }
        auto subscription = notifications_->observe(
            receivers[i].name, [this, identity = node.identity, i] { deliver(identity, i); });
        next.emplace(std::move(key), Receiver{receivers[i].name, std::move(subscription)});
      }
    }
  }
  // What is left in the old map is off screen now; its subscriptions end here.
  receivers_ = std::move(next);
}

void ViewHost::deliver(const std::string& identity, std::size_t index) {
  const RenderNode* node = tree_.find(identity);
  // The node may have left the tree or lost receivers since it subscribed; the notification is
  // then ignored.
  if (node == nullptr || index >= node->node->receivers.size()) return;
  // The action is copied because run may render and free the node that holds it.
  const Action action = node->node->receivers[index].action;
  run(action);
}

void ViewHost::run(const Action& action) {
  // An empty std::function is skipped, and it does not invalidate.
  if (!action) return;
  const std::shared_ptr<bool> isAlive = isAlive_;
  action();
  if (!*isAlive) return;
  // A withAnimation request made by the action is stored so that the next commit attaches it to
  // its frame.
  if (auto requested = takeRequestedAnimation()) pendingAnimation_ = requested;
  invalidate();
}

nlohmann::json ViewHost::json() const {
  return frameJson(tree_, frameNumber_, frameAnimation_);
}

std::string ViewHost::outline() const {
  return ui::outline(tree_.root());
}

bool ViewHost::renderPending() {
  const std::shared_ptr<bool> isAlive = isAlive_;
  // Allows at most kMaxRendersBeforeInput passes, because each pass's appear actions may set
  // needsRender_ again. Inside a render it does nothing.
  for (int i = 0; i < kMaxRendersBeforeInput && needsRender_ && !isRendering_; ++i) {
    renderNow();
    if (!*isAlive) return false;
  }
  // Returns true also when the cap is reached with needsRender_ still set; input then goes to the
  // last committed tree.
  return true;
}

platform::Result<void> ViewHost::tap(std::string_view action) {
  if (!renderPending()) return notOnScreen("button with action id", action);
  // The lookup happens after rendering, so an identity the current state no longer shows is
  // notOnScreen.
  const RenderNode* node = tree_.find(action);
  if (node == nullptr || !RenderTree::isTappable(*node)) {
    return notOnScreen("button with action id", action);
  }
  if (node->style.isDisabled) {
    return fail(ViewHostError::disabled,
                concat({"The button with action id \"", action, "\" is disabled."}));
  }
  const Node& n = *node->node;
  // Buttons run their action and other tappable nodes run tapAction; the copy outlives any
  // re-render during run.
  const Action copy = n.kind == ViewKind::button ? n.action : n.tapAction;
  run(copy);
  return {};
}

bool ViewHost::exitCommand() {
  if (!renderPending()) return false;
  // The tree lists a view before the views inside it: the last one found is the innermost.
  const auto nodes = tree_.nodes();
  // The nodes are walked backwards, so the first one with an exitAction is the innermost.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->node->exitAction) continue;
    const Action copy = it->node->exitAction;
    run(copy);
    return true;
  }
  return false;
}

platform::Result<void> ViewHost::setHeld(std::string_view action, bool isHeld) {
  if (!renderPending()) return notOnScreen("holdable view with action id", action);
  const RenderNode* node = tree_.find(action);
  // A node is holdable only when it is tappable and has a down action.
  const bool isHoldable = node != nullptr && RenderTree::isTappable(*node) && node->node->hold.down;
  if (!isHoldable) {
    // Releasing a view that is not holdable, or is gone, succeeds and does nothing.
    if (!isHeld) return {};
    return notOnScreen("holdable view with action id", action);
  }
  // Only a press is refused on a disabled view; a release still runs hold.up.
  if (isHeld && node->style.isDisabled) {
    return fail(ViewHostError::disabled,
                concat({"The view with action id \"", action, "\" is disabled."}));
  }
  const Action copy = isHeld ? node->node->hold.down : node->node->hold.up;
  run(copy);
  return {};
}

// Shared by editText and setFocus: it renders, checks that the node is a text field, and refuses
// disabled ones.
platform::Result<const RenderNode*> ViewHost::field(std::string_view identity) {
  if (!renderPending()) return notOnScreen("text field with id", identity);
  const RenderNode* node = tree_.find(identity);
  if (node == nullptr || node->node->kind != ViewKind::textField) {
    return notOnScreen("text field with id", identity);
  }
  if (node->style.isDisabled) {
    return fail(ViewHostError::disabled,
                concat({"The text field with id \"", identity, "\" is disabled."}));
  }
  return node;
}

platform::Result<void> ViewHost::editText(std::string_view identity, std::string text) {
  auto node = field(identity);
  if (!node) return std::unexpected(node.error());
  // The binding is copied out of the node so it stays valid if run re-renders.
  const Binding<std::string> binding = (*node)->node->textBinding;
  if (!binding.set) {
    return fail(ViewHostError::notBound,
                concat({"The text field with id \"", identity, "\" has no text binding."}));
  }
  // The lambda captures by reference, which holds because run calls it synchronously while text
  // and binding are still in scope.
  run([&] { binding.set(std::move(text)); });
  return {};
}

platform::Result<void> ViewHost::setFocus(std::string_view identity, bool isFocused) {
  auto node = field(identity);
  if (!node) return std::unexpected(node.error());
  const Binding<bool> binding = (*node)->node->focusBinding;
  if (!binding.set) {
    return fail(ViewHostError::notBound,
                concat({"The text field with id \"", identity, "\" has no focus binding."}));
  }
  run([&] { binding.set(isFocused); });
  return {};
}

}  // namespace lumeno::ui
