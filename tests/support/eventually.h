// Waiting in a test for what another thread or process makes true.
#pragma once

#include <chrono>
#include <thread>

// Asks `condition` every millisecond until it holds (true) or `patience` has passed (false).
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
  for (auto deadline = std::chrono::steady_clock::now() + patience; !condition();) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
