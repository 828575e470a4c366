/*
 * Keeps a copy of the newest picture and, on its own thread, encodes it for the live stream.
 * show() stores the picture and raises its number; run() sleeps until that number differs from the
 * last one encoded and somebody watches, then copies the picture, encodes it and hands the event
 * to the listener. One mutex guards the shared state; it is held for short copies, never for
 * encoding or for the listener's call.
 */
#include "serve/live_feed.h"

#include <boost/beast/core/detail/base64.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture/png_picture.h"

namespace {

using namespace std::chrono_literals;

// 33,333 microseconds, counted from the end of one encoding to the start of the next: with 10 ms
// of encoding, updates come about 43 ms apart at best.
constexpr auto shortestUpdateGap = std::chrono::microseconds(1'000'000 / 30);
// The rate is of the frames within this of the latest one (and at least the one before it).
constexpr auto rateSpan = 2s;
constexpr std::size_t mostArrivals = 64;
// A line that has given nothing for this long has no rate left to tell.
constexpr auto quietLine = 60s;

constexpr char pictureEventStart[] = "data: data:image/png;base64,";
constexpr char eventEnd[] = "\n\n";

// Base64 by the HTTP library's own encoder.
std::shared_ptr<const std::string> pictureEvent(const std::vector<std::uint8_t>& png) {
  namespace base64 = boost::beast::detail::base64;
  std::string event(pictureEventStart);
  const std::size_t start = event.size();
  // Sized for the longest result, then cut to what encode() wrote. 100 bytes of PNG give 136
  // characters, 166 with the 28 before them and the two line ends.
  event.resize(start + base64::encoded_size(png.size()));
  event.resize(start + base64::encode(event.data() + start, png.data(), png.size()));
  event += eventEnd;
  return std::make_shared<const std::string>(std::move(event));
}

}  // namespace

LiveFeed::LiveFeed() : picture_(std::make_unique<CodePicture>()) {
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

void LiveFeed::show(const CodePicture& picture, CaptureClock::time_point arrival) {
  {
    std::lock_guard guard(lock_);
    arrivals_.push_back(arrival);
    if (arrivals_.size() > mostArrivals) arrivals_.pop_front();
  }
  // Called with the lock released, since it takes the same non-recursive mutex.
  show(picture);
}

std::vector<std::uint8_t> LiveFeed::currentPng(std::string& error) {
  auto copy = std::make_unique<CodePicture>();
  {
    std::lock_guard guard(lock_);
    std::memcpy(copy->codes, picture_->codes, sizeof copy->codes);
  }
  return encodePng(copy->codes, canvasWidth, canvasHeight, error);
}

LiveFeed::Update LiveFeed::latest() const {
  std::lock_guard guard(lock_);
  return update_;
}

void LiveFeed::onUpdate(std::function<void(const Update&)> listener) {
  std::lock_guard guard(lock_);
  listener_ = std::move(listener);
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

std::string LiveFeed::frameRateText(CaptureClock::time_point now) const {
  std::lock_guard guard(lock_);
  if (arrivals_.empty()) return "waiting for the first frame";
  const auto latest = arrivals_.back();
  // Frames at 0, 0.5 and 1 s, asked about at 1.1 s, make two gaps of 0.5 s: "2.0 frames/s". Asked
  // at 4 s, the 3 s of quiet are longer than a gap, so it says "a frame every 3.0 s".
  std::size_t first = arrivals_.size() - 1;
  while (first > 0 && (first == arrivals_.size() - 1 || latest - arrivals_[first - 1] <= rateSpan)) --first;
  const std::size_t gaps = arrivals_.size() - 1 - first;
  const auto quiet = now - latest;
  // One frame tells no rate yet.
  if (gaps == 0 || quiet > quietLine) return "0.0 frames/s";
  // A line that has gone quiet for longer than its frames' gap is slower than they tell.
  const double gap = std::max(std::chrono::duration<double>(latest - arrivals_[first]).count() / gaps,
                              std::chrono::duration<double>(quiet).count());
  char text[48];
  if (gap > 1.0)
    std::snprintf(text, sizeof text, "a frame every %.1f s", gap);
  else
    std::snprintf(text, sizeof text, "%.1f frames/s", gap > 0 ? 1.0 / gap : 0.0);
  return text;
}

// Counts each show(), pictures without an arrival time included.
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
  // An update being encoded now is still published before join() returns. The listener must not
  // call stop(), as a thread cannot join itself.
  if (thread_.joinable()) thread_.join();
}

void LiveFeed::run() {
  auto copy = std::make_unique<CodePicture>();
  CaptureClock::time_point lastUpdate{};
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || (watchers_ > 0 && pictureNumber_ != encodedNumber_); });
    if (stopping_) return;
    const auto due = lastUpdate + shortestUpdateGap;
    if (CaptureClock::now() < due) {
      // Pictures that come meanwhile replace this one: the newest wins.
      changed_.wait_until(guard, due, [&] { return stopping_; });
      if (stopping_) return;
    }
    std::memcpy(copy->codes, picture_->codes, sizeof copy->codes);
    // Read under the same lock as the copy, so a picture shown during the encoding has another
    // number and the next wait returns at once.
    const std::uint64_t number = pictureNumber_;
    guard.unlock();
    std::string error;
    const std::vector<std::uint8_t> png = encodePng(copy->codes, canvasWidth, canvasHeight, error);
    auto event = png.empty() ? nullptr : pictureEvent(png);
    lastUpdate = CaptureClock::now();
    guard.lock();
    // Set even when encoding failed, so that the same picture is not tried over and over.
    encodedNumber_ = number;
    if (!event) continue;
    update_ = Update{update_.number + 1, std::move(event)};
    const Update published = update_;
    const auto listener = listener_;
    // The listener may call latest() or watchers(), which would deadlock if the lock were still
    // held.
    guard.unlock();
    if (listener) listener(published);
    guard.lock();
  }
}
