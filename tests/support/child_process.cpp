/*
 * Runs another program for a test, feeding its standard input through a pipe while both outputs go
 * to temporary files, which can be read while it still runs and never block it the way a full pipe
 * would. The constructor makes the files, then the pipe, then spawns. From there exitStatus tells
 * whether the process has been reaped: hasExited fills it, waitForExit polls hasExited, and the
 * destructor kills and reaps a process for which it is still empty. runToEnd chains these steps
 * for a program that needs no input.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// NAME=value replaces a variable and a bare NAME removes it. Changes apply in order, so the last
// one for a name wins.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) result.emplace_back(*entry);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    // The comparison includes the '=', so changing PATH leaves an entry such as PATHS=x alone.
    std::erase_if(result, [&](const std::string& entry) { return entry.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) result.push_back(change);
  }
  return result;
}

std::string makeTempFile(const char* tag) {
  std::string path = std::string("/tmp/morqa-") + tag + "-XXXXXX";
  // mkstemp writes the final name over the X's and creates the file, which is why the spawn can
  // open it without O_CREAT.
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int statusFrom(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // Same convention as the shell's: death by SIGKILL, 9, gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& environmentChanges,
                           const std::vector<std::string>& arguments)
    : outputPath(makeTempFile("stdout")), errorPath(makeTempFile("stderr")) {
  int inputPipe[2];
  // O_CLOEXEC leaves the child only the copy made as descriptor 0. If it also inherited the write
  // end, it would never see its input end.
  if (pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // A program that exits while the test still writes must not kill the test.
  signal(SIGPIPE, SIG_IGN);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_TRUNC, 0);

  const std::vector<std::string> environment = environmentWith(environmentChanges);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // These pointers borrow from environment, which must therefore live until the spawn returns.
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const int spawned = posix_spawn(&childPid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, a write fails once the child is gone instead of filling a
  // pipe nobody reads.
  close(inputPipe[0]);
  inputFd = inputPipe[1];
  if (spawned != 0) {
    close(inputFd);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
}

ChildProcess::~ChildProcess() {
  closeInput();
  // A reaped child's id may already belong to another process, so only an unreaped one is killed.
  if (!exitStatus) {
    kill(childPid, SIGKILL);
    int status;
    waitpid(childPid, &status, 0);
  }
  std::remove(outputPath.c_str());
  std::remove(errorPath.c_str());
}

// On false, part of the bytes may already have gone through.
bool ChildProcess::writeInput(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(inputFd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

void ChildProcess::closeInput() {
  if (inputFd >= 0) close(inputFd);
  inputFd = -1;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Short looks first: most helpers the tests run are done within a few milliseconds.
  for (int looks = 1; !hasExited(); ++looks) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Sleeps 1, 2, 3, 4 and then 5 ms at a time.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(looks, 5)));
  }
  return exitStatus;
}

bool ChildProcess::hasExited() {
  if (exitStatus) return true;
  int status;
  // WNOHANG returns 0 while the child runs. A status can be collected only once, hence it is kept.
  if (waitpid(childPid, &status, WNOHANG) == childPid) exitStatus = statusFrom(status);
  return exitStatus.has_value();
}

std::string ChildProcess::standardOutput() const { return readFile(outputPath); }

std::string ChildProcess::standardError() const { return readFile(errorPath); }

double ChildProcess::processorSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(childPid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in field 2 may hold spaces; the fields after its closing parenthesis do not.
  const std::size_t close = text.rfind(')');
  // Also the way out after the child was reaped, when its stat file no longer exists.
  if (close == std::string::npos) return -1;
  // Skipping the parenthesis and a space starts at field 3; the loop drops fields 3 to 13, leaving
  // user and system time next.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int number = 3; number < 14; ++number) fields >> field;  // up to utime, field 14
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return -1;
  // At 100 ticks a second, 150 user and 50 system ticks give 2.0.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ProgramRun runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environmentChanges, std::chrono::milliseconds limit) {
  ChildProcess child(program, environmentChanges, arguments);
  // A program that reads to the end of its input can finish only once this is closed. Past the
  // limit, status stays empty, the outputs hold what was written so far, and child's destructor
  // kills the process on return.
  child.closeInput();
  ProgramRun run;
  run.status = child.waitForExit(limit);
  run.output = child.standardOutput();
  run.error = child.standardError();
  return run;
}
