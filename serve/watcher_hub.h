// The live stream's watchers and what they are sent. The feed hands each new picture event in on
// its own thread; the hub passes it to every watcher, and once a second while anyone watches it
// sends them the link's state. A watcher that joins gets the state and the newest picture at once.
// The hub holds each watcher's connection while it waits for its next event, until the watcher
// takes itself out (a write that failed) or the hub stops.
//
//   WatcherHub hub(feed, site);  hub.run(io);  // feed.onUpdate(...) calls hub.publish(...)
//   hub.add(watcher);  ...  hub.remove(watcher.get());
//   hub.stop();                               // after the io_context's threads have ended
#pragma once

#include <utility>  // before Asio, which GCC 12 in C++20 needs

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "serve/live_feed.h"
#include "serve/site_answers.h"

using Event = std::shared_ptr<const std::string>;

class Watcher {
 public:
  virtual ~Watcher() = default;
  // Any thread; must not wait. A newer event of the same kind replaces one not yet sent.
  virtual void offerPicture(Event event) = 0;
  virtual void offerState(Event event) = 0;
};

class WatcherHub {
 public:
  WatcherHub(LiveFeed& feed, const SiteAnswers& site);
  // The state's timer runs on `io`, until stop().
  void run(boost::asio::io_context& io);

  void add(const std::shared_ptr<Watcher>& watcher);
  void remove(const Watcher* watcher);
  void publish(const LiveFeed::Update& update);
  // Drops the state's timer and its strand, which must go before the io_context does, and every
  // watcher.
  void stop();

 private:
  void tick();

  LiveFeed& feed_;
  const SiteAnswers& site_;
  std::optional<boost::asio::strand<boost::asio::io_context::executor_type>> strand_;
  std::unique_ptr<boost::asio::steady_timer> timer_;  // on strand_, as is ticking_
  bool ticking_ = false;
  std::mutex lock_;
  std::map<const Watcher*, std::shared_ptr<Watcher>> watchers_;
};
