#pragma once
// Runs the searches behind the search fields on a thread of their own, with a second read-only
// connection to the same database file, so that typing never waits for a query. Each kind of
// search has a lane; a newer query on a lane supersedes the older one: the older one, if it is
// running, is interrupted (SQLite's progress handler asks between steps), and its result is
// never delivered. Results come back on the main loop.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace nurvel {
class NurvelDatabase;
}

namespace nurvel::ui {

class QueryWorker {
 public:
  enum class Lane { hadiths = 0, narrators = 1, dictionary = 2 };

  // The connection is opened on the worker thread by the first query.
  explicit QueryWorker(std::filesystem::path databasePath);
  ~QueryWorker();
  QueryWorker(const QueryWorker&) = delete;
  QueryWorker& operator=(const QueryWorker&) = delete;

  // Runs `query` on the worker's connection. `done` gets its result on the main loop, `failed`
  // the exception it raised (opening errors included), unless a later submit or cancel on the
  // same lane came first, or the worker is gone.
  template <typename R>
  void submit(Lane lane, std::function<R(NurvelDatabase&)> query, std::function<void(R)> done,
              std::function<void(std::exception_ptr)> failed) {
    auto result = std::make_shared<std::optional<R>>();
    enqueue(
        lane, [query = std::move(query), result](NurvelDatabase& db) { result->emplace(query(db)); },
        [done = std::move(done), result]() { done(std::move(**result)); }, std::move(failed));
  }
  // Drops the lane's query: interrupted if running, never delivered.
  void cancel(Lane lane);

  // How many queries were interrupted while running (for tests and benchmarks).
  std::uint64_t interruptedCount() const { return interrupted_.load(); }

 private:
  struct Job {
    std::uint64_t ticket = 0;
    std::function<void(NurvelDatabase&)> run;
    std::function<void()> deliver;
    std::function<void(std::exception_ptr)> failed;
  };
  static constexpr std::size_t kLanes = 3;
  // What the main loop checks before delivering: the worker may be gone by then.
  struct Shared {
    std::atomic<bool> alive{true};
    std::array<std::atomic<std::uint64_t>, kLanes> current{};
  };

  void enqueue(Lane lane, std::function<void(NurvelDatabase&)> run, std::function<void()> deliver,
               std::function<void(std::exception_ptr)> failed);
  void loop();
  bool superseded() const;

  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::optional<Job>, kLanes> pending_;
  bool stopping_ = false;
  std::uint64_t nextTicket_ = 0;
  // The job running now, read by the progress handler on the worker thread.
  std::atomic<int> runningLane_{-1};
  std::atomic<std::uint64_t> runningTicket_{0};
  std::atomic<std::uint64_t> interrupted_{0};
  std::thread thread_;
};

// For a `failed` callback whose screen has no place of its own to show the failure: hands it to
// glibmm's exception handlers, as if the query had run in the signal handler that asked for it
// (the root then shows the database-error page).
void reportQueryFailure(std::exception_ptr error);

}  // namespace nurvel::ui
