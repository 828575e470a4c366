// The server's connections, each on a thread of its own for as long as it lasts (a watcher's
// stream lasts until the watcher leaves). Threads are made as connections come, never more than
// the connection limit and a few spare, so that a connection over the limit is still answered
// (503) at once rather than left waiting; connectionOverLimit() tells the handlers, on the
// connection's own thread, whether theirs is one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

inline constexpr int mostConnections = 256;

class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(int limit = mostConnections);
  ~ConnectionThreads() override;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void work();

  const int limit_;
  std::mutex lock_;
  std::condition_variable jobCame_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  int served_ = 0;  // connections within the limit being served
  bool shuttingDown_ = false;
};

bool connectionOverLimit();
