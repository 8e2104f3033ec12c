/*
 * Records every unasked end, refused or not, so ends closer than a minute apart keep refusing.
 */
#include "shell/core/crash_guard.h"

namespace shell {

bool CrashGuard::mayReload() {
  const auto now = now_();
  const bool again = lastEnd_ && now - *lastEnd_ < retryAfter;
  lastEnd_ = now;
  return !again;
}

}  // namespace shell
