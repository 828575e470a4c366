#include "viewer/program/on_screen_facts.h"

#include <atomic>
#include <string>
#include <utility>

#include "link/port_keys.h"
#include "stream/line_counts.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/capturing/screen_check_session.h"
#include "viewer/connection/port_advice.h"
#include "viewer/connection/port_commands.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/window/window_presenter.h"

namespace {

std::vector<std::string> startPortLines;

}  // namespace

void setStartPorts(const std::vector<PortChoice>& choices) {
  startPortLines.clear();
  for (const PortChoice& choice : choices) {
    // A port above the keys' (Windows lists them) opens with --port COM<n>.
    const int key = portKeyOf(choice.portName);
    const std::string opener = key != 0 ? std::to_string(key) : "--port " + choice.portName;
    std::string line = opener + " " + choice.portName + " " + choice.device;
    if (!choice.description.empty()) line += " " + choice.description;
    startPortLines.push_back(line);
  }
  if (choices.empty()) startPortLines.emplace_back(noPortAdvice());
}

OnScreenFacts gatherOnScreenFacts() {
  OnScreenFacts facts;
  facts.connected = captionShown() == WindowCaption::Connected;
  facts.framesShown = framesShown();
  facts.recording = recordingRunning();
  facts.playing = playbackRunning();
  facts.lineRate = lineRate();
  facts.hintPortLines = startPortLines;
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
