// The page's layers, looked up in this one place. Each is queried from the current document at
// every call rather than remembered, so a replaced document never leaves a stale element behind.
// The select, view and effect layers stand in index.html; the others are made once at start-up.

export function selectLayer() {
  return document.querySelector(".selectLayer");
}

export function viewLayer() {
  return document.querySelector(".viewLayer");
}

export function effectLayer() {
  return document.querySelector(".effectLayer");
}

export function imageLayer() {
  return document.querySelector(".imageLayer");
}

export function inputLayer() {
  return document.querySelector(".inputLayer");
}

export function popupLayer() {
  return document.querySelector(".popupLayer");
}

export function configPanel() {
  return document.querySelector(".configPanel");
}
