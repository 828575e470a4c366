// The picture the server shows and the updates its watchers are sent. The sink hands in the
// window's picture after every frame (a copy, under a lock nobody holds for longer than a copy, so
// the link and the window never wait for a watcher). One thread of the feed turns the newest
// picture into an update, an event of the live stream carrying the picture as a PNG data URL, at
// most 30 times a second and only while someone watches: the cost does not grow with the
// watchers, and a watcher that falls behind simply sends the newest update when it is ready again,
// skipping the ones it missed. Every update and /frame.png are the PNG that `s` would save.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/frame_sink.h"

class LiveFeed {
 public:
  LiveFeed();
  ~LiveFeed();
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

  // Any thread; a frame's picture, 320 x 240 colour codes.
  void show(const CodePicture& picture);

  // The current picture as PNG bytes; empty, with `error` set, when it cannot be encoded.
  std::vector<std::uint8_t> currentPng(std::string& error);

  struct Update {
    std::uint64_t number = 0;                  // 0: none yet
    std::shared_ptr<const std::string> event;  // the stream's text for it
  };
  // The newest update after `seen`, waiting at most `timeout`; the same number back when there was
  // none, or when the feed stops.
  Update nextUpdate(std::uint64_t seen, std::chrono::milliseconds timeout);

  void watcherCame();
  void watcherLeft();
  int watchers() const;

  // Frames shown per second, over the last second or so.
  double framesPerSecond() const;
  std::uint64_t framesShown() const;

  // Ends the thread and wakes every watcher; nextUpdate returns at once from then on.
  void stop();
  bool stopped() const;

 private:
  void run();
  void sampleFrameRate(CaptureClock::time_point now);

  mutable std::mutex lock_;
  std::condition_variable changed_;    // a new picture, a watcher, or stop: for the feed's thread
  std::condition_variable published_;  // a new update, or stop: for the watchers
  std::unique_ptr<CodePicture> picture_;
  std::uint64_t pictureNumber_ = 0;
  // Never a picture's number: the first watcher gets an update even before the first frame.
  std::uint64_t encodedNumber_ = UINT64_MAX;
  Update update_;
  int watchers_ = 0;
  bool stopping_ = false;
  std::uint64_t sampledFrames_ = 0;
  CaptureClock::time_point sampledAt_;
  double framesPerSecond_ = 0;
  std::thread thread_;
};
