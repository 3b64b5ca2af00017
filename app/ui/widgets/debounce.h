#pragma once
// A one-shot "wait for a pause" helper for search fields: every call restarts the wait, and
// only the last call's action runs once the pause has lasted long enough. The timer source is
// injected so that the logic can be driven by a test without a display or a main loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace nurvel::ui {

// A running one-shot timer. Destroying the handle cancels the timer if it has not fired.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
};

// Where one-shot timers come from.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                                    std::function<void()> action) = 0;
};

// The main loop's timers (Glib::signal_timeout), for the running program.
TimerSource& mainLoopTimers();

// A clock that only moves when a test says so. Timers fire, in due order, from advance().
class ManualTimerSource : public TimerSource {
 public:
  std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                            std::function<void()> action) override;
  // Moves the clock forward and runs every timer that falls due on the way.
  void advance(std::chrono::milliseconds by);
  std::size_t pendingCount() const { return timers_->size(); }
  std::chrono::milliseconds now() const { return now_; }

 private:
  struct Key {
    std::chrono::milliseconds due;
    std::uint64_t seq;
    bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };
  using Timers = std::map<Key, std::function<void()>>;
  std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
  std::chrono::milliseconds now_{0};
  std::uint64_t seq_ = 0;
};

// Restartable one-shot delay. The pending action is dropped when the debouncer goes away,
// so a timer that outlives its page never touches it.
class Debouncer {
 public:
  static constexpr std::chrono::milliseconds kTypingPause{180};

  explicit Debouncer(std::chrono::milliseconds delay = kTypingPause,
                     TimerSource& timers = mainLoopTimers());
  ~Debouncer() = default;
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  // Cancels any pending action and schedules this one after the delay.
  void call(std::function<void()> action);
  void cancel() { pending_.reset(); }
  bool pending() const { return static_cast<bool>(pending_); }

 private:
  std::chrono::milliseconds delay_;
  TimerSource& timers_;
  std::unique_ptr<TimerHandle> pending_;
};

}  // namespace nurvel::ui
