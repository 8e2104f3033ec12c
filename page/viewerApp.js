// The page's one controller: the viewer's state, with the methods of every subsystem assembled onto it.
import { combinationMethods } from "./catalog/combinations.js";
import { compositionMethods } from "./catalog/composition.js";
import { exportMethods } from "./catalog/exportName.js";
import { ruleMethods } from "./catalog/rules.js";
import { settingsMethods } from "./screens/settings.js";
import { viewTransformMethods } from "./screens/viewTransform.js";
import { inputMethods } from "./screens/input.js";
import { clickEffectMethods } from "./screens/clickEffects.js";
import { soundControlMethods } from "./sound/soundControl.js";
import { startupMethods } from "./screens/startup.js";
import { selectScreenMethods } from "./screens/selectScreen.js";
import { viewScreenMethods } from "./screens/viewScreen.js";
import { configPanelMethods } from "./screens/configPanel.js";
import { batchModeMethods } from "./screens/batchModes.js";
import { viewerState } from "./viewerState.js";

export const viewerApp = {
  ...viewerState(),

  ...ruleMethods,
  ...combinationMethods,
  ...compositionMethods,
  ...exportMethods,
  ...settingsMethods,
  ...startupMethods,
  ...selectScreenMethods,
  ...viewScreenMethods,
  ...configPanelMethods,
  ...batchModeMethods,
  ...viewTransformMethods,
  ...inputMethods,
  ...clickEffectMethods,
  ...soundControlMethods,
};
