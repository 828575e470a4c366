/*
 * Starts the simulator with its standard output and error on two pipes and gathers what it writes.
 * All reading goes through pump, which waits on both pipes at once and appends to two buffers; the
 * waiting methods search those buffers before reading more. Both must be drained together, since a
 * child blocked on a full pipe would never end. A descriptor of -1 marks a closed output, and
 * reaped says the process id must no longer be signalled.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>

extern char** environ;

SimProcess::SimProcess(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these pipe ends out of the child, which gets only the copies made on
  // descriptors 1 and 2.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> words{MORQA_SIM_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // argv points into the strings in words, so words must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = ::posix_spawn(&child, MORQA_SIM_PATH, &actions, nullptr, argv.data(), environ);
  // The write ends are closed next because the pipes report their end only once no process holds
  // one, this one included.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  outputFd = out[0];
  errorFd = err[0];
  if (spawned != 0) {
    reaped = true;
    throw std::runtime_error("cannot start " MORQA_SIM_PATH);
  }
}

SimProcess::~SimProcess() {
  // SIGKILL cannot be ignored, so the wait that follows ends, and it clears the dead child from
  // the process table.
  if (!reaped) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  if (outputFd >= 0) ::close(outputFd);
  if (errorFd >= 0) ::close(errorFd);
}

bool SimProcess::pump(Clock::time_point deadline) {
  // poll skips negative descriptors and leaves their revents at 0, so an output that has closed
  // needs no special case.
  std::array<pollfd, 2> watched{pollfd{outputFd, POLLIN, 0}, pollfd{errorFd, POLLIN, 0}};
  if (outputFd < 0 && errorFd < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already past becomes a wait of 0, which still picks up waiting data; a negative
  // number would wait for ever.
  if (::poll(watched.data(), watched.size(), static_cast<int>(std::max<long>(0, left))) <= 0) return false;
  for (std::size_t i = 0; i < watched.size(); ++i) {
    // Compared with 0 rather than POLLIN, as a closed pipe may report only POLLHUP and must still
    // be read to find its end.
    if (watched[i].revents == 0) continue;
    int& fd = i == 0 ? outputFd : errorFd;
    std::array<char, 4096> chunk{};
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got <= 0) {
      ::close(fd);
      fd = -1;
    } else {
      (i == 0 ? output : errorOutput).append(chunk.data(), static_cast<std::size_t>(got));
    }
  }
  return true;
}

std::optional<std::string> SimProcess::readOutputLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // One read may bring several lines, so the buffer is searched before waiting for more.
    if (const auto newline = output.find('\n'); newline != std::string::npos) {
      std::string line = output.substr(0, newline);
      output.erase(0, newline + 1);
      return line;
    }
    if (outputFd < 0 || !pump(deadline)) return std::nullopt;
  }
}

bool SimProcess::waitForError(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches all that has come since the start and removes nothing, so a text printed earlier
  // matches at once.
  while (errorOutput.find(text) == std::string::npos)
    if (errorFd < 0 || !pump(deadline)) return false;
  return true;
}

SimRun SimProcess::finish(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while ((outputFd >= 0 || errorFd >= 0) && pump(deadline)) {
  }
  SimRun run;
  // The outputs can close shortly before the process is gone, so its exit is polled every 10 ms up
  // to the same deadline.
  while (!reaped) {
    int raw = 0;
    if (::waitpid(child, &raw, WNOHANG) == child) {
      reaped = true;
      // Death by signal is shown as a shell does: SIGKILL, 9, gives 137.
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    } else if (Clock::now() >= deadline) {
      // Leaves the status unset and the child running; the destructor kills it.
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  run.out = output;
  run.err = errorOutput;
  return run;
}

void SimProcess::signal(int sig) {
  if (!reaped) ::kill(child, sig);
}

// The temporary lives until the result has been made, then its destructor kills a child that
// overran.
SimRun runSim(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  return SimProcess(args).finish(timeout);
}
