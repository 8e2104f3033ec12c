// The viewer's page with the composition measurement as its entry script instead of main.js.
//   npx vite build --config bench/composition/vite.config.js --outDir OUT
import { mergeConfig } from "vite";

import viewerConfig from "../../vite.config.js";

function measurementEntry() {
  return {
    name: "composition-measurement-entry",
    transformIndexHtml: {
      order: "pre",
      handler: (html) => html.replace('src="./main.js"', 'src="../bench/composition/benchPage.js"'),
    },
  };
}

export default mergeConfig(viewerConfig, { plugins: [measurementEntry()] });
