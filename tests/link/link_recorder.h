// What a link's callbacks reported. The callbacks are plain functions, so the record is one
// per process; RecordedLinkTest clears it before each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/serial_link.h"
#include "tests/support/eventually.h"

namespace recorder {

void reset();
// Installs all four recording handlers on the link.
void install(SerialLink& link);

void onByte(std::uint8_t b);
// A run handler that records like onByte, and the sizes of the runs it was given.
void onBytes(const std::uint8_t* bytes, std::size_t count);
void onOpened();
void onClosed();
void onWriteDone();

std::vector<std::uint8_t> bytes();
std::size_t byteCount();
int opened();
int closed();
int writesDone();
std::vector<std::size_t> runSizes();

bool waitForBytes(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(20));
bool waitForOpened(int count = 1, std::chrono::milliseconds patience = std::chrono::seconds(10));
bool waitForClosed(std::chrono::milliseconds patience = std::chrono::seconds(10));
bool waitForWritesDone(int count, std::chrono::milliseconds patience = std::chrono::seconds(10));

// From now on every byte or write report counts as late: call it right after stop() returns.
void markStopped();
int lateDeliveries();

}  // namespace recorder

class RecordedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder::reset(); }
};

// Bytes that differ from their neighbours, so that a lost, doubled or swapped byte shows.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed = 1);
