#include "serve/connection_threads.h"

namespace {

// Threads beyond the limit, for answering the connections over it.
constexpr int spareThreads = 8;

}  // namespace

ConnectionThreads::ConnectionThreads(int limit) : limit_(limit) {}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(Job job) {
  std::lock_guard guard(lock_);
  jobs_.push_back(std::move(job));
  // Every waiting connection needs a thread of its own: a stream holds its thread until it ends.
  if (static_cast<int>(jobs_.size()) > idle_ && static_cast<int>(threads_.size()) < limit_ + spareThreads) {
    ++idle_;
    threads_.emplace_back([this] { work(); });
  }
  jobCame_.notify_one();
}

void ConnectionThreads::shutdown() {
  {
    std::lock_guard guard(lock_);
    shuttingDown_ = true;
  }
  jobCame_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void ConnectionThreads::work() {
  std::unique_lock guard(lock_);
  for (;;) {
    jobCame_.wait(guard, [&] { return shuttingDown_ || !jobs_.empty(); });
    // The connections already accepted are still served (their sockets closed) when shutting down.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    --idle_;
    const bool overLimit = served_ >= limit_;
    if (!overLimit) ++served_;
    guard.unlock();
    job(overLimit);
    guard.lock();
    if (!overLimit) --served_;
    ++idle_;
  }
}
