#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace shell {

// Decides, each time a page's web process ends unasked, whether loading the page again is worth it:
// a page that ends again within a minute of its last end would only freeze again, so the shell gives up.
class CrashGuard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::minutes retryAfter{1};

  explicit CrashGuard(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

  // Records an end now; whether the page may be loaded again, that is whether the last end, if any, is at
  // least a minute ago.
  bool mayReload();

 private:
  Clock now_;
  std::optional<std::chrono::steady_clock::time_point> lastEnd_;
};

}  // namespace shell
