/*
 * Runs the web server and its sink around one shared feed, all three null while nothing is served.
 * Starting builds the feed and the server, and adds the sink only once the server has started;
 * stopping takes the sink away first.
 */
#include "viewer/serving/serve_session.h"

#include <cstdio>
#include <memory>

#include "capture/frame_fan_out.h"
#include "serve/served_picture_sink.h"
#include "serve/web_server.h"
#include "text/user_message.h"
#include "viewer/connection/link_status.h"
#include "viewer/options/program_version.h"

namespace {

// Declared before its two users, so that it is also destroyed after them at exit.
std::unique_ptr<LiveFeed> feed;
std::unique_ptr<ServedPictureSink> sink;
std::unique_ptr<WebServer> server;

LinkView linkView() {
  const LinkStatus status = currentLinkStatus();
  return {status.port, linkStateName(status.state)};
}

}  // namespace

bool startServing(const ViewerOptions& options) {
  ServeSettings settings;
  settings.address = *options.serve;
  settings.linkView = linkView;
  // Off loopback anyone who can reach the address could watch: only those given the token may.
  // The server makes one when no token is given.
  settings.token = options.serveToken;

  feed = std::make_unique<LiveFeed>();
  server = std::make_unique<WebServer>(*feed);
  std::string error;
  if (!server->start(settings, error)) {
    printLine(stderr, "%s: %s\n", programName, error.c_str());
    server.reset();
    feed.reset();
    return false;
  }
  sink = std::make_unique<ServedPictureSink>(*feed);
  // Attached last, so the failure path above has no sink to detach.
  attachSink(*sink);

  const std::string what = options.port.empty() ? std::string("the viewer") : options.port;
  const std::string url = serveUrl(settings.address.host, server->port(), server->token());
  if (server->reachableFromOthers())
    printLine(stdout, "Serving %s at %s (anyone on that network who has this URL can watch)\n", what.c_str(),
              url.c_str());
  else
    printLine(stdout, "Serving %s at %s\n", what.c_str(), url.c_str());
  // Into a pipe or a file, stdout is buffered, and the line would otherwise wait there.
  std::fflush(stdout);
  return true;
}

void stopServing() {
  // The null checks make this harmless after a failed start or a second call.
  if (sink) detachSink(*sink);
  if (server) server->stop();
  server.reset();
  sink.reset();
  feed.reset();
}
