// The device side of the Windows tests under Wine. A Windows program cannot make a pseudo-terminal,
// so this Linux program makes them: each test connects over loopback TCP and asks for a device;
// the bridge opens a pseudo-terminal, points a free stable port path (which Wine maps to COMn) at
// its slave, and carries out the test's requests on the master side.
//
//   device-bridge PORTS_DIR COUNT PORT_FILE
// serves COM1..COM<COUNT> through PORTS_DIR/comN, writes its TCP port to PORT_FILE, and runs
// until SIGTERM, SIGINT or the end of its parent.
//
// Each message is a tag byte, a little-endian 32-bit length and that many bytes. The test sends
// one request at a time and every request gets one reply with the same tag:
//   'P'                          plug a device; reply: the port name ("COM3"), empty on failure.
//                                While every port is taken the reply waits for one to come back.
//   'W' patience(u32 ms) bytes   send bytes from the device; reply: 1 once all are on the line,
//                                0 when it has gone or stayed full for `patience`.
//   'G' most(u32) patience(u32)  bytes the device received, up to `most`; the reply waits at most
//                                `patience` for the first one and is empty when none came.
//   'T'                          the line settings as the device side sees them: "name=value ...",
//                                and ptyparity=1 when this kernel's pseudo-terminals keep parity.
//   'U'                          unplug: the link's end of the line hangs up; reply empty.
// A test that disconnects gives its device back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t relayChunk = 4096;
// The device stops taking the link's bytes past this much unclaimed input, as a full line would.
constexpr std::size_t receivedLimit = 1 << 20;

volatile std::sig_atomic_t stopping = 0;
void onStopSignal(int) { stopping = 1; }

struct Request {
  char tag = 0;
  std::vector<std::uint8_t> body;
};

struct Session {
  int socket = -1;
  int master = -1;
  int slave = -1;
  int port = 0;                     // 1..count while a device is plugged
  std::vector<std::uint8_t> input;  // partial messages from the test
  std::vector<std::uint8_t> output;
  std::vector<std::uint8_t> received;  // from the link, not yet asked for
  // The request being carried out, with the bytes still to send and when it gives up.
  std::optional<Request> current;
  std::size_t sendOffset = 0;
  Clock::time_point deadline;
  std::chrono::milliseconds patience{0};
};

struct Bridge {
  std::string portsDir;
  std::vector<bool> portTaken;
  std::list<Session> sessions;
  bool ptyParity = false;

  std::string linkPath(int port) const { return portsDir + "/com" + std::to_string(port); }
};

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  if (bytes.size() < at + 4) return 0;
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void reply(Session& session, const void* data, std::size_t length) {
  std::vector<std::uint8_t>& out = session.output;
  out.push_back(static_cast<std::uint8_t>(session.current->tag));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
  auto bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + length);
  session.current.reset();
}

void reply(Session& session, const std::string& text) { reply(session, text.data(), text.size()); }

unsigned speedOf(speed_t code) {
  static const struct {
    speed_t code;
    unsigned baud;
  } speeds[] = {{B0, 0},           {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (const auto& speed : speeds) {
    if (speed.code == code) return speed.baud;
  }
  return 0;
}

std::string describeSettings(int slave) {
  termios t{};
  if (tcgetattr(slave, &t) != 0) return std::string("error=") + std::strerror(errno);
  auto flag = [](const char* name, tcflag_t on) { return std::string(name) + (on ? "=1 " : "=0 "); };
  const tcflag_t size = t.c_cflag & CSIZE;
  const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  std::string text = "ispeed=" + std::to_string(speedOf(cfgetispeed(&t))) +
                     " ospeed=" + std::to_string(speedOf(cfgetospeed(&t))) + " databits=" + std::to_string(bits) + " ";
  text += flag("parenb", t.c_cflag & PARENB) + flag("parodd", t.c_cflag & PARODD) + flag("cstopb", t.c_cflag & CSTOPB) +
          flag("crtscts", t.c_cflag & CRTSCTS) + flag("clocal", t.c_cflag & CLOCAL) + flag("cread", t.c_cflag & CREAD) +
          flag("ixon", t.c_iflag & IXON) + flag("ixoff", t.c_iflag & IXOFF) + flag("ixany", t.c_iflag & IXANY) +
          flag("icrnl", t.c_iflag & ICRNL) + flag("istrip", t.c_iflag & ISTRIP) + flag("inpck", t.c_iflag & INPCK) +
          flag("opost", t.c_oflag & OPOST) + flag("icanon", t.c_lflag & ICANON) + flag("echo", t.c_lflag & ECHO) +
          flag("isig", t.c_lflag & ISIG) + flag("iexten", t.c_lflag & IEXTEN);
  text += "vmin=" + std::to_string(t.c_cc[VMIN]) + " vtime=" + std::to_string(t.c_cc[VTIME]);
  return text;
}

// Since Linux 6.0 a pseudo-terminal forces eight bits without parity whatever it is asked; older
// kernels keep what they are given. Asked of a pseudo-terminal of its own, so that the tests know
// what the device side can show.
bool ptyKeepsParity() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* slaveName = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  termios t{};
  bool kept = false;
  if (slave >= 0 && tcgetattr(slave, &t) == 0) {
    t.c_cflag |= PARENB | PARODD;
    termios taken{};
    kept = tcsetattr(slave, TCSANOW, &t) == 0 && tcgetattr(slave, &taken) == 0 &&
           (taken.c_cflag & (PARENB | PARODD)) == (PARENB | PARODD);
  }
  closeFd(slave);
  closeFd(master);
  return kept;
}

// Points the port's stable path at the slave in one step, so Wine never sees it missing or half made.
bool pointLink(const Bridge& bridge, int port, const char* slaveName) {
  std::string path = bridge.linkPath(port);
  std::string temporary = path + ".new";
  unlink(temporary.c_str());
  return symlink(slaveName, temporary.c_str()) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
}

bool plug(Bridge& bridge, Session& session, int port) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    closeFd(master);
    return false;
  }
  const char* slaveName = ptsname(master);
  // The bridge keeps the slave open too: the master then never reads as hung up while the link
  // under test has closed its port, and the settings can be read from it at any time.
  int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  termios raw{};
  // Raw from the start, so nothing the device sends before the link sets the line is echoed or altered.
  bool ready = slave >= 0 && tcgetattr(slave, &raw) == 0;
  if (ready) {
    cfmakeraw(&raw);
    ready = tcsetattr(slave, TCSANOW, &raw) == 0 && pointLink(bridge, port, slaveName);
  }
  if (!ready) {
    closeFd(slave);
    closeFd(master);
    return false;
  }
  session.master = master;
  session.slave = slave;
  session.port = port;
  bridge.portTaken[port - 1] = true;
  return true;
}

