// How much work one composition launch does, shared by the page that does it and the runner that
// waits for it: every step has a limit, and the whole launch one that grows with the steps.
export const plan = {
  openings: 6,
  warmUpPresses: 2,
  measuredPresses: 16,
  // Time left for the page to settle after each timed step.
  settleMs: 500,
  // A press, an opening or a floor pass that takes longer than this is stuck, not slow.
  stepLimitMs: 30000,
  // Start-up up to the selection screen.
  startLimitMs: 120000,
};

// Timed steps of one launch: openings and presses each beside a floor pass, and the presses that
// look for the variant button (two per button at most).
export function launchLimitMs(buttons) {
  const steps = 2 * plan.openings + 2 * (plan.warmUpPresses + plan.measuredPresses) + 2 * buttons;
  return plan.startLimitMs + steps * (plan.stepLimitMs + 2 * plan.settleMs);
}
