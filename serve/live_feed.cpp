#include "serve/live_feed.h"

#include <httplib.h>

#include <cstring>

#include "capture/png_picture.h"

// The library's own base64 encoder: its Debian build exports it, though its split header leaves
// it out; the single-file header (the Windows build) defines it inline.
namespace httplib::detail {
std::string base64_encode(const std::string& in);
}

namespace {

constexpr auto shortestUpdateGap = std::chrono::microseconds(1'000'000 / 30);
constexpr auto frameRateWindow = std::chrono::seconds(1);

std::shared_ptr<const std::string> pictureEvent(const std::vector<std::uint8_t>& png) {
  const std::string bytes(png.begin(), png.end());
  return std::make_shared<const std::string>("data: data:image/png;base64," + httplib::detail::base64_encode(bytes) +
                                             "\n\n");
}

}  // namespace

LiveFeed::LiveFeed() : picture_(std::make_unique<CodePicture>()), sampledAt_(CaptureClock::now()) {
  std::memset(picture_->codes, 0, sizeof picture_->codes);
  thread_ = std::thread([this] { run(); });
}

LiveFeed::~LiveFeed() { stop(); }

void LiveFeed::show(const CodePicture& picture) {
  {
    std::lock_guard guard(lock_);
    std::memcpy(picture_->codes, picture.codes, sizeof picture.codes);
    ++pictureNumber_;
  }
  changed_.notify_one();
}

std::vector<std::uint8_t> LiveFeed::currentPng(std::string& error) {
  auto copy = std::make_unique<CodePicture>();
  {
    std::lock_guard guard(lock_);
    std::memcpy(copy->codes, picture_->codes, sizeof copy->codes);
  }
  return encodePng(copy->codes, canvasWidth, canvasHeight, error);
}

LiveFeed::Update LiveFeed::nextUpdate(std::uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  published_.wait_for(guard, timeout, [&] { return stopping_ || update_.number > seen; });
  return update_;
}

void LiveFeed::watcherCame() {
  {
    std::lock_guard guard(lock_);
    ++watchers_;
  }
  changed_.notify_one();
}

void LiveFeed::watcherLeft() {
  std::lock_guard guard(lock_);
  --watchers_;
}

int LiveFeed::watchers() const {
  std::lock_guard guard(lock_);
  return watchers_;
}

double LiveFeed::framesPerSecond() const {
  std::lock_guard guard(lock_);
  return framesPerSecond_;
}

std::uint64_t LiveFeed::framesShown() const {
  std::lock_guard guard(lock_);
  return pictureNumber_;
}

void LiveFeed::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  published_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool LiveFeed::stopped() const {
  std::lock_guard guard(lock_);
  return stopping_;
}

void LiveFeed::sampleFrameRate(CaptureClock::time_point now) {
  const auto elapsed = now - sampledAt_;
  if (elapsed < frameRateWindow) return;
  framesPerSecond_ =
      static_cast<double>(pictureNumber_ - sampledFrames_) / std::chrono::duration<double>(elapsed).count();
  sampledFrames_ = pictureNumber_;
  sampledAt_ = now;
}

void LiveFeed::run() {
  auto copy = std::make_unique<CodePicture>();
  CaptureClock::time_point lastUpdate{};
  std::unique_lock guard(lock_);
  for (;;) {
    // Woken at least once a frame-rate window, so that the figure falls to 0 when frames stop.
    changed_.wait_for(guard, frameRateWindow,
                      [&] { return stopping_ || (watchers_ > 0 && pictureNumber_ != encodedNumber_); });
    sampleFrameRate(CaptureClock::now());
    if (stopping_) return;
    if (watchers_ == 0 || pictureNumber_ == encodedNumber_) continue;
    const auto due = lastUpdate + shortestUpdateGap;
    if (CaptureClock::now() < due) {
      // Pictures that come meanwhile replace this one: the newest wins.
      changed_.wait_until(guard, due, [&] { return stopping_; });
      if (stopping_) return;
    }
    std::memcpy(copy->codes, picture_->codes, sizeof copy->codes);
    const std::uint64_t number = pictureNumber_;
    guard.unlock();
    std::string error;
    const std::vector<std::uint8_t> png = encodePng(copy->codes, canvasWidth, canvasHeight, error);
    auto event = png.empty() ? nullptr : pictureEvent(png);
    lastUpdate = CaptureClock::now();
    guard.lock();
    encodedNumber_ = number;
    if (event) {
      update_ = Update{update_.number + 1, std::move(event)};
      published_.notify_all();
    }
  }
}
