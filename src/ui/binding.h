#pragma once
// A two-way reference to a piece of state owned elsewhere, as text fields need it.

#include <functional>
#include <utility>

namespace lumeno::ui {

template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;

  // Binds to `value`, which must outlive every tree holding the binding.
  static Binding to(T& value) {
    return {[&value] { return value; }, [&value](T newValue) { value = std::move(newValue); }};
  }

  explicit operator bool() const { return get && set; }
};

}  // namespace lumeno::ui
