/*
 * Runs search queries on a private thread, one pending job per lane. Every enqueue or cancel draws
 * a new ticket and stores it as the lane's current one; the worker runs the lowest-ticket pending
 * job, and a query is superseded as soon as its lane's current ticket moves on. Results and errors
 * are posted to the main loop through a shared Shared block that outlives the worker, so
 * deliveries queued before destruction see `alive` false and do nothing.
 */
#include "ui/query_worker.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>

#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "ui/main_loop.h"

namespace nurvel::ui {

// thread_ is declared last, so the thread starts only after the mutex, queue and shared state
// exist.
QueryWorker::QueryWorker(std::filesystem::path databasePath)
    : path_(std::move(databasePath)), thread_([this]() { loop(); }) {}

QueryWorker::~QueryWorker() {
  // Cleared first so results already posted to the main loop are dropped.
  shared_->alive = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Changing the lane ticket makes the interrupt check of a running query report it superseded,
    // so join does not wait for it to finish.
    for (auto& c : shared_->current) c.fetch_add(1);  // whatever runs is superseded
  }
  wake_.notify_all();
  thread_.join();
}

void QueryWorker::enqueue(Lane lane, std::function<void(NurvelDatabase&)> run, std::function<void()> deliver,
                          std::function<void(std::exception_ptr)> failed) {
  const auto index = static_cast<std::size_t>(lane);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // One counter serves all lanes, so tickets order submissions across lanes.
    const std::uint64_t ticket = ++nextTicket_;
    shared_->current[index] = ticket;
    // Overwrites any older pending job on this lane: that job never runs.
    pending_[index] = Job{ticket, std::move(run), std::move(deliver), std::move(failed)};
  }
  wake_.notify_all();
}

void QueryWorker::cancel(Lane lane) {
  const auto index = static_cast<std::size_t>(lane);
  std::lock_guard<std::mutex> lock(mutex_);
  // A ticket no job carries: a running query becomes superseded and its result fails the delivery
  // check. No wake is needed since nothing new is queued.
  shared_->current[index] = ++nextTicket_;
  pending_[index].reset();
}

bool QueryWorker::superseded() const {
  const int lane = runningLane_.load();
  // Lane -1 means no job runs, so nothing is superseded.
  return lane >= 0 && shared_->current[static_cast<std::size_t>(lane)].load() != runningTicket_.load();
}

void QueryWorker::loop() {
  std::optional<NurvelDatabase> db;
  std::exception_ptr openError;
  for (;;) {
    Job job;
    std::size_t lane = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&]() {
        if (stopping_) return true;
        for (auto& p : pending_) {
          if (p) return true;
        }
        return false;
      });
      // Pending jobs are dropped on shutdown, never run.
      if (stopping_) break;
      // The lanes take turns in ticket order: the oldest waiting query first.
      std::optional<std::size_t> pick;
      for (std::size_t i = 0; i < kLanes; ++i) {
        // Example: hadiths pending with ticket 7, dictionary with ticket 5: the dictionary job
        // runs first.
        if (pending_[i] && (!pick || pending_[i]->ticket < pending_[*pick]->ticket)) pick = i;
      }
      lane = *pick;
      job = std::move(*pending_[lane]);
      pending_[lane].reset();
      runningLane_ = static_cast<int>(lane);
      runningTicket_ = job.ticket;
    }
    // The connection opens once; an opening failure is kept and handed to every later job without
    // a retry.
    if (!db && !openError) {
      try {
        db.emplace(NurvelDatabase::openAtPath(path_));
        // Asked every thousand virtual-machine steps (well under a millisecond): a superseded
        // query stops at once instead of running to its end.
        db->setInterruptCheck([this]() { return superseded(); });
      } catch (...) {
        openError = std::current_exception();
      }
    }
    std::exception_ptr error = openError;
    if (!error) {
      try {
        job.run(*db);
      } catch (const sqlite::Error& e) {
        // An SQLite error while superseded is counted as an interruption.
        if (superseded()) interrupted_.fetch_add(1);
        error = std::current_exception();
      } catch (...) {
        error = std::current_exception();
      }
    }
    runningLane_ = -1;
    // Copied so the posted lambdas keep Shared alive after the worker is destroyed.
    auto shared = shared_;
    const std::uint64_t ticket = job.ticket;
    auto stillWanted = [shared, lane, ticket]() { return shared->alive && shared->current[lane].load() == ticket; };
    // Checked here to skip the post, and again on the main loop, since a newer submit may land in
    // between.
    if (!stillWanted()) continue;
    if (error) {
      postToMainLoop([stillWanted, failed = std::move(job.failed), error]() {
        // `failed` may be empty; the error is then dropped.
        if (stillWanted() && failed) failed(error);
      });
    } else {
      postToMainLoop([stillWanted, deliver = std::move(job.deliver)]() {
        if (stillWanted()) deliver();
      });
    }
  }
}

void reportQueryFailure(std::exception_ptr error) {
  // An empty pointer reports nothing; rethrowing inside try lets the handlers see it as the
  // current exception.
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    Glib::exception_handlers_invoke();
  }
}

}  // namespace nurvel::ui
