// The viewer's own keys, and the presses, moves, wheel steps and touches over the image.
import { isShellMode } from "../shellBridge.js";
import { isViewShown } from "./viewScreen.js";
import { inputLayer, viewLayer } from "../layers.js";

// A web platform reports a tap again as mouse events shortly after the touch ends.
const touchEchoMs = 300;
const secondaryButton = 2;

const viewKeys = {
  Escape: (app) => app.viewEnd(),
  Backspace: (app) => app.viewEnd(),
  ArrowLeft: (app) => app.changeIndex(-1),
  ArrowRight: (app) => app.changeIndex(1),
  PageUp: (_app, event) => zoomAboutCentre(event, -100),
  PageDown: (_app, event) => zoomAboutCentre(event, 100),
};

// The key event itself goes to the wheel handler, with the fields it reads written onto it.
function zoomAboutCentre(event, deltaY) {
  const input = inputLayer();
  event.deltaY = deltaY;
  event.offsetX = $(input).width() / 2;
  event.offsetY = $(input).height() / 2;
  input.onwheel(event);
}

function isFullscreenKey(event) {
  if (event.key === "Enter") return event.altKey;
  return event.key === "F4" && !event.altKey && !event.shiftKey && !event.ctrlKey;
}

function positions(touches) {
  return Array.from(touches, (touch) => ({ x: touch.clientX, y: touch.clientY }));
}

function squaredDistance(a, b) {
  return (a.x - b.x) ** 2 + (a.y - b.y) ** 2;
}

function pinchMeasure(fingers) {
  return squaredDistance(fingers[0], fingers[1]);
}

// Writes the mouse fields onto the touch event itself, at a window point (the first changed touch by default).
function asMouseEvent(event, point = positions(event.changedTouches)[0]) {
  const rect = event.target.getBoundingClientRect();
  const viewWidth = $(viewLayer()).width();
  event.offsetX = Math.trunc(((point.x - window.pageXOffset - rect.left) / rect.width) * viewWidth);
  event.offsetY = Math.trunc(((point.y - window.pageYOffset - rect.top) / rect.width) * viewWidth);
  event.clientX = point.x;
  event.clientY = point.y;
  return event;
}

// Each finger weighs by the other's movement, so a finger held still is the pivot itself.
function pinchPivot(fingers, m0, m1) {
  const [f0, f1] = fingers;
  return { x: (f0.x * m1 + f1.x * m0) / (m0 + m1), y: (f0.y * m1 + f1.y * m0) / (m0 + m1) };
}

// One step of a two-finger pinch, as a wheel step about the pivot; no movement, no step.
function pinchStep(event, state) {
  const fingers = positions(event.touches);
  const stored = state.pinchFingers;
  const m0 = squaredDistance(stored[0], fingers[0]);
  const m1 = squaredDistance(stored[1], fingers[1]);
  if (m0 + m1 === 0) return;
  const width = event.target.getBoundingClientRect().width;
  event.deltaY = (5 * (pinchMeasure(stored) - pinchMeasure(fingers))) / width;
  inputLayer().onwheel(asMouseEvent(event, pinchPivot(fingers, m0, m1)));
  state.pinchFingers = fingers;
}

export const inputMethods = {
  initInput() {
    const input = inputLayer();
    const state = { dragAnchor: null, lastTouchEnd: 0, contextMenuFlag: false, pinchFingers: null };

    input.onmousedown = (event) => {
      if (event.button === secondaryButton) {
        state.contextMenuFlag = true;
        this.viewEnd();
        return;
      }
      if (Date.now() - state.lastTouchEnd < touchEchoMs) return;
      state.dragAnchor = event;
      this.clickPlay(event);
    };
    input.onmousemove = (event) => {
      if (!state.dragAnchor) return;
      this.dragView(state.dragAnchor, event);
      state.dragAnchor = event;
    };
    input.onmouseup = () => {
      state.dragAnchor = null;
      this.endDrag();
    };
    input.onmouseleave = (event) => input.onmouseup(event);
    input.onwheel = (event) => this.zoomView(event);

    input.ontouchstart = (event) => {
      if (event.touches.length > 1) {
        input.onmouseup(event);
        state.pinchFingers = positions(event.touches);
        return;
      }
      input.onmousedown(asMouseEvent(event));
    };
    input.ontouchmove = (event) => {
      if (event.touches.length > 1 && state.pinchFingers) {
        pinchStep(event, state);
        return;
      }
      input.onmousemove(asMouseEvent(event));
    };
    input.ontouchend = (event) => {
      state.lastTouchEnd = Date.now();
      if (event.touches.length <= 1) state.pinchFingers = null;
      input.onmouseup(asMouseEvent(event));
    };
    input.ontouchcancel = (event) => input.onmouseup(asMouseEvent(event));

    window.oncontextmenu = (event) => {
      if (isShellMode() || state.contextMenuFlag) event.preventDefault();
      state.contextMenuFlag = false;
    };

    this.keyHandler = (event) => {
      if (isFullscreenKey(event)) this.toggleFullscreen();
      // A batch leaves an entry key set on the selection screen; the view keys wait for the view itself.
      if (!this.key || !isViewShown()) return;
      viewKeys[event.key]?.(this, event);
    };
    document.addEventListener("keydown", this.keyHandler, true);
  },

  // Neither request is awaited; a refusal changes nothing.
  toggleFullscreen() {
    const request = document.fullscreenElement
      ? document.exitFullscreen()
      : document.documentElement.requestFullscreen();
    request.catch(() => {});
  },
};
