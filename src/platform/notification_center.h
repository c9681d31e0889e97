#pragma once
// Named notifications delivered synchronously to every observer, on the posting (main) thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumeno::platform {

class NotificationCenter {
 public:
  using Handler = std::function<void()>;

  // Stops its observation when destroyed. Movable, not copyable.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();
    void cancel();
    bool isActive() const { return entry_ != nullptr; }

   private:
    friend class NotificationCenter;
    struct Entry;
    explicit Subscription(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
  };

  // The process's default center.
  static NotificationCenter& defaultCenter();

  [[nodiscard]] Subscription observe(std::string name, Handler handler);
  // Calls every observer of `name` that is subscribed when it is reached, in subscription order.
  // Observers may subscribe or cancel while it runs.
  void post(const std::string& name);

 private:
  std::vector<std::shared_ptr<Subscription::Entry>> entries_;
};

struct NotificationCenter::Subscription::Entry {
  std::string name;
  Handler handler;
  bool isActive = true;
};

}  // namespace lumeno::platform