void unplug(Bridge& bridge, Session& session) {
  if (session.port == 0) return;
  unlink(bridge.linkPath(session.port).c_str());
  bridge.portTaken[session.port - 1] = false;
  session.port = 0;
  closeFd(session.master);
  closeFd(session.slave);
}

int freePort(const Bridge& bridge) {
  for (std::size_t i = 0; i < bridge.portTaken.size(); ++i) {
    if (!bridge.portTaken[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

void giveReceived(Session& session) {
  const std::size_t most = u32At(session.current->body, 0);
  const std::size_t count = std::min(most, session.received.size());
  std::vector<std::uint8_t> bytes(session.received.begin(),
                                  session.received.begin() + static_cast<std::ptrdiff_t>(count));
  session.received.erase(session.received.begin(), session.received.begin() + static_cast<std::ptrdiff_t>(count));
  reply(session, bytes.data(), bytes.size());
}

// Carries the current request as far as it goes now; it stays current while it must wait.
void advance(Bridge& bridge, Session& session, Clock::time_point now) {
  if (!session.current) return;
  const Request& request = *session.current;
  switch (request.tag) {
    case 'P': {
      if (session.port != 0) {
        reply(session, std::string());
        return;
      }
      int port = freePort(bridge);
      if (port == 0) return;
      reply(session, plug(bridge, session, port) ? "COM" + std::to_string(port) : std::string());
      return;
    }
    case 'W': {
      while (session.master >= 0 && session.sendOffset < request.body.size()) {
        ssize_t written =
            write(session.master, request.body.data() + session.sendOffset, request.body.size() - session.sendOffset);
        if (written <= 0) break;
        session.sendOffset += static_cast<std::size_t>(written);
        session.deadline = now + session.patience;  // the patience is for each wait on a full line
      }
      const bool done = session.sendOffset >= request.body.size();
      if (done || session.master < 0 || now >= session.deadline) {
        const std::uint8_t result = done && session.master >= 0 ? 1 : 0;
        reply(session, &result, 1);
      }
      return;
    }
    case 'G':
      if (!session.received.empty() || now >= session.deadline || session.master < 0) giveReceived(session);
      return;
    case 'T':
      reply(session, session.port != 0
                         ? describeSettings(session.slave) + (bridge.ptyParity ? " ptyparity=1" : " ptyparity=0")
                         : "error=unplugged");
      return;
    case 'U':
      unplug(bridge, session);
      reply(session, std::string());
      return;
    default:
      return;
  }
}

// Takes the next whole request from the test; false when the test broke the protocol.
bool takeRequest(Session& session, Clock::time_point now) {
  if (session.current || session.input.size() < 5) return true;
  const std::uint32_t length = u32At(session.input, 1);
  if (session.input.size() - 5 < length) return true;
  Request request;
  request.tag = static_cast<char>(session.input[0]);
  request.body.assign(session.input.begin() + 5, session.input.begin() + 5 + length);
  session.input.erase(session.input.begin(), session.input.begin() + 5 + length);
  switch (request.tag) {
    case 'W':
      if (request.body.size() < 4) return false;
      session.patience = std::chrono::milliseconds(u32At(request.body, 0));
      request.body.erase(request.body.begin(), request.body.begin() + 4);
      break;
    case 'G':
      if (request.body.size() < 8) return false;
      session.patience = std::chrono::milliseconds(u32At(request.body, 4));
      break;
    case 'P':
    case 'T':
    case 'U':
      session.patience = std::chrono::milliseconds(0);
      break;
    default:
      return false;
  }
  session.current = std::move(request);
  session.sendOffset = 0;
  session.deadline = now + session.patience;
  return true;
}

bool flush(Session& session) {
  while (!session.output.empty()) {
    ssize_t sent = send(session.socket, session.output.data(), session.output.size(), MSG_NOSIGNAL);
    if (sent < 0) return errno == EAGAIN || errno == EINTR;
    session.output.erase(session.output.begin(), session.output.begin() + sent);
  }
  return true;
}

// Moves what can be moved without blocking; false when the session is over.
bool pump(Session& session, const pollfd& socketPoll, const pollfd* masterPoll) {
  if (socketPoll.revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buffer[relayChunk];
    ssize_t got = read(session.socket, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (got > 0) session.input.insert(session.input.end(), buffer, buffer + got);
  }
  if (masterPoll && (masterPoll->revents & POLLIN) && session.master >= 0) {
    std::uint8_t buffer[relayChunk];
    ssize_t got = read(session.master, buffer, sizeof buffer);
    if (got > 0) session.received.insert(session.received.end(), buffer, buffer + got);
  }
  return true;
}

int listenOnLoopback(std::uint16_t& port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("device-bridge: listen");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return listener;
}

void writePortFile(const std::string& path, std::uint16_t port) {
  std::string temporary = path + ".new";
  FILE* file = std::fopen(temporary.c_str(), "w");
  bool written = file && std::fprintf(file, "%u\n", port) > 0;
  if (file && std::fclose(file) != 0) written = false;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror("device-bridge: port file");
    std::exit(1);
  }
}

void acceptTests(Bridge& bridge, int listener) {
  for (;;) {
    int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bridge.sessions.emplace_back();
    bridge.sessions.back().socket = client;
  }
}

int pollTimeout(const Bridge& bridge, Clock::time_point now) {
  int timeout = -1;
  for (const Session& session : bridge.sessions) {
    // A plug request waits for a port, not for a time.
    if (!session.current || session.current->tag == 'P') continue;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(session.deadline - now).count();
    int wait = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    if (timeout < 0 || wait < timeout) timeout = wait;
  }
  return timeout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: device-bridge PORTS_DIR COUNT PORT_FILE\n");
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  Bridge bridge;
  bridge.portsDir = argv[1];
  bridge.portTaken.assign(static_cast<std::size_t>(std::atoi(argv[2])), false);
  bridge.ptyParity = ptyKeepsParity();
  std::uint16_t tcpPort = 0;
  int listener = listenOnLoopback(tcpPort);
  writePortFile(argv[3], tcpPort);

  while (!stopping) {
    std::vector<pollfd> polls{{listener, POLLIN, 0}};
    for (const Session& session : bridge.sessions) {
      const bool sending = session.current && session.current->tag == 'W';
      polls.push_back({session.socket, static_cast<short>(session.output.empty() ? POLLIN : POLLIN | POLLOUT), 0});
      short masterEvents = 0;
      if (session.received.size() < receivedLimit) masterEvents |= POLLIN;
      if (sending) masterEvents |= POLLOUT;
      polls.push_back({session.master, masterEvents, 0});  // poll skips a negative descriptor
    }
    if (poll(polls.data(), polls.size(), pollTimeout(bridge, Clock::now())) < 0) {
      if (errno == EINTR) continue;
      std::perror("device-bridge: poll");
      break;
    }
    const Clock::time_point now = Clock::now();
    std::size_t index = 1;
    for (auto session = bridge.sessions.begin(); session != bridge.sessions.end();) {
      const pollfd& masterPoll = polls[index + 1];
      const bool samePort = masterPoll.fd >= 0 && masterPoll.fd == session->master;
      bool alive = pump(*session, polls[index], samePort ? &masterPoll : nullptr);
      index += 2;
      while (alive) {
        if (!takeRequest(*session, now)) alive = false;
        if (!alive || !session->current) break;
        advance(bridge, *session, now);
        if (session->current) break;  // it waits
      }
      if (alive) alive = flush(*session);
      if (alive) {
        ++session;
      } else {
        unplug(bridge, *session);
        closeFd(session->socket);
        session = bridge.sessions.erase(session);
      }
    }
    // Ports given back this round go to the tests that wait for one.
    for (Session& session : bridge.sessions) {
      if (session.current && session.current->tag == 'P') {
        advance(bridge, session, now);
        flush(session);
      }
    }
    if (polls[0].revents & POLLIN) acceptTests(bridge, listener);
  }

  for (Session& session : bridge.sessions) {
    unplug(bridge, session);
    closeFd(session.socket);
  }
  close(listener);
  unlink(argv[3]);
  return 0;
}
