// The burst of small images at each press on the image, drawn in the effect layer.
import "./clickEffects.css";
import { Timer, randRange } from "../helpers.js";
import { effectLayer } from "../layers.js";

const effectNames = ["ce_circle", "ce_howa", "ce_star"];
const starCount = 5;

function effectSource(name) {
  return `./image/${name}.png`;
}

export const clickEffectMethods = {
  // Cached before the first press, so the first burst does not wait for its images.
  preloadEffects() {
    for (const name of effectNames) new Image().src = effectSource(name);
  },

  clickPlay(event) {
    const point = { x: event.clientX, y: event.clientY };
    this.makeEffect(point, "ce_circle", 0.2, 5, 80);
    this.makeEffect(point, "ce_howa", 0.2, 40, 2);
    for (let i = 0; i < starCount; i++) {
      this.makeEffect(point, "ce_star", 0.4, randRange(5, 10), randRange(5, 15), 0.3, 3, randRange(40, 60));
    }
    this.clickSound();
  },

  // Sizes and radii in CSS pixels, the duration in seconds; the radii run along one random direction.
  makeEffect(point, name, duration, startSize, endSize, opacity = 1, startRadius = 0, endRadius = 0) {
    const angle = randRange(0, 2 * Math.PI);
    const at = (radius) => ({
      "--x": `${point.x + radius * Math.cos(angle)}px`,
      "--y": `${point.y + radius * Math.sin(angle)}px`,
    });
    const image = $("<img>")
      .addClass("cursolEffect")
      .attr("src", effectSource(name))
      .css({ width: startSize, height: startSize })
      .appendTo(effectLayer());
    image.css({ ...at(startRadius), "--t": `${duration}s`, "--t2": `${duration / 2}s` });
    image.css({ opacity, display: "block" });
    // Reading the layout makes the start state the rendered one, so the change below transitions.
    image[0].getBoundingClientRect();
    image.css({ width: endSize, height: endSize, ...at(endRadius) });
    Timer.run(duration / 2, () => image.css("opacity", 0));
    Timer.run(duration, () => image.remove());
  },
};
