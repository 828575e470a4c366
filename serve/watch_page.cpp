/*
 * Holds the page as one string of HTML, style and script. The script opens the event stream:
 * events without a name carry a picture's data URL and go to show(), while "state" events carry
 * port, state and frame rate, split by tabs, for the bar. The order of those three must agree with
 * SiteAnswers::stateEvent(), and the state words with the style's class names.
 */
#include "serve/watch_page.h"

// The raw string ends at the first )page followed by a quote, so the page must not contain that.
// The scale is the largest whole number that fits, with 40 pixels of height left for the bar: a
// 1000 x 800 window has room for 3.1 widths and 3.2 heights, hence 3. A `scale` outside 1 to 8
// falls back to this. A picture that fails to decode leaves the last one up. After a stream error
// the bar says "connecting" while the browser retries and "gone" once it has given up.
const char watchPage[] = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Morqa Screen Capture</title>
<style>
html, body { margin: 0; background: #1e1e1e; color: #ddd; font: 14px sans-serif; }
#frame { background: #000; }
#screen { display: block; image-rendering: pixelated; visibility: hidden; }
#bar { display: flex; flex-wrap: wrap; gap: 1.2em; align-items: center; padding: 0.5em 0.7em; }
#state.connected { color: #7c7; }
#state.waiting { color: #dc6; }
#state.disconnected, #state.gone { color: #e77; }
a { color: #8bf; }
</style>
</head>
<body>
<div id="frame"><img id="screen" width="320" height="240" alt="The device's screen"></div>
<div id="bar">
<span id="port">No port</span>
<span id="state">connecting</span>
<span id="fps">waiting for the first frame</span>
<label>Scale <select id="scale"></select></label>
<a id="save" href="frame.png" download="morqa-screen.png">Save picture</a>
</div>
<script>
"use strict";
const width = 320, height = 240, largestScale = 8;
const screen = document.getElementById("screen");
const frame = document.getElementById("frame");
const scaleChoice = document.getElementById("scale");
const query = new URLSearchParams(location.search);
const token = query.get("token");
const tokenQuery = token ? "?token=" + encodeURIComponent(token) : "";
document.getElementById("save").href = "frame.png" + tokenQuery;

function fittingScale() {
  const room = Math.min(window.innerWidth / width, (window.innerHeight - 40) / height);
  return Math.max(1, Math.min(largestScale, Math.floor(room)));
}
function setScale(scale) {
  screen.style.width = width * scale + "px";
  screen.style.height = height * scale + "px";
  frame.style.width = width * scale + "px";
  scaleChoice.value = String(scale);
}
for (let scale = 1; scale <= largestScale; ++scale) scaleChoice.add(new Option(scale + "x", String(scale)));
const asked = parseInt(query.get("scale"), 10);
setScale(asked >= 1 && asked <= largestScale ? asked : fittingScale());
scaleChoice.addEventListener("change", () => setScale(parseInt(scaleChoice.value, 10)));

// How many pictures have been painted, and when the last one was (for whoever measures it).
window.picturesShown = 0;
window.lastPaintTime = 0;
let waiting = null;
function show(url) {
  // The newest picture wins: one that arrives while another is still decoding replaces it.
  waiting = url;
  const image = new Image();
  image.src = url;
  image.decode().then(() => {
    if (waiting !== url) return;
    screen.src = url;
    screen.style.visibility = "visible";
    requestAnimationFrame(() => {
      window.picturesShown += 1;
      window.lastPaintTime = performance.timeOrigin + performance.now();
    });
  }, () => {});
}

const stateText = document.getElementById("state");
function setState(text) {
  stateText.textContent = text;
  stateText.className = text;
}
const events = new EventSource("events" + tokenQuery);
events.onmessage = (event) => show(event.data);
events.addEventListener("state", (event) => {
  const [port, state, rate] = event.data.split("\t");
  document.getElementById("port").textContent = port || "No port";
  setState(state);
  document.getElementById("fps").textContent = rate;
});
events.onerror = () => setState(events.readyState === EventSource.CLOSED ? "gone" : "connecting");
</script>
</body>
</html>
)page";
