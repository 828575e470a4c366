/*
 * Hands each event to the watchers it holds. run() must come before the first add(), which posts
 * to the strand. Pictures come through publish(), states through a one-second timer on the strand;
 * both copy the list under the lock and call the watchers without it, the shared pointers keeping
 * each one alive meanwhile.
 */
#include "serve/watcher_hub.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <vector>

namespace {

constexpr auto stateEventGap = std::chrono::seconds(1);

}  // namespace

WatcherHub::WatcherHub(LiveFeed& feed, const SiteAnswers& site) : feed_(feed), site_(site) {}

void WatcherHub::run(boost::asio::io_context& io) {
  strand_.emplace(boost::asio::make_strand(io));
  timer_ = std::make_unique<boost::asio::steady_timer>(*strand_);
}

void WatcherHub::add(const std::shared_ptr<Watcher>& watcher) {
  {
    std::lock_guard guard(lock_);
    watchers_[watcher.get()] = watcher;
  }
  feed_.watcherCame();
  watcher->offerState(std::make_shared<const std::string>(site_.stateEvent(CaptureClock::now())));
  // The watcher is in the map by now, so an update newer than this one reaches it through
  // publish() and none is lost in between.
  if (const LiveFeed::Update newest = feed_.latest(); newest.event) watcher->offerPicture(newest.event);
  boost::asio::post(*strand_, [this] {
    // ticking_ is used on the strand alone and needs no lock; it keeps a second watcher from
    // starting a second chain of ticks.
    if (ticking_ || !timer_) return;
    ticking_ = true;
    tick();
  });
}

void WatcherHub::remove(const Watcher* watcher) {
  {
    std::lock_guard guard(lock_);
    // Already out: counting it off again would make the feed's number of watchers too low.
    if (watchers_.erase(watcher) == 0) return;
  }
  feed_.watcherLeft();
}

void WatcherHub::publish(const LiveFeed::Update& update) {
  std::vector<std::shared_ptr<Watcher>> now;
  {
    std::lock_guard guard(lock_);
    now.reserve(watchers_.size());
    for (const auto& [key, watcher] : watchers_) now.push_back(watcher);
  }
  for (const auto& watcher : now) watcher->offerPicture(update.event);
}

// On the strand: once a second while anyone watches, and not at all when nobody does.
void WatcherHub::tick() {
  timer_->expires_after(stateEventGap);
  timer_->async_wait([this](const boost::system::error_code& error) {
    if (error || !timer_) return;
    std::vector<std::shared_ptr<Watcher>> now;
    {
      std::lock_guard guard(lock_);
      for (const auto& [key, watcher] : watchers_) now.push_back(watcher);
    }
    if (now.empty()) {
      // The next add() starts the ticks again.
      ticking_ = false;
      return;
    }
    const Event state = std::make_shared<const std::string>(site_.stateEvent(CaptureClock::now()));
    for (const auto& watcher : now) watcher->offerState(state);
    tick();
  });
}

void WatcherHub::stop() {
  // The strand's state lives in the io_context's strand service, which goes with the io_context.
  timer_.reset();
  strand_.reset();
  std::map<const Watcher*, std::shared_ptr<Watcher>> gone;
  {
    std::lock_guard guard(lock_);
    // Swapped out so that the watchers are let go with the lock free, as remove() takes it.
    gone.swap(watchers_);
  }
  // Their connections close as they go; each one's remove() finds itself already out.
  gone.clear();
}
