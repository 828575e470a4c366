#include "viewer/program/on_screen_facts.h"

#include <atomic>
#include <string>
#include <utility>

#include "stream/line_counts.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/capturing/screen_check_session.h"
#include "viewer/connection/keyed_ports.h"
#include "viewer/connection/port_commands.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/window/window_presenter.h"

namespace {

std::vector<std::string> portLines;
// The help panel's, without the descriptions: it is nearly as tall as the window already.
std::vector<std::string> helpPortLines;

}  // namespace

void setStartPorts(const std::vector<PortChoice>& choices) {
  portLines = keyedPortLines(choices);
  std::vector<PortChoice> bare = choices;
  for (PortChoice& choice : bare) choice.description.clear();
  helpPortLines = keyedPortLines(bare);
}

OnScreenFacts gatherOnScreenFacts() {
  OnScreenFacts facts;
  facts.connected = captionShown() == WindowCaption::Connected;
  facts.framesShown = framesShown();
  facts.recording = recordingRunning();
  facts.playing = playbackRunning();
  facts.lineRate = lineRate();
  facts.helpPortLines = helpPortLines;
  // The console's advice names an environment variable, which a user started from the desktop
  // cannot set: the list changes by itself once the adapter is there.
  facts.hintPortLines =
      portLines.empty()
          ? std::vector<std::string>{"Plug in the device's USB adapter: it is listed here when it appears"}
          : portLines;
  if (playbackPaused()) facts.statusLines.emplace_back("Paused: space resumes, . steps a frame");
  if (std::string waiting = screenCheckWaitingLine(); !waiting.empty()) facts.statusLines.push_back(std::move(waiting));
  if (facts.connected) {
    OnScreenFacts::FirstFrame& frame = facts.firstFrame;
    frame.framesDrawn = lineCounts.framesDrawn.load(std::memory_order_relaxed);
    frame.portName = connectionPortName();
    frame.width = lineCounts.frameWidth.load(std::memory_order_relaxed);
    frame.height = lineCounts.frameHeight.load(std::memory_order_relaxed);
    frame.codes = lineCounts.frameCodes.load(std::memory_order_relaxed);
  }
  return facts;
}
