#pragma once
// withAnimation: state changes made inside it are drawn with an animation. The request is kept
// for this thread's next frame: a host dispatching a tap takes it at once, otherwise the next
// render of any host on this thread does.

#include <optional>
#include <utility>

#include "ui/animation.h"

namespace lumeno::ui {

namespace detail {
void requestAnimation(const Animation& animation);
}

// The animation asked for since the last call, if any; clears it.
std::optional<Animation> takeRequestedAnimation();

template <class Change>
void withAnimation(const Animation& animation, Change&& change) {
  std::forward<Change>(change)();
  detail::requestAnimation(animation);
}

template <class Change>
void withAnimation(Change&& change) {
  withAnimation(Animation::standard(), std::forward<Change>(change));
}

}  // namespace lumeno::ui
