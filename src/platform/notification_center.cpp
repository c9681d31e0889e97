/*
 * The center and each Subscription share one Entry; cancelling only clears its isActive flag, and
 * observe removes inactive entries later, so post can run over a copy of the list while handlers
 * change it.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace lumeno::platform {

NotificationCenter::Subscription& NotificationCenter::Subscription::operator=(
    Subscription&& other) noexcept {
  if (this != &other) {
    // Drops this subscription's own observation before taking over the other's, which leaves
    // `other` empty.
    cancel();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

NotificationCenter::Subscription::~Subscription() { cancel(); }

void NotificationCenter::Subscription::cancel() {
  if (entry_) entry_->isActive = false;
  entry_.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Subscription NotificationCenter::observe(std::string name, Handler handler) {
  // Inactive entries are removed only here, when a new observer arrives.
  std::erase_if(entries_, [](const auto& e) { return !e->isActive; });
  auto entry = std::make_shared<Subscription::Entry>(
      Subscription::Entry{std::move(name), std::move(handler), true});
  entries_.push_back(entry);
  return Subscription(entry);
}

void NotificationCenter::post(const std::string& name) {
  // A snapshot, so handlers may observe or cancel while we iterate.
  auto snapshot = entries_;
  for (const auto& entry : snapshot) {
    // An entry cancelled by an earlier handler during this post is still in the snapshot, but its
    // cleared flag skips it.
    if (entry->isActive && entry->name == name) entry->handler();
  }
}

}  // namespace lumeno::platform
