#include "serve/live_feed.h"

#include <boost/beast/core/detail/base64.hpp>

#include <cstring>

#include "capture/png_picture.h"

namespace {

constexpr auto shortestUpdateGap = std::chrono::microseconds(1'000'000 / 30);
constexpr auto frameRateWindow = std::chrono::seconds(1);

constexpr char pictureEventStart[] = "data: data:image/png;base64,";
constexpr char eventEnd[] = "\n\n";

// Base64 by the HTTP library's own encoder.
std::shared_ptr<const std::string> pictureEvent(const std::vector<std::uint8_t>& png) {
  namespace base64 = boost::beast::detail::base64;
  std::string event(pictureEventStart);
  const std::size_t start = event.size();
  event.resize(start + base64::encoded_size(png.size()));
  event.resize(start + base64::encode(event.data() + start, png.data(), png.size()));
  event += eventEnd;
  return std::make_shared<const std::string>(std::move(event));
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
