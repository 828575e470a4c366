// Waiting in a test for something another thread brings about, without a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

// Polls `condition` every millisecond until it holds or `patience` has passed.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
  for (auto deadline = std::chrono::steady_clock::now() + patience; !condition();) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
