#include "ui/widgets/debounce.h"

#include <glibmm/main.h>

namespace nurvel::ui {
namespace {

class MainLoopTimer : public TimerHandle {
 public:
  MainLoopTimer(std::chrono::milliseconds delay, std::function<void()> action) {
    // The action may destroy this handle (a page that rebuilds itself, a debouncer that
    // releases its spent timer); the slot owns its own copy of the action and the flag, and
    // a source that already fired is never disconnected from inside its own dispatch.
    connection_ = Glib::signal_timeout().connect(
        [action = std::move(action), fired = fired_]() {
          *fired = true;
          action();
          return false;
        },
        static_cast<unsigned>(delay.count()));
  }
  ~MainLoopTimer() override {
    if (!*fired_) connection_.disconnect();
  }

 private:
  std::shared_ptr<bool> fired_ = std::make_shared<bool>(false);
  sigc::connection connection_;
};

class MainLoopTimerSource : public TimerSource {
 public:
  std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                            std::function<void()> action) override {
    return std::make_unique<MainLoopTimer>(delay, std::move(action));
  }
};

}  // namespace

TimerSource& mainLoopTimers() {
  static MainLoopTimerSource source;
  return source;
}

namespace {
template <typename Timers, typename Key>
class ManualHandle : public TimerHandle {
 public:
  ManualHandle(std::weak_ptr<Timers> timers, Key key) : timers_(std::move(timers)), key_(key) {}
  ~ManualHandle() override {
    if (auto t = timers_.lock()) t->erase(key_);
  }

 private:
  std::weak_ptr<Timers> timers_;
  Key key_;
};
}  // namespace

std::unique_ptr<TimerHandle> ManualTimerSource::startOneShot(std::chrono::milliseconds delay,
                                                             std::function<void()> action) {
  Key key{now_ + delay, seq_++};
  timers_->emplace(key, std::move(action));
  return std::make_unique<ManualHandle<Timers, Key>>(timers_, key);
}

void ManualTimerSource::advance(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  while (!timers_->empty() && timers_->begin()->first.due <= target) {
    auto it = timers_->begin();
    now_ = it->first.due;
    auto action = std::move(it->second);
    timers_->erase(it);
    action();
  }
  now_ = target;
}

Debouncer::Debouncer(std::chrono::milliseconds delay, TimerSource& timers)
    : delay_(delay), timers_(timers) {}

void Debouncer::call(std::function<void()> action) {
  pending_.reset();
  pending_ = timers_.startOneShot(delay_, [this, action = std::move(action)]() {
    // Fired: the handle is spent. Release it first so that the action may schedule anew.
    auto self = std::move(pending_);
    action();
  });
}

}  // namespace nurvel::ui
