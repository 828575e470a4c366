// The picture the server shows and the updates its watchers are sent. The sink hands in the
// window's picture after every frame (a copy, under a lock nobody holds for longer than a copy, so
// the link and the window never wait for a watcher). One thread of the feed turns the newest
// picture into an update, an event of the live stream carrying the picture as a PNG data URL, at
// most 30 times a second and only while someone watches: the cost does not grow with the
// watchers, and a watcher that falls behind simply sends the newest update when it is ready again,
// skipping the ones it missed. Every update and /frame.png are the PNG that `s` would save. The
// frame rate is told from the frames' own arrival times, so a slow line reads as slow.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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

  // Any thread; the picture, 320 x 240 colour codes, and with `arrival` that of a frame that came
  // then (without it, a picture no frame made, such as the one a connection opens with).
  void show(const CodePicture& picture);
  void show(const CodePicture& picture, CaptureClock::time_point arrival);

  // The current picture as PNG bytes; empty, with `error` set, when it cannot be encoded.
  std::vector<std::uint8_t> currentPng(std::string& error);

  struct Update {
    std::uint64_t number = 0;                  // 0: none yet
    std::shared_ptr<const std::string> event;  // the stream's text for it
  };
  // The newest update; number 0 before the first.
  Update latest() const;
  // Called on the feed's thread with each new update, from before the first watcher comes until
  // stop(); it must not wait.
  void onUpdate(std::function<void(const Update&)> listener);

  void watcherCame();
  void watcherLeft();
  int watchers() const;

  // The frame rate as the page shows it at `now`: "waiting for the first frame" before any,
  // "12.3 frames/s" at one a second or more, "a frame every 6.7 s" below that.
  std::string frameRateText(CaptureClock::time_point now) const;
  std::uint64_t framesShown() const;

  // Ends the thread; no update comes after it.
  void stop();

 private:
  void run();

  mutable std::mutex lock_;
  std::condition_variable changed_;  // a new picture, a watcher, or stop: for the feed's thread
  std::unique_ptr<CodePicture> picture_;
  std::uint64_t pictureNumber_ = 0;
  // Never a picture's number: the first watcher gets an update even before the first frame.
  std::uint64_t encodedNumber_ = UINT64_MAX;
  Update update_;
  int watchers_ = 0;
  bool stopping_ = false;
  std::function<void(const Update&)> listener_;
  // The arrival times of the latest frames, oldest first; enough for a rate at any speed the line
  // gives, since only its two ends are used.
  std::deque<CaptureClock::time_point> arrivals_;
  std::thread thread_;
};
