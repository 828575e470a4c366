// The device's end under Wine. A Windows program cannot make a pseudo-terminal, so the device
// bridge (tests/windows/device_bridge.cpp, started by scripts/windows/run-tests.sh) makes one
// for each test, points the COM port it hands out at the slave, and carries out this side's
// requests on the master over a loopback connection: one request, one reply.
#include <winsock2.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/device_side.h"
#include "tests/support/win32/device_line.h"

namespace {

SOCKET socketOf(std::intptr_t device) { return static_cast<SOCKET>(device); }

bool sendAll(SOCKET connection, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    int sent = ::send(connection, reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool receiveAll(SOCKET connection, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    int got = ::recv(connection, reinterpret_cast<char*>(data), static_cast<int>(size), 0);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void appendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t millisecondsOf(std::chrono::milliseconds patience) {
  return static_cast<std::uint32_t>(patience.count() < 0 ? 0 : patience.count());
}

// Sends one request and waits for its reply; false when the bridge has gone.
bool ask(std::intptr_t device, char tag, const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& answer) {
  if (device < 0) return false;
  std::vector<std::uint8_t> message{static_cast<std::uint8_t>(tag)};
  appendU32(message, static_cast<std::uint32_t>(body.size()));
  message.insert(message.end(), body.begin(), body.end());
  std::uint8_t head[5];
  if (!sendAll(socketOf(device), message.data(), message.size()) || !receiveAll(socketOf(device), head, sizeof head) ||
      head[0] != static_cast<std::uint8_t>(tag)) {
    return false;
  }
  const std::uint32_t length = head[1] | head[2] << 8 | head[3] << 16 | static_cast<std::uint32_t>(head[4]) << 24;
  answer.resize(length);
  return receiveAll(socketOf(device), answer.data(), answer.size());
}

std::string connectToBridge(SOCKET& connection) {
  const char* port = std::getenv("MORQA_DEVICE_BRIDGE_PORT");
  if (port == nullptr || std::atoi(port) <= 0) {
    return "no device bridge: MORQA_DEVICE_BRIDGE_PORT is not set; run the Windows tests with "
           "scripts/windows/run-tests.sh (make test-windows)";
  }
  connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connection == INVALID_SOCKET) return "socket failed: " + std::to_string(WSAGetLastError());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::string reason =
        "cannot reach the device bridge on port " + std::string(port) + ": " + std::to_string(WSAGetLastError());
    closesocket(connection);
    connection = INVALID_SOCKET;
    return reason;
  }
  // Requests are small and each waits for its reply: without this each would wait for Nagle.
  BOOL on = TRUE;
  setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return {};
}

}  // namespace

DeviceSide::DeviceSide(StartingLine) {
  WSADATA version;
  if (WSAStartup(MAKEWORD(2, 2), &version) != 0) {
    failure = "WSAStartup failed";
    return;
  }
  SOCKET connection = INVALID_SOCKET;
  failure = connectToBridge(connection);
  if (!failure.empty()) return;
  device = static_cast<std::intptr_t>(connection);
  std::vector<std::uint8_t> answer;
  if (!ask(device, 'P', {}, answer) || answer.empty()) {
    failure = "the device bridge could not make a pseudo-terminal (see its log in <build>/wine/bridge.log)";
    unplug();
    return;
  }
  name.assign(answer.begin(), answer.end());
}

DeviceSide::~DeviceSide() {
  unplug();
  WSACleanup();
}

bool DeviceSide::send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience) {
  constexpr std::size_t chunk = 64 * 1024;
  do {
    const std::size_t part = size < chunk ? size : chunk;
    std::vector<std::uint8_t> body;
    appendU32(body, millisecondsOf(patience));
    body.insert(body.end(), data, data + part);
    std::vector<std::uint8_t> answer;
    if (!ask(device, 'W', body, answer) || answer.size() != 1 || answer[0] != 1) return false;
    data += part;
    size -= part;
  } while (size > 0);
  return true;
}

std::vector<std::uint8_t> DeviceSide::receive(std::size_t size, std::chrono::milliseconds patience) {
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < size) {
    std::vector<std::uint8_t> body;
    appendU32(body, static_cast<std::uint32_t>(size - bytes.size()));
    appendU32(body, millisecondsOf(patience));
    std::vector<std::uint8_t> answer;
    if (!ask(device, 'G', body, answer) || answer.empty()) break;
    bytes.insert(bytes.end(), answer.begin(), answer.end());
  }
  return bytes;
}

void DeviceSide::unplug() {
  if (device < 0) return;
  std::vector<std::uint8_t> answer;
  ask(device, 'U', {}, answer);
  closesocket(socketOf(device));
  device = -1;
}

// Under Wine a COM name always opens, whether a device is behind it or not (the settings then
// fail): only a name outside the COM ports finds no device, on Windows as under Wine.
std::string absentPortName() { return "\\\\.\\morqa-no-such-port"; }

// Wine's serial layer moves about 3.6 kB/s through one-byte overlapped reads, so the amounts are
// scaled to seconds. A second CreateFileA with no sharing opens a serial device under Wine (on
// Windows it fails with ERROR_ACCESS_DENIED), and Wine ends a read with ERROR_BROKEN_PIPE when
// the pseudo-terminal hangs up.
const LineTraits& lineTraits() {
  static const LineTraits traits{16 * 1024, 4 * 1024, false,
                                 "Wine does not keep a serial port to its first opener: a second open with no sharing "
                                 "succeeds, so a held port cannot be shown to refuse it",
                                 "Broken pipe (was the device unplugged?)"};
  return traits;
}

std::map<std::string, long> deviceLineSettings(const DeviceSide& side) {
  std::map<std::string, long> settings;
  std::vector<std::uint8_t> answer;
  if (!ask(side.native(), 'T', {}, answer)) return settings;
  std::string text(answer.begin(), answer.end());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string field = text.substr(at, end - at);
    const std::size_t equals = field.find('=');
    if (equals != std::string::npos) {
      settings[field.substr(0, equals)] = std::strtol(field.c_str() + equals + 1, nullptr, 10);
    }
    at = end + 1;
  }
  return settings;
}
