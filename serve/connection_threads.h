// The server's connections, each on a thread of its own for as long as it lasts (a watcher's
// stream lasts until the watcher leaves). Threads are made as connections come, never more than
// the connection limit and a few spare, so that a connection over the limit is still answered
// (503) at once rather than left waiting; each job is told whether its connection is one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

inline constexpr int mostConnections = 256;

class ConnectionThreads {
 public:
  explicit ConnectionThreads(int limit = mostConnections);
  ~ConnectionThreads();
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  using Job = std::function<void(bool overLimit)>;
  void enqueue(Job job);
  // Runs the jobs already given, then joins every thread.
  void shutdown();

 private:
  void work();

  const int limit_;
  std::mutex lock_;
  std::condition_variable jobCame_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  int served_ = 0;  // connections within the limit being served
  bool shuttingDown_ = false;
};
