import "./style.css";
import { viewerApp } from "./viewerApp.js";

// Nothing awaits start-up: it reports its own failures on the console.
window.addEventListener("load", () => viewerApp.start());
